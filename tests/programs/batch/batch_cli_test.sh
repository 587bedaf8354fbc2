#!/usr/bin/env bash
# Runs declfit-batch from the command line; one check per call:
#
#   batch_cli_test.sh CHECK BATCH COMPARE SOURCE_DIR WORK_DIR [--update]
#
#   golden/NAME     golden/NAME.args (one argument per line, paths from the
#                   source tree) must print golden/NAME.csv (numbers to a
#                   relative 1e-6, by COMPARE) with status golden/NAME.status
#                   and nothing on standard error; --update rewrites them
#   errors          every row of usage_errors.tsv: status 1, nothing on
#                   standard output, the row's message on standard error
#   jobs            -j 1, 2 and 3 write the same bytes
#   shards          the rows of --shard 1/3, 2/3 and 3/3 are the rows of the run
#   grouped         --grouped streams the same bytes as a table read whole
#   stdin           - reads standard input
#   jsonl           --format jsonl writes the same rows as CSV, as JSON objects
#   write-error     a full disk: status 1 and one line on standard error
#   progress        progress on a terminal's standard error, none otherwise;
#                   the total for two-column files; at the end, the rows by
#                   status and the rows that are not ok
#   read-whole      without --grouped, tables are streamed while the fits
#                   run and read again whole when a well comes back: a table
#                   of interleaved wells gives the same rows (in the order of
#                   their first appearance), from a file as from standard
#                   input or a pipe, which are read whole at once; bad input found late,
#                   in a table or in the second of two two-column files,
#                   ends the run with nothing on standard output
#   forecast-file   --forecast-file: per well, monthly rows from the last
#                   production date to the end of the forecast, whose volumes
#                   add up to the remaining reserves and whose cumulatives
#                   run from cum_to_date to the EUR; cum_to_date is every
#                   row's volume, those reported with no days on too
#   exports         the example table as exports come: CR-only line ends
#                   give the same rows; a header without rows is an error;
#                   a footer row is an error, or skipped and told on
#                   standard error with --bad-rows skip; a second zone's rows
#                   of each month are added and counted, the fits unchanged
#   phases          a three-phase table: -j 1, 2 and 3, --grouped and the
#                   shards give the same rows, one per well and phase in
#                   the order of wells and of --phase; the forecast file's
#                   rows carry the phase; with --ratio, the same at -j 1
#                   and 3, a constant ratio's remaining is the ratio times
#                   its primary's, and the forecast file's volumes of a
#                   ratio phase add up to its remaining; a log-linear
#                   ratio carried for centuries ends; by default the
#                   maximum life and the ratio's cap bound the volumes
#   overrides       examples/overrides.csv: each row names the overrides of
#                   its well and honours them (window, model, held b and
#                   di, loss, limit); the same rows at -j 1 and 3 and across
#                   shards; a well the input does not hold is an error
#                   naming the file and line, also with --grouped, but not
#                   when it belongs to another shard
#   segment         --segment last: a well with a workover at a known month
#                   is fitted from the peak after it, with that month in
#                   segment_start; a well with one-month spikes is fitted
#                   from its first peak, as without the option
#   ranges          --uncertainty: -j 1, 2 and 3 write the same bytes; the
#                   rows of three shards and of the wells in reverse order
#                   are the rows of the run; another --seed gives other ranges
#   hindcast        --hindcast and --calibrate hindcast: -j 1 and 3 write
#                   the same rows, hindcast file and summary; the shards'
#                   rows and hindcasts are the whole run's; the rows of a
#                   run without --calibrate are those of a run without
#                   hindcasts
#   rollup          --group: each group's volume and rate per month are the
#                   sums of its wells' forecast rows in that month, per
#                   phase with phases; a well with two groups is an error
#                   naming its line
#   typecurve       declfit-typecurve: the same bytes for -j 1 and 2 and for
#                   the wells in reverse order; a fan plot is written; a
#                   well of billions of periods is left out; its usage
#                   errors
#   shard-recipe    examples/shard-fit.sh with GNU parallel on this machine
#                   writes the rows of the whole run, in CSV and JSON Lines
#   signals         SIGTERM and SIGINT stop a run with 128 + the signal and
#                   leave nothing of it (no plot drawn, no output); a run
#                   that fails leaves its outputs as they were (declfit-batch,
#                   declfit-typecurve, declfit-forecast); a run that succeeds
#                   replaces an output whole, its mode and a link kept
#   limits          the forecast rows of a run read whole are not held in
#                   memory (a run under a small address-space limit); memory
#                   that runs out on a worker thread ends the run with a
#                   message and status 1; -j
#                   beyond the cap runs with a note; an output that is one
#                   of the inputs, by any name, is refused and left intact;
#                   so are the results and the forecast file in one file
#   economics       a three-phase table priced (--economics, flat prices,
#                   two rates): -j 1 and 3, --grouped, the shards and the
#                   wells in reverse order give the same results and cash-flow
#                   file; each month's gross volume is the forecast file's
#                   volume of that calendar month; the discount factors of
#                   each timing and compounding are their closed forms and
#                   pv10 the sum of the discounted NCF; each month's NCF is
#                   revenue less taxes, costs and capital, and the well's
#                   columns the sums of its months; ad valorem on revenue
#                   after severance, or on revenue; half the interests halve
#                   every money column and keep the life, the rate of return
#                   and the payout; a new well's payout is its cumulative
#                   NCF's crossing; a well that never pays says so; a
#                   field's summed cash flow has its wells' PVs, the same
#                   bytes for the wells in reverse order; a price
#                   deck, the average prices; every fault of an economics
#                   input is an error naming its file and line; with
#                   --uncertainty, the economic ranges are the same bytes
#                   for -j 1 and 2 and across shards, in order
set -u
check=$1
batch=$2
compare=$3
src=$4
work=$5/${check//\//-}
update=${6:-}
mkdir -p "$work"
cd "$src" || exit 2
here=tests/programs/batch

fail() { echo "FAIL: $*"; exit 1; }
table=(--well well --date date --volume oil_bbl --on-days days_on)

# A table of many wells: the example's wells forty times over, renamed.
many_wells() {
  awk -F, 'NR == 1 { print; next } { rows[NR] = $0 }
    END { for (k = 1; k <= 40; k++) for (i = 2; i <= NR; i++) { r = rows[i]; sub(/^NS-/, "NS" k "-", r); print r } }' \
    examples/production.csv
}

# The three-phase example 20 times over, as wells TPk-...
many_phase_wells() {
  awk -F, 'NR == 1 { print; next } { rows[NR] = $0 }
    END { for (k = 1; k <= 20; k++) for (i = 2; i <= NR; i++) { r = rows[i]; sub(/^TP-/, "TP" k "-", r); print r } }' \
    examples/three_phase.csv
}
phases=(--well well --date date --phase oil=oil_bbl --phase gas=gas_mcf --phase water=water_bbl --quiet)

case $check in
  phases)
    many_phase_wells > "$work/many.csv"
    for j in 1 2 3; do
      "$batch" -j "$j" "${phases[@]}" "$work/many.csv" > "$work/j$j.csv" || fail "-j $j: status $?"
    done
    [ "$(wc -l < "$work/j1.csv")" = 301 ] || fail "$(wc -l < "$work/j1.csv") lines, expected 301"
    cmp "$work/j1.csv" "$work/j2.csv" || fail "-j 1 and -j 2 differ"
    cmp "$work/j1.csv" "$work/j3.csv" || fail "-j 1 and -j 3 differ"
    "$batch" --grouped -j 2 "${phases[@]}" "$work/many.csv" > "$work/grouped.csv" || fail "--grouped: status $?"
    cmp "$work/j1.csv" "$work/grouped.csv" || fail "--grouped differs"
    # Wells in input order, each with its phases in the order given.
    expected=$(awk -F, 'NR > 1 && $1 != last { last = $1; print $1 ",oil"; print $1 ",gas"; print $1 ",water" }' "$work/many.csv")
    actual=$(awk -F, 'NR > 1 { print $1 "," $NF }' "$work/j1.csv")
    [ "$expected" = "$actual" ] || fail "rows are not one per well and phase in order"
    tail -n +2 "$work/j1.csv" | sort > "$work/whole"
    for k in 1 2 3; do
      "$batch" --shard "$k/3" "${phases[@]}" "$work/many.csv" > "$work/shard$k.csv" || fail "shard $k: status $?"
    done
    tail -q -n +2 "$work"/shard?.csv | sort > "$work/union"
    cmp "$work/whole" "$work/union" || fail "the shards together are not the whole run"
    "$batch" "${phases[@]}" --limit 5 --forecast-file "$work/fc.csv" examples/three_phase.csv > /dev/null ||
      fail "forecast file: status $?"
    [ "$(head -n 1 "$work/fc.csv")" = "well,model,date,t,rate,volume,cumulative,phase" ] ||
      fail "forecast header: $(head -n 1 "$work/fc.csv")"
    [ "$(awk -F, 'NR > 1 { print $NF }' "$work/fc.csv" | sort -u | tr '\n' ' ')" = "gas oil water " ] ||
      fail "the forecast rows do not carry the phases"
    ratios=("${phases[@]}" --ratio gas:oil --ratio water:oil --limit 5 --dmin 0.1)
    "$batch" -j 1 "${ratios[@]}" --ratio-model log-linear "$work/many.csv" > "$work/r1.csv" || fail "--ratio: status $?"
    "$batch" -j 3 "${ratios[@]}" --ratio-model log-linear "$work/many.csv" | cmp -s - "$work/r1.csv" ||
      fail "--ratio: -j 1 and -j 3 differ"
    "$batch" "${ratios[@]}" --forecast-file "$work/rfc.csv" examples/three_phase.csv > "$work/r.csv" ||
      fail "--ratio constant: status $?"
    # Columns: remaining 30, phase 38, ratio_0 41. Oil rows come before their
    # water rows.
    awk -F, 'NR > 1 && $38 == "oil" { oil[$1] = $30 }
      NR > 1 && $38 == "water" { n++; d = $30 - $41 * oil[$1]; if (d < 0) d = -d; if (d > 1e-9 * $30) bad = bad " " $1 }
      END { if (bad != "" || n != 5) { print "water remaining is not ratio x oil remaining:" bad " (" n " rows)"; exit 1 } }' \
      "$work/r.csv" || fail "constant ratio"
    awk -F, 'FNR == 1 { next } NR == FNR { if ($38 == "gas") remaining[$1] = $30; next }
      $8 == "gas" { sum[$1] += $6 }
      END { if (length(remaining) != 5) { print length(remaining) " gas rows"; exit 1 }
            for (w in remaining) { d = sum[w] - remaining[w]; if (d < 0) d = -d
                                   if (d > 1e-6 * remaining[w]) { print w ": " sum[w] " vs " remaining[w]; exit 1 } } }' \
      "$work/r.csv" "$work/rfc.csv" || fail "the forecast file's gas volumes do not add up to the remaining"
    # A log-linear ratio carried far past the data, neither its life nor
    # the ratio bounded, to a limit reached after centuries or never in the
    # range of a double: each run ends (the timeout only guards against a
    # hang) with a row per well and phase.
    for end in "--limit 0.1" "--horizon 3000" "--limit 1e-300"; do
      read -r -a e <<< "$end"
      timeout 300 "$batch" --well well --date date --phase oil=oil_bbl --phase gas=gas_mcf --ratio gas:oil \
        --ratio-model log-linear --max-life none --ratio-cap none "${e[@]}" examples/three_phase.csv > "$work/far.csv"
      status=$?
      [ $status = 0 ] || [ $status = 3 ] || fail "a log-linear ratio to $end: status $status"
      [ "$(wc -l < "$work/far.csv")" = 11 ] || fail "a log-linear ratio to $end: $(wc -l < "$work/far.csv") lines"
    done
    # By default reserves end 50 years after the last production date, and
    # a log-linear ratio is held at ten times its last fitted value: the
    # same runs book finite volumes, and each row says which bound ended it.
    for end in "--limit 0.1" "--limit 1e-300"; do
      read -r -a e <<< "$end"
      "$batch" --well well --date date --phase oil=oil_bbl --phase gas=gas_mcf --ratio gas:oil \
        --ratio-model log-linear "${e[@]}" examples/three_phase.csv > "$work/bounded.csv"
      [ $? = 0 ] || fail "bounded life and ratio, $end: status $?"
      grep -q "beyond the range of a double" "$work/bounded.csv" && fail "bounded life and ratio, $end: an overflow"
      [ "$(grep -c 'forecast: it ends at its maximum life of 50 years after its start (--max-life)' "$work/bounded.csv")" -ge 8 ] ||
        fail "bounded life and ratio, $end: the life's note"
      [ "$(grep -c 'forecast: the ratio is held at 10 times its last fitted value from [0-9-]* on (--ratio-cap)' "$work/bounded.csv")" = 4 ] ||
        fail "bounded life and ratio, $end: the cap's note"
    done
    ;;
  overrides)
    ov=(--overrides examples/overrides.csv --limit 5 --quiet)
    "$batch" "${table[@]}" "${ov[@]}" examples/production.csv > "$work/o.csv"
    [ $? = 3 ] || fail "status $?"
    # The overrides column: the file's non-empty columns, in its order.
    expected=$(awk -F, 'NR == 1 { for (i = 2; i <= NF; i++) name[i] = $i; next }
      { s = ""; for (i = 2; i <= NF; i++) if ($i != "") s = s (s == "" ? "" : ";") name[i]; print $1 "," s }' \
      examples/overrides.csv)
    actual=$(awk -F, 'NR > 1 && $1 != "NS-06" { print $1 "," $NF }' "$work/o.csv")
    [ "$expected" = "$actual" ] || fail "overrides column: $actual"
    row() { grep "^$1," "$work/o.csv"; }
    [[ $(row NS-01 | cut -d, -f6) > 2011-12-31 ]] || fail "NS-01 starts before its start_date"
    [[ $(row NS-02 | cut -d, -f2,7) = exponential,2017-12-01 ]] || fail "NS-02: $(row NS-02 | cut -d, -f2,7)"
    [ "$(row NS-03 | cut -d, -f10)" = 0.5 ] || fail "NS-03: b is not held"
    [ "$(row NS-04 | cut -d, -f11,17,21)" = 0.4,,soft_l1 ] || fail "NS-04: di or loss: $(row NS-04 | cut -d, -f11,17,21)"
    "$batch" "${table[@]}" "${ov[@]}" --limit 10 examples/production.csv | grep '^NS-05,' | cut -d, -f28- > "$work/n5a"
    grep '^NS-05,' "$work/o.csv" | cut -d, -f28- > "$work/n5b"
    cmp -s "$work/n5a" "$work/n5b" || fail "NS-05: its limit does not win over --limit"
    # The ranges too: the refits are forecast to the well's own limit.
    for limit in 5 10; do
      "$batch" "${table[@]}" "${ov[@]}" --uncertainty 20 --limit $limit examples/production.csv |
        grep '^NS-05,' | cut -d, -f28- > "$work/n5u$limit"
    done
    cmp -s "$work/n5u5" "$work/n5u10" || fail "NS-05: its limit does not win over --limit in the ranges"
    [ "$(cut -d, -f13- "$work/n5u5" | tr -d ',0-9.e+-')" = "" ] || fail "NS-05: ranges: $(cat "$work/n5u5")"
    "$batch" -j 3 "${table[@]}" "${ov[@]}" examples/production.csv | cmp -s - "$work/o.csv" || fail "-j 3 differs"
    tail -n +2 "$work/o.csv" | sort > "$work/whole"
    for k in 1 2 3; do
      "$batch" --shard "$k/3" "${table[@]}" "${ov[@]}" examples/production.csv > "$work/s$k.csv" 2> "$work/err"
      [ -s "$work/err" ] && fail "shard $k: $(cat "$work/err")"
    done
    tail -q -n +2 "$work"/s?.csv | sort | cmp -s - "$work/whole" || fail "the shards together are not the whole run"
    printf 'well,b\nNS-01,0.5\nNS-99,0.5\n' > "$work/unknown.csv"
    for grouped in "" --grouped; do
      "$batch" $grouped "${table[@]}" --overrides "$work/unknown.csv" examples/production.csv > "$work/out" 2> "$work/err"
      [ $? = 1 ] || fail "unknown well $grouped: status $?"
      [ "$(cat "$work/err")" = "declfit-batch: $work/unknown.csv:3: well \"NS-99\" is not in the input" ] ||
        fail "unknown well $grouped: $(cat "$work/err")"
      [ -z "$grouped" ] && [ -s "$work/out" ] && fail "unknown well: rows written"
    done
    ;;
  segment)
    # 60 months from 2015-01; R doubles its rate in 2017-07 (month 30), its
    # peak the month after; S has spikes of three times in two single months.
    awk 'BEGIN { print "well,date,rate"
      for (k = 0; k < 60; k++) {
        date = sprintf("%04d-%02d", 2015 + int(k / 12), k % 12 + 1)
        r = k < 30 ? 1000 * exp(-0.04 * k) : 2000 * exp(-0.04 * (k - 31)); if (k == 30) r = 1800
        print "R," date "," r }
      for (k = 0; k < 60; k++) {
        date = sprintf("%04d-%02d", 2015 + int(k / 12), k % 12 + 1)
        s = 1000 * exp(-0.04 * k); if (k == 20 || k == 41) s *= 3
        print "S," date "," s } }' > "$work/restim.csv"
    args=(--well well --date date --rate rate --quiet)
    "$batch" "${args[@]}" --segment last "$work/restim.csv" > "$work/seg.csv" || fail "status $?"
    "$batch" "${args[@]}" "$work/restim.csv" > "$work/plain.csv" || fail "status $?"
    [ "$(head -n 1 "$work/seg.csv" | tr ',' '\n' | tail -n 1)" = segment_start ] || fail "no segment_start column"
    [ "$(grep '^R,' "$work/seg.csv" | cut -d, -f6,29)" = 2017-08-01,2017-08-01 ] ||
      fail "R: $(grep '^R,' "$work/seg.csv" | cut -d, -f6,29)"
    [ "$(grep '^R,' "$work/seg.csv" | cut -d, -f10)" != 2 ] || fail "R: b on its bound"
    [ "$(grep '^S,' "$work/seg.csv" | cut -d, -f1-28)" = "$(grep '^S,' "$work/plain.csv")" ] ||
      fail "S: the spikes were taken for a rise"
    [ "$(grep '^S,' "$work/seg.csv" | cut -d, -f29)" = "" ] || fail "S: a segment_start"
    # Three phases of R: gas and water the rate times ratios; each phase
    # finds the workover, and the ratios are fitted over the last segment.
    awk -F, -v OFS=, 'NR == 1 { print $0, "gas", "water"; next } $1 == "R" { print $0, $3 * 1.5, $3 * 0.4 }' \
      "$work/restim.csv" > "$work/restim3.csv"
    "$batch" --well well --date date --phase-amount rate --phase oil=rate --phase gas=gas --phase water=water \
      --ratio water:oil --segment last --quiet "$work/restim3.csv" > "$work/seg3.csv" || fail "phases: status $?"
    [ "$(tail -n +2 "$work/seg3.csv" | awk -F, '{ print $29 "," $NF }' | tr '\n' ' ')" = \
      "oil,2017-08-01 gas,2017-08-01 water,2017-08-01 " ] || fail "phases: $(cut -d, -f29,30- "$work/seg3.csv")"
    # ratio_0 (column 32) is 0.4 but for awk's six digits of the water.
    grep ',water,' "$work/seg3.csv" | awk -F, '{ d = $32 - 0.4; exit !(d < 1e-5 && d > -1e-5) }' ||
      fail "water: $(grep ',water,' "$work/seg3.csv")"
    ;;
  golden/*)
    name=${check#golden/}
    mapfile -t args < "$here/golden/$name.args"
    "$batch" "${args[@]}" > "$work/out" 2> "$work/err"
    status=$?
    if [ "$update" = --update ]; then
      cp "$work/out" "$here/golden/$name.csv"
      echo "$status" > "$here/golden/$name.status"
      exit 0
    fi
    [ -s "$work/err" ] && fail "standard error: $(head -c 1000 "$work/err")"
    [ "$status" = "$(cat "$here/golden/$name.status")" ] || fail "status $status"
    "$compare" "$here/golden/$name.csv" "$work/out" || fail "output differs from golden/$name.csv"
    ;;
  errors)
    failed=0
    while IFS=$'\t' read -r -a row; do
      [ ${#row[@]} -eq 0 ] || [[ ${row[0]} == '#'* ]] && continue
      message=${row[0]}
      "$batch" "${row[@]:1}" > "$work/out" 2> "$work/err" < /dev/null
      status=$?
      first=$(head -n 1 "$work/err")
      if [ "$status" != 1 ] || [ -s "$work/out" ] || [ "$first" != "declfit-batch: $message" ]; then
        echo "args: ${row[*]:1}"
        echo "  status $status; standard error: $first"
        echo "  expected: declfit-batch: $message"
        failed=1
      fi
    done < "$here/usage_errors.tsv"
    exit $failed
    ;;
  jobs)
    many_wells > "$work/many.csv"
    for j in 1 2 3; do
      "$batch" -j "$j" "${table[@]}" "$work/many.csv" > "$work/j$j.csv"
      [ $? = 3 ] || fail "-j $j: status $?"
    done
    [ "$(wc -l < "$work/j1.csv")" = 241 ] || fail "$(wc -l < "$work/j1.csv") lines, expected 241"
    cmp "$work/j1.csv" "$work/j2.csv" || fail "-j 1 and -j 2 differ"
    cmp "$work/j1.csv" "$work/j3.csv" || fail "-j 1 and -j 3 differ"
    ;;
  shards)
    many_wells > "$work/many.csv"
    "$batch" "${table[@]}" "$work/many.csv" > "$work/whole.csv"
    tail -n +2 "$work/whole.csv" | sort > "$work/whole"
    for k in 1 2 3; do
      "$batch" --shard "$k/3" "${table[@]}" "$work/many.csv" > "$work/shard$k.csv"
      [ "$(head -n 1 "$work/shard$k.csv")" = "$(head -n 1 "$work/whole.csv")" ] ||
        fail "shard $k has another header"
      [ "$(wc -l < "$work/shard$k.csv")" -gt 40 ] || fail "shard $k holds $(wc -l < "$work/shard$k.csv") lines"
    done
    tail -q -n +2 "$work"/shard?.csv | sort > "$work/union"
    cmp "$work/whole" "$work/union" || fail "the shards together are not the whole run"
    ;;
  grouped)
    many_wells > "$work/many.csv"
    "$batch" "${table[@]}" "$work/many.csv" > "$work/whole.csv"
    "$batch" --grouped "${table[@]}" "$work/many.csv" > "$work/grouped.csv"
    cmp "$work/whole.csv" "$work/grouped.csv" || fail "--grouped differs"
    "$batch" --grouped -j 1 "${table[@]}" - < "$work/many.csv" > "$work/grouped1.csv"
    cmp "$work/whole.csv" "$work/grouped1.csv" || fail "--grouped -j 1 from standard input differs"
    ;;
  stdin)
    "$batch" "${table[@]}" examples/production.csv > "$work/file.csv"
    "$batch" "${table[@]}" - < examples/production.csv > "$work/stdin.csv"
    cmp "$work/file.csv" "$work/stdin.csv" || fail "standard input differs from the file"
    "$batch" - < examples/hyperbolic.txt | grep -q '^(standard input),hyperbolic,ok,' ||
      fail "a two-column well from standard input"
    ;;
  jsonl)
    "$batch" "${table[@]}" examples/production.csv > "$work/rows.csv"
    "$batch" --format jsonl "${table[@]}" examples/production.csv > "$work/rows.jsonl"
    [ "$(wc -l < "$work/rows.jsonl")" = "$(($(wc -l < "$work/rows.csv") - 1))" ] || fail "row count"
    head -n 1 "$work/rows.jsonl" | grep -q '^{"well":"NS-01","model":"hyperbolic","status":"ok","reason":"",' ||
      fail "first object: $(head -c 200 "$work/rows.jsonl")"
    grep -q '"status":"skipped","reason":"3 points to fit, fewer than 5",' "$work/rows.jsonl" ||
      fail "the skipped well"
    grep -q '"se_q0":null' "$work/rows.jsonl" || fail "a value that does not exist is null"
    ;;
  write-error)
    [ -w /dev/full ] || exit 77
    "$batch" "${table[@]}" examples/production.csv > /dev/full 2> "$work/err"
    status=$?
    [ "$status" = 1 ] || fail "status $status"
    [ "$(cat "$work/err")" = "declfit-batch: write error on standard output" ] ||
      fail "standard error: $(cat "$work/err")"
    ;;
  progress)
    "$batch" "${table[@]}" examples/production.csv > /dev/null 2> "$work/err"
    [ -s "$work/err" ] && fail "progress without a terminal"
    command -v script > /dev/null || exit 77
    script -qec "'$batch' ${table[*]} examples/production.csv > /dev/null" /dev/null > "$work/tty" 2>&1
    grep -q 'wells/s' "$work/tty" || fail "no progress on a terminal: $(head -c 300 "$work/tty")"
    # At the end, the rows by status and the rows that are not ok.
    tr -d '\r' < "$work/tty" | grep -qx 'declfit-batch: 6 wells: 5 ok, 1 skipped' ||
      fail "no summary: $(head -c 300 "$work/tty")"
    tr -d '\r' < "$work/tty" | grep -qx 'declfit-batch:   skipped: NS-06: 3 points to fit, fewer than 5' ||
      fail "the skipped well is not named: $(head -c 300 "$work/tty")"
    # Two-column files are one well each: the total is known.
    script -qec "'$batch' --model all examples/hyperbolic.txt examples/harmonic.txt > /dev/null" /dev/null > "$work/tty" 2>&1
    grep -q 'declfit-batch: 2 of 2 wells, [0-9]* wells/s, [0-9]* s left' "$work/tty" ||
      fail "no total: $(head -c 300 "$work/tty")"
    tr -d '\r' < "$work/tty" | grep -qx 'declfit-batch: 2 wells, 6 rows: 6 ok' || fail "summary of rows: $(head -c 300 "$work/tty")"
    script -qec "'$batch' --quiet ${table[*]} examples/production.csv > /dev/null" /dev/null > "$work/tty" 2>&1
    grep -q 'wells/s' "$work/tty" && fail "progress despite --quiet"
    grep -q 'skipped' "$work/tty" && fail "a summary despite --quiet"
    ;;
  read-whole)
    many_wells > "$work/many.csv"
    # The same rows by date: every well comes back after the others.
    { head -n 1 "$work/many.csv"; tail -n +2 "$work/many.csv" | sort -t, -k2,2 -s; } > "$work/dated.csv"
    "$batch" "${table[@]}" "$work/many.csv" > "$work/many.out"
    [ $? = 3 ] || fail "status $?"
    "$batch" "${table[@]}" "$work/dated.csv" > "$work/dated.out"
    [ $? = 3 ] || fail "interleaved: status $?"
    "$batch" "${table[@]}" - < "$work/dated.csv" > "$work/dated-stdin.out"
    cmp "$work/dated.out" "$work/dated-stdin.out" || fail "interleaved, file and standard input differ"
    # A pipe by name cannot be read twice either.
    "$batch" "${table[@]}" <(cat "$work/dated.csv") > "$work/dated-pipe.out"
    cmp "$work/dated.out" "$work/dated-pipe.out" || fail "interleaved, file and named pipe differ"
    cmp <(sort "$work/many.out") <(sort "$work/dated.out") || fail "interleaved wells give other rows"
    [ "$(sed -n 2p "$work/dated.out" | cut -d, -f1)" = "NS1-01" ] || fail "order of first appearance"
    # Bad input on the last line: nothing written.
    { cat "$work/many.csv"; echo "NS1-01,2031-13-01,\"1,000\",30"; } > "$work/late.csv"
    "$batch" "${table[@]}" "$work/late.csv" > "$work/late.out" 2> "$work/late.err"
    [ $? = 1 ] || fail "late bad input: status $?"
    [ -s "$work/late.out" ] && fail "late bad input: rows written"
    grep -q "^declfit-batch: $work/late.csv:$(wc -l < "$work/late.csv"): not a date" "$work/late.err" ||
      fail "late bad input: $(cat "$work/late.err")"
    "$batch" examples/hyperbolic.txt "$work/missing.txt" > "$work/files.out" 2> "$work/files.err"
    [ $? = 1 ] || fail "a missing second file: status $?"
    [ -s "$work/files.out" ] && fail "a missing second file: rows written"
    ;;
  forecast-file)
    "$batch" "${table[@]}" --limit 5 --horizon 30 --forecast-file "$work/forecast.csv" \
      examples/production.csv > "$work/rows.csv"
    [ "$(head -n 1 "$work/forecast.csv")" = "well,model,date,t,rate,volume,cumulative" ] ||
      fail "forecast header: $(head -n 1 "$work/forecast.csv")"
    # The results' columns by name: well, last_date, cum_to_date, remaining,
    # eur. Each well's forecast starts where its production ends: on the
    # first day of the month after its last month (each example well's last
    # month is its last fitted point).
    awk -F, 'FNR == 1 { if (NR == FNR) for (i = 1; i <= NF; i++) col[$i] = i; next }
      function next_month(date,   d) { split(date, d, "-"); d[2]++; if (d[2] > 12) { d[1]++; d[2] = 1 }
                                       return sprintf("%04d-%02d-01", d[1], d[2]) }
      NR == FNR { if ($3 == "ok") { last[$1] = next_month($col["last_date"]); cum[$1] = $col["cum_to_date"]
                                    rem[$1] = $col["remaining"]; eur[$1] = $col["eur"] }; next }
      function near(x, y, scale,   diff) { diff = x - y; if (diff < 0) diff = -diff; return diff <= 1e-9 * scale }
      { if (!($1 in first)) { first[$1] = $7
          if (!near($7, cum[$1], eur[$1]) || $6 != 0 || $3 != last[$1]) bad = bad " " $1 ":start" }
        sum[$1] += $6; end[$1] = $7; rows[$1]++
        split($3, d, "-"); month = d[1] * 12 + d[2]
        if ($1 == prev && month != prevmonth + 1 && month != prevmonth) bad = bad " " $1 ":month"
        prev = $1; prevmonth = month }
      END { n = 0
        for (w in eur) { n++
          if (!(w in rows)) { bad = bad " " w ":missing"; continue }
          if (!near(end[w], eur[w], eur[w])) bad = bad " " w ":eur"
          if (!near(sum[w], rem[w], eur[w])) bad = bad " " w ":volumes" }
        if (n != 5) bad = bad " wells:" n
        if (bad != "") { print "forecast file:" bad; exit 1 } }' "$work/rows.csv" "$work/forecast.csv" ||
      fail "the forecast file does not match the results"
    # cum_to_date is the sum of every row's oil_bbl, as an engineer adds it
    # by hand (thousands separators taken out), and eur = cum_to_date +
    # remaining; NS-04 is 509093 + 75474.05 = 584567.05.
    sed -E 's/"([0-9]+),([0-9]+)"/\1\2/g; s/"//g' examples/production.csv |
      awk -F, 'NR > 1 { sum[$1] += $3 } END { for (w in sum) printf "%s,%.17g\n", w, sum[w] }' \
      > "$work/by-hand.csv"
    awk -F, 'NR == FNR { hand[$1] = $2; next }
      FNR == 1 { for (i = 1; i <= NF; i++) col[$i] = i; next }
      $3 == "ok" { cum = $col["cum_to_date"]; rem = $col["remaining"]; eur = $col["eur"]
        d = cum - hand[$1]; if (d < 0) d = -d; if (d > 1e-6) bad = bad " " $1 ":cum_to_date"
        d = cum + rem - eur; if (d < 0) d = -d; if (d > 1e-9 * eur) bad = bad " " $1 ":eur"
        if ($1 == "NS-04" && (cum != 509093 || int(rem) != 75474)) bad = bad " NS-04:" cum "+" rem }
      END { if (bad != "") { print "reserves:" bad; exit 1 } }' "$work/by-hand.csv" "$work/rows.csv" ||
      fail "cum_to_date or eur differ from the hand sums"
    # A volume reported with no days on (zero, or left out of the export) was
    # produced: cum_to_date holds it, and its row is missing, no shut-in.
    sed -E '0,/^NS-01,([^,]*),"0",0$/s//NS-01,\1,"1,234",/; 0,/^NS-04,([^,]*),"0",0$/s//NS-04,\1,"500",0/' \
      examples/production.csv > "$work/no-days.csv"
    "$batch" "${table[@]}" --limit 5 --horizon 30 "$work/no-days.csv" > "$work/no-days.out"
    awk -F, 'FNR == 1 { for (i = 1; i <= NF; i++) col[$i] = i; next }
      $3 != "ok" { next }
      NR == FNR { cum[$1] = $col["cum_to_date"]; miss[$1] = $col["n_missing"]; shut[$1] = $col["n_shut_in"]; next }
      { add = $1 == "NS-01" ? 1234 : $1 == "NS-04" ? 500 : 0; moved = add > 0; changed += moved
        if ($col["cum_to_date"] != cum[$1] + add || $col["n_missing"] != miss[$1] + moved ||
            $col["n_shut_in"] != shut[$1] - moved) bad = bad " " $1 }
      END { if (bad != "" || changed != 2) { print "volumes without days on:" bad; exit 1 } }' \
      "$work/rows.csv" "$work/no-days.out" || fail "a volume without days on is not in cum_to_date"
    # Forecasts that run past the calendar (NS-05 to 0.01 bbl/day; every
    # harmonic over 31000 years), their life not bounded: no row with a date
    # after 9999-12-31 or a negative time, and the reason says so, file or
    # not.
    for ending in "--limit 0.01 --max-life none" "--model har --horizon 31000 --max-life none"; do
      read -r -a args <<< "$ending"
      "$batch" "${table[@]}" "${args[@]}" --forecast-file "$work/far.csv" examples/production.csv \
        > "$work/far-rows.csv"
      "$batch" "${table[@]}" "${args[@]}" examples/production.csv > "$work/far-plain.csv"
      cmp -s "$work/far-rows.csv" "$work/far-plain.csv" || fail "$ending: the rows depend on --forecast-file"
      grep -q "after 9999-12-31" "$work/far-rows.csv" || fail "$ending: no note of the calendar"
      awk -F, 'NR > 1 && ($3 > "9999-12-31" || length($3) != 10 || $4 < 0 || $5 < 0) { print; bad = 1 }
        END { exit bad }' "$work/far.csv" || fail "$ending: rows past the calendar"
    done
    ;;
  exports)
    "$batch" "${table[@]}" examples/production.csv > "$work/plain.out"
    status=$?
    tr '\n' '\r' < examples/production.csv > "$work/cr.csv"
    "$batch" "${table[@]}" "$work/cr.csv" > "$work/cr.out"
    [ $? = "$status" ] || fail "CR-only line ends: status $?"
    cmp "$work/plain.out" "$work/cr.out" || fail "CR-only line ends give other rows"
    head -n 1 examples/production.csv > "$work/header.csv"
    for grouped in "" --grouped; do
      "$batch" "${table[@]}" $grouped "$work/header.csv" > "$work/header.out" 2> "$work/header.err"
      [ $? = 1 ] || fail "a header without rows $grouped: status $?"
      # Streamed, the results' header is out before the table ends.
      [ "$(grep -c . "$work/header.out")" -le "$([ -n "$grouped" ] && echo 1 || echo 0)" ] ||
        fail "a header without rows $grouped: rows written"
      [ "$(cat "$work/header.err")" = "declfit-batch: $work/header.csv:1: no row after the header" ] ||
        fail "a header without rows $grouped: $(cat "$work/header.err")"
    done
    { cat examples/production.csv; echo 'Total,,"1,000,000",'; } > "$work/footer.csv"
    "$batch" "${table[@]}" "$work/footer.csv" > "$work/footer.out" 2> "$work/footer.err"
    [ $? = 1 ] || fail "a footer: status $?"
    "$batch" "${table[@]}" --bad-rows skip "$work/footer.csv" > "$work/footer.out" 2> "$work/footer.err"
    [ $? = "$status" ] || fail "a footer skipped: status $?"
    cmp "$work/plain.out" "$work/footer.out" || fail "a footer skipped gives other rows"
    lines=$(wc -l < "$work/footer.csv")
    printf 'declfit-batch: %s\ndeclfit-batch: 1 row could not be read and was skipped\n' \
      "$work/footer.csv:$lines: not a date in column \"date\": \"\" (row skipped)" > "$work/footer.expected"
    cmp "$work/footer.expected" "$work/footer.err" || fail "a footer skipped: $(cat "$work/footer.err")"
    # SCADA readings at 06:00 across 1970: the dates of the rows are the
    # days the readings fall in.
    { echo "well,date,oil"
      for k in 0 1 2 3 4 5 6 7 8 9; do
        echo "S,$(date -u -d "1969-12-28 +$k days" +%m/%d/%Y) 06:00,$((1000 - 50 * k))"
      done; } > "$work/scada.csv"
    "$batch" --well well --date date --date-format "%m/%d/%Y %H:%M" --volume oil --model exp \
      "$work/scada.csv" > "$work/scada.out"
    [ "$(sed -n 2p "$work/scada.out" | cut -d, -f1,3,5-7)" = "S,ok,10,1969-12-28,1970-01-06" ] ||
      fail "SCADA: $(sed -n 2p "$work/scada.out")"
    # Zone B of every month: no oil, the same days on.
    awk 'NR == 1 { print; next } { print; match($0, /^[^,]*,[^,]*,/); n = split($0, f, ",")
      print substr($0, 1, RLENGTH) "0," f[n] }' examples/production.csv > "$work/zones.csv"
    "$batch" "${table[@]}" "$work/zones.csv" > "$work/zones.out"
    [ $? = "$status" ] || fail "two zones: status $?"
    # n_rows and n_duplicates change (the eighth and the second column from
    # the end, before n_short_on_time; the reason may hold commas): twice the
    # rows, half of them added.
    awk -F, 'NR == FNR { if (FNR > 1) { rows[FNR] = $(NF - 7); $(NF - 7) = ""; $(NF - 1) = ""; line[FNR] = $0 }; next }
      FNR > 1 { n = $(NF - 7); d = $(NF - 1); $(NF - 7) = ""; $(NF - 1) = ""
        if ($0 != line[FNR] || n != 2 * rows[FNR] || d != rows[FNR]) { print "row " FNR ": " n " " d; bad = 1 } }
      END { exit bad }' "$work/plain.out" "$work/zones.out" || fail "two zones"
    ;;
  ranges)
    many_wells > "$work/many.csv"
    ranges=(--limit 5 --time-unit months --uncertainty 20)
    for j in 1 2 3; do
      "$batch" -j "$j" "${ranges[@]}" "${table[@]}" "$work/many.csv" > "$work/j$j.csv"
      [ $? = 3 ] || fail "-j $j: status $?"
    done
    head -n 1 "$work/j1.csv" | grep -q ',eur_p90,eur_p50,eur_p10,remaining_p90,remaining_p50,remaining_p10,refits_failed$' ||
      fail "range columns: $(head -n 1 "$work/j1.csv")"
    cmp "$work/j1.csv" "$work/j2.csv" || fail "-j 1 and -j 2 differ"
    cmp "$work/j1.csv" "$work/j3.csv" || fail "-j 1 and -j 3 differ"
    tail -n +2 "$work/j1.csv" | sort > "$work/whole"
    for k in 1 2 3; do
      "$batch" --shard "$k/3" "${ranges[@]}" "${table[@]}" "$work/many.csv" > "$work/shard$k.csv"
    done
    tail -q -n +2 "$work"/shard?.csv | sort > "$work/union"
    cmp "$work/whole" "$work/union" || fail "the shards together are not the whole run"
    # The wells in reverse order: each well's rows stay together.
    { head -n 1 "$work/many.csv"; tail -n +2 "$work/many.csv" | sort -t, -k1,1 -r -s; } > "$work/reversed.csv"
    "$batch" "${ranges[@]}" "${table[@]}" "$work/reversed.csv" | tail -n +2 | sort > "$work/reversed"
    cmp "$work/whole" "$work/reversed" || fail "the wells in reverse order give other rows"
    [ "$(sed -n 2p "$work/j1.csv" | cut -d, -f1)" != "$(sed -n 2p "$work/reversed.csv" | cut -d, -f1)" ] ||
      fail "the reversed table starts with the same well"
    "$batch" --seed 7 "${ranges[@]}" "${table[@]}" examples/production.csv > "$work/seed7.csv"
    "$batch" "${ranges[@]}" "${table[@]}" examples/production.csv > "$work/seed0.csv"
    cmp -s "$work/seed0.csv" "$work/seed7.csv" && fail "--seed 7 gives the ranges of --seed 0"
    # Fewer than 20 refits give no range, and the reason says why.
    "$batch" --uncertainty 5 --limit 5 "${table[@]}" examples/production.csv > "$work/five.csv"
    [ "$(grep -c 'no range: 5 of 5 refits succeeded (a range needs 20 refits or more and 90 % of them to succeed)' \
         "$work/five.csv")" = 5 ] || fail "5 refits: $(cut -d, -f1-4 "$work/five.csv")"
    awk -F, 'NR > 1 && ($(NF - 6) $(NF - 5) $(NF - 4) $(NF - 3) $(NF - 2) $(NF - 1)) != "" { print; bad = 1 }
      END { exit bad }' "$work/five.csv" || fail "5 refits give a range"
    # P90 <= P50 <= P10 on every ranged row: the range columns are the last
    # seven (a reason may hold commas).
    awk -F, 'NR > 1 && $(NF - 6) != "" && !($(NF - 6) <= $(NF - 5) && $(NF - 5) <= $(NF - 4) &&
                                             $(NF - 3) <= $(NF - 2) && $(NF - 2) <= $(NF - 1)) { print; bad = 1 }
      END { exit bad }' "$work/j1.csv" || fail "ranges out of order"
    ;;
  hindcast)
    many_wells > "$work/many.csv"
    hindcast=(--limit 5 --time-unit months --uncertainty 20 --hindcast 0.5,0.7)
    for j in 1 3; do
      "$batch" -j "$j" "${hindcast[@]}" --calibrate hindcast --hindcast-file "$work/h$j.csv" "${table[@]}" \
        "$work/many.csv" > "$work/r$j.csv" 2> "$work/e$j.txt"
      [ $? = 3 ] || fail "-j $j: status $?"
    done
    cmp "$work/h1.csv" "$work/h3.csv" || fail "-j 1 and -j 3 write other hindcasts"
    cmp "$work/r1.csv" "$work/r3.csv" || fail "-j 1 and -j 3 write other rows"
    cmp "$work/e1.txt" "$work/e3.txt" || fail "-j 1 and -j 3 sum the hindcasts up otherwise"
    head -n 1 "$work/r1.csv" | grep -q ',refits_failed,range_basis$' || fail "no range_basis: $(head -n 1 "$work/r1.csv")"
    [ "$(head -n 1 "$work/h1.csv")" = "well,cut,status,reason,model,n_points,first_date,history_end,production_end,time_unit,q0,a,b,history,horizon,horizon_ratio,forecast,actual,ln_actual_forecast,forecast_p90,forecast_p50,forecast_p10,inside_p90_p10" ] ||
      fail "hindcast columns: $(head -n 1 "$work/h1.csv")"
    [ "$(wc -l < "$work/h1.csv")" = 481 ] || fail "$(wc -l < "$work/h1.csv") hindcast lines, expected 481"
    [ "$(grep -c ',hindcast$' "$work/r1.csv")" = 200 ] || fail "$(grep -c ',hindcast$' "$work/r1.csv") rows calibrated, expected 200"
    grep -q "^declfit-batch: hindcasts at 0.5 of each well's life: 200 made, 40 skipped or failed; median |ln(actual/forecast)| " \
      "$work/e1.txt" || fail "summary: $(cat "$work/e1.txt")"
    # Every shard's rows and hindcasts are the whole run's: a calibrated
    # range draws on the hindcasts of every shard.
    tail -n +2 "$work/r1.csv" | sort > "$work/whole"
    tail -n +2 "$work/h1.csv" | sort > "$work/whole-h"
    for k in 1 2 3; do
      "$batch" --shard "$k/3" "${hindcast[@]}" --calibrate hindcast --hindcast-file "$work/hs$k.csv" "${table[@]}" \
        "$work/many.csv" > "$work/shard$k.csv" 2> /dev/null
    done
    tail -q -n +2 "$work"/shard?.csv | sort > "$work/union"
    tail -q -n +2 "$work"/hs?.csv | sort > "$work/union-h"
    cmp "$work/whole" "$work/union" || fail "the shards' calibrated rows are not the whole run's"
    cmp "$work/whole-h" "$work/union-h" || fail "the shards' hindcasts are not the whole run's"
    # Without --calibrate the rows are those of a run without hindcasts.
    "$batch" "${hindcast[@]}" "${table[@]}" examples/production.csv > "$work/with.csv" 2> /dev/null
    "$batch" --limit 5 --time-unit months --uncertainty 20 "${table[@]}" examples/production.csv > "$work/without.csv"
    cmp "$work/with.csv" "$work/without.csv" || fail "--hindcast changes the rows"
    ;;
  rollup)
    awk -F, 'BEGIN { OFS = "," } NR == 1 { print $0, "pad"; next }
      { split($1, w, "-"); print $0, (w[2] == "01" || w[2] == "02") ? "north" : "south" }' \
      examples/production.csv > "$work/pads.csv"
    "$batch" "${table[@]}" --limit 5 --time-unit months --forecast-file "$work/forecast.csv" \
      --group pad --group-file "$work/groups.csv" "$work/pads.csv" > "$work/rows.csv"
    [ $? = 3 ] || fail "status $?"
    [ "$(head -n 1 "$work/groups.csv")" = "group,period,wells,rate,volume" ] ||
      fail "group header: $(head -n 1 "$work/groups.csv")"
    # Each well's pad from the table, then its forecast rows summed by month.
    awk -F, 'FNR == 1 { file++; next }
      file == 1 { pad[$1] = $NF; next }
      file == 2 { key = pad[$1] "," substr($3, 1, 7); vol[key] += $6; lastrate[key, $1] = $5; next }
      !summed { summed = 1; for (k in lastrate) { split(k, p, SUBSEP); sumrate[p[1]] += lastrate[k]; n[p[1]]++ } }
      { key = $1 "," $2; seen[key] = 1; rate = sumrate[key]
        d = $5 - vol[key]; if (d < 0) d = -d
        e = $4 - rate; if (e < 0) e = -e
        if (d > 1e-9 * ($5 + 1) || e > 1e-9 * ($4 + 1) || n[key] != $3) { print "group row " $0 ": volume " vol[key] ", rate " rate ", wells " n[key]; bad = 1 } }
      END { for (k in vol) if (!(k in seen)) { print "no group row for " k; bad = 1 }; exit bad }' \
      "$work/pads.csv" "$work/forecast.csv" "$work/groups.csv" || fail "the roll-up is not the sum of the wells' rows"
    grep -q '^north,' "$work/groups.csv" && grep -q '^south,' "$work/groups.csv" || fail "both groups"
    # With phases: per group, phase and month, one phase's volumes never
    # added to another's, each well counted in each of its phases.
    awk -F, 'BEGIN { OFS = "," } NR == 1 { print $0, "pad"; next }
      { print $0, ($1 == "TP-01" || $1 == "TP-02") ? "north" : "south" }' examples/three_phase.csv > "$work/phase-pads.csv"
    "$batch" --well well --date date --phase oil=oil_bbl --phase gas=gas_mcf --limit 5 \
      --forecast-file "$work/phase-forecast.csv" --group pad --group-file "$work/phase-groups.csv" \
      "$work/phase-pads.csv" > /dev/null
    [ $? = 0 ] || fail "phases: status $?"
    [ "$(head -n 1 "$work/phase-groups.csv")" = "group,period,wells,rate,volume,phase" ] ||
      fail "phases: group header: $(head -n 1 "$work/phase-groups.csv")"
    awk -F, 'FNR == 1 { file++; next }
      file == 1 { pad[$1] = $NF; next }
      file == 2 { key = pad[$1] "," substr($3, 1, 7) "," $8; vol[key] += $6; lastrate[key, $1] = $5; next }
      !summed { summed = 1; for (k in lastrate) { split(k, p, SUBSEP); sumrate[p[1]] += lastrate[k]; n[p[1]]++ } }
      { key = $1 "," $2 "," $6; seen[key] = 1; rate = sumrate[key]
        d = $5 - vol[key]; if (d < 0) d = -d
        e = $4 - rate; if (e < 0) e = -e
        if (d > 1e-9 * ($5 + 1) || e > 1e-9 * ($4 + 1) || n[key] != $3) { print "group row " $0 ": volume " vol[key] ", rate " rate ", wells " n[key]; bad = 1 } }
      END { for (k in vol) if (!(k in seen)) { print "no group row for " k; bad = 1 }; exit bad }' \
      "$work/phase-pads.csv" "$work/phase-forecast.csv" "$work/phase-groups.csv" ||
      fail "phases: the roll-up is not the sum of the wells' rows of each phase"
    grep -q '^north,.*,2,.*,oil$' "$work/phase-groups.csv" || fail "phases: no month of both northern wells' oil"
    # A well with two groups is refused before anything is written.
    awk 'NR == 20 { sub(/,north$/, ",south") } { print }' "$work/pads.csv" > "$work/two.csv"
    rm -f "$work/rows2.csv" "$work/groups2.csv"
    "$batch" "${table[@]}" --limit 5 --forecast-file "$work/forecast2.csv" --group pad \
      --group-file "$work/groups2.csv" "$work/two.csv" > "$work/rows2.csv" 2> "$work/err"
    [ $? = 1 ] || fail "two groups: status $?"
    [ -s "$work/rows2.csv" ] || [ -e "$work/groups2.csv" ] && fail "two groups: output written"
    grep -qx "declfit-batch: $work/two.csv:20: well \"NS-01\" has two values in column \"pad\": \"north\" and \"south\"" \
      "$work/err" || fail "two groups: $(cat "$work/err")"
    ;;
  typecurve)
    typecurve=$(dirname "$batch")/declfit-typecurve
    many_wells > "$work/many.csv"
    tc=(--limit 5 --time-unit months "${table[@]}")
    "$typecurve" -j 1 "${tc[@]}" --summary "$work/summary1.csv" --svg "$work/fan.svg" "$work/many.csv" \
      > "$work/j1.csv" 2> "$work/err"
    [ $? = 3 ] || fail "-j 1: status $?"
    grep -q 'left out NS1-06: skipped' "$work/err" || fail "the skipped well: $(head -c 300 "$work/err")"
    "$typecurve" -j 2 "${tc[@]}" --summary "$work/summary2.csv" "$work/many.csv" > "$work/j2.csv" 2> /dev/null
    cmp "$work/j1.csv" "$work/j2.csv" || fail "-j 1 and -j 2 differ"
    cmp "$work/summary1.csv" "$work/summary2.csv" || fail "the summaries of -j 1 and -j 2 differ"
    { head -n 1 "$work/many.csv"; tail -n +2 "$work/many.csv" | sort -t, -k1,1 -r -s; } > "$work/reversed.csv"
    "$typecurve" "${tc[@]}" "$work/reversed.csv" > "$work/reversed.out" 2> /dev/null
    cmp "$work/j1.csv" "$work/reversed.out" || fail "the wells in reverse order give another type curve"
    [ "$(head -n 1 "$work/j1.csv")" = "period,wells,wells_forecast,rate_p90,rate_p50,rate_p10,rate_mean,fit_p50,fit_mean" ] ||
      fail "header: $(head -n 1 "$work/j1.csv")"
    awk -F, 'NR > 1 && ($2 != 200 || !($4 <= $5 && $5 <= $6)) { print; bad = 1 } END { exit bad }' "$work/j1.csv" ||
      fail "200 wells behind every period, P90 <= P50 <= P10"
    grep -q '^<svg ' "$work/fan.svg" && grep -q '</svg>$' "$work/fan.svg" || fail "the fan plot"
    # A well whose times reach billions of periods is left out with its
    # reason; the type curve is the other well's.
    { echo well,t,q
      for k in 0 1 2 3 4 5 6 7 8 9; do echo "A,$k,$((1000 - 60 * k))"; done
      for k in 0 1 2 3 4; do echo "B,${k}e9,$((1000 - 100 * k))"; done; } > "$work/seconds.csv"
    "$typecurve" --well well --time t --rate q --limit 1 "$work/seconds.csv" > "$work/seconds.out" 2> "$work/err"
    [ $? = 3 ] || fail "a well of billions of periods: status $?: $(head -c 300 "$work/err")"
    grep -qx "declfit-typecurve: left out B: its history spans 4e+09 years from its first fitted point, more than the 1000000 periods of a type curve (--periods N takes the first N of every well)" \
      "$work/err" || fail "a well of billions of periods: $(cat "$work/err")"
    [ "$(wc -l < "$work/seconds.out")" = 11 ] || fail "a well of billions of periods: $(wc -l < "$work/seconds.out") lines"
    # An output that is the input, by another name, is refused and the
    # input left intact, as declfit-batch does.
    cp "$work/many.csv" "$work/kept.csv"
    "$typecurve" "${tc[@]}" --summary "$work/./many.csv" "$work/many.csv" > "$work/out" 2> "$work/err"
    [ $? = 1 ] && [ ! -s "$work/out" ] || fail "--summary onto the input: status or output"
    cmp -s "$work/many.csv" "$work/kept.csv" || fail "--summary onto the input changed it"
    "$typecurve" "${tc[@]}" --svg "$work/./many.csv" "$work/many.csv" > "$work/out" 2> "$work/err"
    [ $? = 1 ] && [ ! -s "$work/out" ] && grep -q "is the input $work/many.csv: writing would destroy it" "$work/err" ||
      fail "--svg onto the input: status or output: $(cat "$work/err")"
    cmp -s "$work/many.csv" "$work/kept.csv" || fail "--svg onto the input changed it"
    # Monthly data give periods of months without --time-unit, and say so.
    "$typecurve" --limit 5 "${table[@]}" "$work/many.csv" > "$work/own.csv" 2> "$work/err"
    cmp -s "$work/own.csv" "$work/j1.csv" || fail "monthly data without --time-unit: $(wc -l < "$work/own.csv") rows"
    grep -qx "declfit-typecurve: periods of months, the data's own period (--time-unit chooses another)" \
      "$work/err" || fail "no note of the periods: $(cat "$work/err")"
    "$typecurve" --limit 5 --time-unit years "${table[@]}" "$work/many.csv" 2> /dev/null | cmp -s - "$work/j1.csv" &&
      fail "--time-unit years gives months"
    # One phase, given with --phase, is the type curve of that phase.
    "$typecurve" --limit 5 --time-unit months --well well --date date --phase oil=oil_bbl --on-days days_on \
      "$work/many.csv" 2> /dev/null | cmp -s - "$work/j1.csv" || fail "--phase oil=oil_bbl is not --volume oil_bbl"
    # Overrides apply to each well as declfit-batch applies them: a model for
    # every well is --model, a limit for every well --limit, in the wells'
    # rates per period (the curves fitted to the P50 and the mean follow the
    # command line).
    awk -F, 'NR > 1 && !seen[$1]++ { print $1 ",exponential,2" } BEGIN { print "well,model,limit" }' \
      "$work/many.csv" > "$work/ov.csv"
    "$typecurve" "${tc[@]}" --overrides "$work/ov.csv" "$work/many.csv" 2> "$work/err" | cut -d, -f1-7 > "$work/ov.out"
    [ "${PIPESTATUS[0]}" = 3 ] || fail "--overrides: status ${PIPESTATUS[0]}: $(head -n 3 "$work/err")"
    "$typecurve" --model exp --limit 2 --time-unit months "${table[@]}" "$work/many.csv" 2> /dev/null |
      cut -d, -f1-7 | cmp -s - "$work/ov.out" || fail "--overrides of model and limit are not --model and --limit"
    cut -d, -f1-7 "$work/j1.csv" | cmp -s - "$work/ov.out" && fail "--overrides change nothing"
    # The overrides file is an input: no output may overwrite it.
    cp "$work/ov.csv" "$work/ov.orig"
    "$typecurve" "${tc[@]}" --overrides "$work/ov.csv" -o "$work/ov.csv" "$work/many.csv" > /dev/null 2> "$work/err"
    [ $? = 1 ] && grep -q "is the input $work/ov.csv: writing would destroy it" "$work/err" ||
      fail "-o onto the overrides file: $(cat "$work/err")"
    cmp -s "$work/ov.csv" "$work/ov.orig" || fail "-o onto the overrides file changed it"
    # A well the input does not hold, and a model of no one curve, are errors
    # naming the file and line.
    printf 'well,b\nNS1-01,0.5\nNS-99,0.5\n' > "$work/unknown.csv"
    printf 'well,model\nNS1-01,all\n' > "$work/all.csv"
    for row in "$work/unknown.csv|$work/unknown.csv:3: well \"NS-99\" is not in the input" \
               "$work/all.csv|$work/all.csv:2: well \"NS1-01\": model needs exponential, hyperbolic, harmonic, exp, hyp, har or best (one curve per well), not \"all\""; do
      IFS='|' read -r file message <<< "$row"
      "$typecurve" "${tc[@]}" --overrides "$file" "$work/many.csv" > "$work/out" 2> "$work/err"
      [ $? = 1 ] && [ ! -s "$work/out" ] && grep -qxF "declfit-typecurve: $message" "$work/err" ||
        fail "--overrides $file: $(cat "$work/err")"
    done
    for row in "a type curve needs a forecast end for the wells it carries on: --limit QL or --horizon T|--well|well|--date|date|--rate|x|f.csv" \
               "--phase is given 2 times: a type curve is of one phase; give the one to build it from|--well|w|--date|d|--phase|oil=o|--phase|gas=g|--limit|5|x.csv" \
               "--ratio is declfit-batch's: a type curve is of one phase|--well|w|--date|d|--phase|oil=o|--phase|gas=g|--ratio|gas:oil|--limit|5|x.csv" \
               "--model all gives no one curve per well: name a model, or best|--model|all|--limit|5|x.txt" \
               "--uncertainty is declfit-batch's: not an option here|--uncertainty|5|--limit|5|x.txt" \
               "--periods needs a whole number from 1, not '0'|--periods|0|x.txt" \
               "--normalize needs tables (--well COL)|--normalize|len|--limit|5|x.txt"; do
      IFS='|' read -r -a args <<< "$row"
      "$typecurve" "${args[@]:1}" > "$work/out" 2> "$work/err"
      status=$?
      [ "$status" = 1 ] && [ ! -s "$work/out" ] && [ "$(head -n 1 "$work/err")" = "declfit-typecurve: ${args[0]}" ] ||
        fail "args ${args[*]:1}: status $status, $(head -n 1 "$work/err")"
    done
    ;;
  shard-recipe)
    command -v parallel > /dev/null || { echo "GNU parallel is not installed"; exit 77; }
    many_wells > "$work/many.csv"
    "$batch" "${table[@]}" "$work/many.csv" > "$work/whole.csv"
    PATH=$(dirname "$batch"):$PATH examples/shard-fit.sh : 4 "$work/many.csv" "$work/joined.csv" \
      "${table[@]}" 2> "$work/err"
    status=$?
    [ "$status" = 3 ] || fail "status $status: $(cat "$work/err")"
    [ "$(head -n 1 "$work/joined.csv")" = "$(head -n 1 "$work/whole.csv")" ] || fail "header"
    cmp <(tail -n +2 "$work/whole.csv" | sort) <(tail -n +2 "$work/joined.csv" | sort) ||
      fail "the joined shards are not the rows of the whole run"
    # JSON Lines have no header: every object of every shard comes back,
    # however the format is spelled.
    "$batch" --format jsonl "${table[@]}" "$work/many.csv" > "$work/whole.jsonl"
    for format in "--format jsonl" "--format=jsonl"; do
      # shellcheck disable=SC2086  # the format's words are split on purpose
      PATH=$(dirname "$batch"):$PATH examples/shard-fit.sh : 4 "$work/many.csv" "$work/joined.jsonl" \
        $format "${table[@]}" 2> "$work/err"
      status=$?
      [ "$status" = 3 ] || fail "$format: status $status: $(cat "$work/err")"
      cmp <(sort "$work/whole.jsonl") <(sort "$work/joined.jsonl") ||
        fail "$format: the joined shards are not the objects of the whole run"
    done
    ;;
  limits)
    # 300 wells whose forecast rows come to about 130 MB: held until the
    # end, they would not fit in 100 MB of address space.
    awk -F, 'NR == 1 { print; next } { rows[NR] = $0 }
      END { for (k = 1; k <= 50; k++) for (i = 2; i <= NR; i++) { r = rows[i]; sub(/^NS-/, "NS" k "-", r); print r } }' \
      examples/production.csv > "$work/300.csv"
    if ldd "$batch" 2> /dev/null | grep -q 'lib[at]san'; then
      echo "a sanitized build reserves its shadow memory: the address-space limit is not checked"
    else
      (ulimit -v 100000 && "$batch" -j 1 "${table[@]}" --limit 5 --forecast-file /dev/null "$work/300.csv" \
        > "$work/300.out" 2> "$work/err")
      status=$?
      [ "$status" = 3 ] || fail "forecast rows in 100 MB: status $status: $(head -c 300 "$work/err")"
      [ "$(wc -l < "$work/300.out")" = 301 ] || fail "forecast rows in 100 MB: $(wc -l < "$work/300.out") lines"
      # A million refits of a well do not fit in 100 MB: the allocation that
      # fails on a worker thread ends the run with one line and status 1,
      # and no output, on one thread as on two.
      for j in 1 2; do
        rm -f "$work/refits.csv"
        (ulimit -v 100000 && "$batch" -j $j "${table[@]}" --limit 5 --uncertainty 1000000 -o "$work/refits.csv" \
          examples/production.csv 2> "$work/err")
        status=$?
        [ "$status" = 1 ] || fail "refits beyond the memory, -j $j: status $status"
        [ "$(cat "$work/err")" = "declfit-batch: not enough memory" ] ||
          fail "refits beyond the memory, -j $j: $(head -c 300 "$work/err")"
        [ -e "$work/refits.csv" ] && fail "refits beyond the memory, -j $j: output written"
      done
    fi
    # They wait in a file of $TMPDIR: without one, the run stops before it
    # writes anything.
    rm -f "$work/f.csv" "$work/o.csv"
    TMPDIR=$work/none "$batch" "${table[@]}" --limit 5 --forecast-file "$work/f.csv" -o "$work/o.csv" \
      examples/production.csv 2> "$work/err"
    [ $? = 1 ] || fail "no temporary folder: status $?"
    [ "$(cat "$work/err")" = "declfit-batch: cannot keep the forecast rows: $work/none: cannot make a temporary file: No such file or directory" ] ||
      fail "no temporary folder: $(cat "$work/err")"
    [ -e "$work/f.csv" ] || [ -e "$work/o.csv" ] && fail "no temporary folder: files written"
    "$batch" -j 1000000 "${table[@]}" examples/production.csv > "$work/j.out" 2> "$work/err"
    [ $? = 3 ] || fail "-j 1000000: status $?"
    [ "$(cat "$work/err")" = "declfit-batch: -j 1000000: at most 256 threads; running 256" ] ||
      fail "-j 1000000: $(cat "$work/err")"
    "$batch" "${table[@]}" examples/production.csv | cmp - "$work/j.out" || fail "-j 1000000: other rows"
    # An output that is an input, named as given, by another spelling, by a
    # hard link, or as the redirection of standard input or output.
    cp examples/production.csv "$work/in.csv"
    ln -f "$work/in.csv" "$work/link.csv"
    cp "$work/in.csv" "$work/in.orig"
    while IFS='|' read -r case_name args; do
      eval "set -- $args"
      "$@" > "$work/out" 2> "$work/err" < /dev/null
      status=$?
      [ "$status" = 1 ] || fail "$case_name: status $status"
      grep -q "is the input .*: writing would destroy it; write to another file$" "$work/err" ||
        fail "$case_name: $(cat "$work/err")"
      cmp -s "$work/in.csv" "$work/in.orig" || fail "$case_name: the input was changed"
    done <<CASES
-o the input|"$batch" "\${table[@]}" "$work/in.csv" -o "$work/in.csv"
-o another spelling, --grouped|"$batch" --grouped "\${table[@]}" "$work/in.csv" -o "$work/../$(basename "$work")/in.csv"
-o a hard link|"$batch" "\${table[@]}" "$work/in.csv" -o "$work/link.csv"
--forecast-file the input|"$batch" "\${table[@]}" --limit 5 "$work/in.csv" --forecast-file "$work/in.csv"
-o the second input|"$batch" examples/hyperbolic.txt "$work/in.csv" -o "$work/in.csv"
CASES
    "$batch" "${table[@]}" - < "$work/in.csv" -o "$work/in.csv" > /dev/null 2> "$work/err"
    [ $? = 1 ] && grep -q "is the input (standard input)" "$work/err" || fail "standard input: $(cat "$work/err")"
    "$batch" "${table[@]}" "$work/in.csv" >> "$work/in.csv" 2> "$work/err"
    [ $? = 1 ] && grep -q "^declfit-batch: standard output is the input" "$work/err" ||
      fail "standard output: $(cat "$work/err")"
    cmp -s "$work/in.csv" "$work/in.orig" || fail "the input was changed"
    # The overrides file is read too: no output may overwrite it.
    cp examples/overrides.csv "$work/ov.csv"
    for output in "-o $work/ov.csv" "--limit 5 --forecast-file $work/ov.csv"; do
      # shellcheck disable=SC2086
      "$batch" "${table[@]}" --overrides "$work/ov.csv" $output examples/production.csv > /dev/null 2> "$work/err"
      [ $? = 1 ] && grep -q "is the input $work/ov.csv: writing would destroy it" "$work/err" ||
        fail "$output, the overrides file: $(cat "$work/err")"
      cmp -s "$work/ov.csv" examples/overrides.csv || fail "$output: the overrides file was changed"
    done
    # The results and the forecast file in one file, existing or not.
    rm -f "$work/both.csv"
    for redirect in "-o $work/both.csv" "-o $work/./both.csv" "> $work/both.csv"; do
      eval "\"\$batch\" \"\${table[@]}\" --limit 5 --forecast-file \"$work/both.csv\" examples/production.csv $redirect" \
        2> "$work/err"
      [ $? = 1 ] && grep -q "are one file: the results and the forecast file would write over each other$" "$work/err" ||
        fail "$redirect: $(cat "$work/err")"
    done
    ;;
  signals)
    # SIGTERM and SIGINT: the run stops between wells, removes what it made
    # (plots drawn and not yet placed, the folder made for them, its outputs)
    # and exits with 128 + the signal's number.
    command -v gnuplot > /dev/null || { echo "gnuplot is not installed"; exit 77; }
    many_wells > "$work/many.csv"
    for row in "TERM 143" "INT 130"; do
      read -r signal expected <<< "$row"
      case_name=SIG$signal
      rm -rf "$work/run" && mkdir "$work/run"
      "$batch" -j 2 "${table[@]}" --limit 5 --forecast-file "$work/run/fc.csv" -o "$work/run/out.csv" \
        --plot-dir "$work/run/plots" "$work/many.csv" 2> "$work/err" &
      pid=$!
      # Once the first plot is being drawn.
      for _ in $(seq 600); do
        compgen -G "$work/run/plots/.declfit-plot-*" > /dev/null && break
        sleep 0.05
      done
      compgen -G "$work/run/plots/.declfit-plot-*" > /dev/null || fail "$case_name: no plot was drawn"
      kill -s "$signal" "$pid"
      wait "$pid"
      status=$?
      [ "$status" = "$expected" ] || fail "$case_name: status $status, expected $expected: $(head -n 3 "$work/err")"
      [ -z "$(ls -A "$work/run")" ] || fail "$case_name: left behind: $(cd "$work/run" && find . | head)"
    done
    # A run that fails leaves the outputs it would have replaced as they were
    # and no temporary file beside them: bad input found late, read whole or
    # streamed, and a write error on another output.
    { cat examples/production.csv; echo 'NS-07,2031-13-01,"1,000",30'; } > "$work/late.csv"
    rm -rf "$work/kept" && mkdir "$work/kept"
    for args in "$work/late.csv" "--grouped $work/late.csv" "--limit 5 --forecast-file /dev/full examples/production.csv"; do
      case_name="failed run: $args"
      echo "old results" > "$work/kept/out.csv"
      # shellcheck disable=SC2086
      "$batch" "${table[@]}" -o "$work/kept/out.csv" $args > /dev/null 2> "$work/err"
      [ $? = 1 ] || fail "$case_name: status $?"
      [ "$(cat "$work/kept/out.csv")" = "old results" ] || fail "$case_name: the output was replaced"
      [ "$(ls -A "$work/kept")" = out.csv ] || fail "$case_name: left behind: $(ls -A "$work/kept")"
    done
    # A run that succeeds replaces the output whole, keeps its mode, and
    # writes through a link to its target.
    case_name="replaced output"
    chmod 640 "$work/kept/out.csv"
    ln -sf out.csv "$work/kept/link.csv"
    "$batch" "${table[@]}" -o "$work/kept/link.csv" examples/production.csv 2> /dev/null
    [ $? = 3 ] || fail "$case_name: status $?"
    "$batch" "${table[@]}" examples/production.csv 2> /dev/null | cmp -s - "$work/kept/out.csv" || fail "$case_name: other rows"
    [ -L "$work/kept/link.csv" ] || fail "$case_name: the link was replaced"
    [ "$(stat -c %a "$work/kept/out.csv")" = 640 ] || fail "$case_name: mode $(stat -c %a "$work/kept/out.csv")"
    [ "$(ls -A "$work/kept" | tr '\n' ' ')" = "link.csv out.csv " ] || fail "$case_name: left behind: $(ls -A "$work/kept")"
    # declfit-typecurve and declfit-forecast likewise.
    typecurve=$(dirname "$batch")/declfit-typecurve
    forecast=$(dirname "$batch")/declfit-forecast
    case_name="typecurve, a write error on --svg"
    echo "old table" > "$work/kept/out.csv"
    "$typecurve" "${table[@]}" --limit 5 --time-unit months -o "$work/kept/out.csv" --summary "$work/kept/s.csv" \
      --svg /dev/full examples/production.csv > /dev/null 2> "$work/err"
    [ $? = 1 ] || fail "$case_name: status $?"
    [ "$(cat "$work/kept/out.csv")" = "old table" ] || fail "$case_name: the table was replaced"
    [ "$(ls -A "$work/kept" | tr '\n' ' ')" = "link.csv out.csv " ] || fail "$case_name: left behind: $(ls -A "$work/kept")"
    case_name="forecast --from, a malformed row"
    printf 'well,model,status,q0,a,b,time_unit\nA,exponential,ok,100,2,0,years\nB,exponential,ok,x,2,0,years\n' \
      > "$work/fits.csv"
    "$forecast" --from "$work/fits.csv" --horizon 2 -o "$work/kept/out.csv" > /dev/null 2> "$work/err"
    [ $? = 1 ] || fail "$case_name: status $?"
    [ "$(cat "$work/kept/out.csv")" = "old table" ] || fail "$case_name: the output was replaced"
    [ "$(ls -A "$work/kept" | tr '\n' ' ')" = "link.csv out.csv " ] || fail "$case_name: left behind: $(ls -A "$work/kept")"
    ;;
  economics)
    many_phase_wells > "$work/many.csv"
    # Defaults for every well, one well with its own interests and a new
    # well's capital on the as-of date; the differentials in the header's
    # order.
    printf '%s\n' 'well,wi,nri,opex_fixed,opex_oil,opex_gas,opex_water,severance_oil_pct,severance_gas_pct,ad_valorem_pct,oil_differential,oil_differential_pct,capex,abandonment' \
      '*,0.75,0.6,2500,1.5,0.2,0.5,4.6,7.5,2,-2,-5,,20000' \
      'TP1-02,1,0.8,,,,,,,,,,1500000,' > "$work/terms.csv"
    econ=("${phases[@]}" --limit 5 --economics "$work/terms.csv" --oil-price 70 --gas-price 3 --discount 10 --discount 15)
    for j in 1 3; do
      "$batch" -j "$j" "${econ[@]}" --cashflow-file "$work/cf$j.csv" "$work/many.csv" > "$work/e$j.csv" ||
        fail "-j $j: status $?"
    done
    cmp "$work/e1.csv" "$work/e3.csv" || fail "-j 1 and -j 3 differ"
    cmp "$work/cf1.csv" "$work/cf3.csv" || fail "cash flow: -j 1 and -j 3 differ"
    [ "$(wc -l < "$work/cf1.csv")" -gt 1000 ] || fail "cash flow of $(wc -l < "$work/cf1.csv") lines"
    "$batch" --grouped -j 2 "${econ[@]}" --cashflow-file "$work/cfg.csv" "$work/many.csv" > "$work/eg.csv" ||
      fail "--grouped: status $?"
    cmp "$work/e1.csv" "$work/eg.csv" || fail "--grouped differs"
    cmp "$work/cf1.csv" "$work/cfg.csv" || fail "cash flow: --grouped differs"
    tail -n +2 "$work/e1.csv" | sort > "$work/whole"
    tail -n +2 "$work/cf1.csv" | sort > "$work/cfwhole"
    for k in 1 2 3; do
      "$batch" --shard "$k/3" "${econ[@]}" --cashflow-file "$work/cfs$k.csv" "$work/many.csv" > "$work/s$k.csv" ||
        fail "shard $k: status $?"
    done
    tail -q -n +2 "$work"/s?.csv | sort | cmp -s - "$work/whole" || fail "the shards together are not the whole run"
    tail -q -n +2 "$work"/cfs?.csv | sort | cmp -s - "$work/cfwhole" || fail "the shards' cash flows are not the run's"
    # The wells in reverse order: the same rows and cash flows.
    awk -F, 'NR == 1 { print; next } { if ($1 != last) { n++; last = $1 } rows[n] = rows[n] $0 "\n" }
      END { for (i = n; i >= 1; i--) printf "%s", rows[i] }' "$work/many.csv" > "$work/reversed.csv"
    "$batch" "${econ[@]}" --cashflow-file "$work/cfr.csv" "$work/reversed.csv" > "$work/er.csv" ||
      fail "reversed: status $?"
    tail -n +2 "$work/er.csv" | sort | cmp -s - "$work/whole" || fail "the wells in reverse order give other rows"
    tail -n +2 "$work/cfr.csv" | sort | cmp -s - "$work/cfwhole" || fail "the wells in reverse order give other cash flows"
    # With --uncertainty, the economic ranges: the same bytes for -j 1 and
    # 2 and across shards, after the economics columns, P90 <= P50 <= P10.
    ranged=("${econ[@]}" --uncertainty 20)
    for j in 1 2; do
      "$batch" -j "$j" "${ranged[@]}" "$work/many.csv" > "$work/u$j.csv" || fail "ranged -j $j: status $?"
    done
    cmp "$work/u1.csv" "$work/u2.csv" || fail "ranged: -j 1 and -j 2 differ"
    head -n 1 "$work/u1.csv" | grep -q ',profitability_index,pv10_p90,pv10_p50,pv10_p10,econ_net_p90,econ_net_p50,econ_net_p10$' ||
      fail "economic range columns: $(head -n 1 "$work/u1.csv")"
    for k in 1 2 3; do
      "$batch" --shard "$k/3" "${ranged[@]}" "$work/many.csv" > "$work/us$k.csv" || fail "ranged shard $k: status $?"
    done
    tail -q -n +2 "$work"/us?.csv | sort | cmp -s - <(tail -n +2 "$work/u1.csv" | sort) ||
      fail "ranged: the shards together are not the whole run"
    awk -F, 'FNR == 1 { for (i = 1; i <= NF; i++) c[$i] = i; next }
      function f(name) { return $(c[name]) }
      f("pv10_p50") != "" { n++; if (!(f("pv10_p90") <= f("pv10_p50") && f("pv10_p50") <= f("pv10_p10"))) { print; bad = 1 } }
      f("econ_net_p50") != "" && !(f("econ_net_p90") <= f("econ_net_p50") && f("econ_net_p50") <= f("econ_net_p10")) { print; bad = 1 }
      END { exit bad || n < 20 }' "$work/u1.csv" || fail "economic ranges out of order, or too few"
    ! grep -q '"' "$work/e1.csv" || fail "a quoted field: the checks below split on commas"
    # Roll-ups: the wells of a field summed month by month at one as-of
    # date; its PVs the sums of its wells', the same bytes for the wells in
    # reverse order.
    awk -F, 'NR == 1 { print $0 ",field"; next } { f = $1; sub(/-.*/, "", f); print $0 "," f }' "$work/many.csv" > "$work/fields.csv"
    awk -F, 'NR == 1 { print $0 ",field"; next } { f = $1; sub(/-.*/, "", f); print $0 "," f }' "$work/reversed.csv" > "$work/fields_r.csv"
    grouped=("${econ[@]}" --as-of 2023-01-01 --group field --group-file "$work/gf.csv" --forecast-file "$work/gfc.csv")
    "$batch" "${grouped[@]}" --group-economics-file "$work/ge.csv" --group-cashflow-file "$work/gcf.csv" \
      --cashflow-file "$work/gwcf.csv" "$work/fields.csv" > "$work/ge_rows.csv" || fail "group economics: status $?"
    # The group's monthly stream: each month the sum of its wells' months;
    # its NCF and discounted NCF summed are the group's ncf and pv10.
    awk -F, 'FNR == 1 { for (i = 1; i <= NF; i++) c[FILENAME, $i] = i; next }
      function f(name) { return $(c[FILENAME, name]) }
      function off(a, b) { d = a - b; if (d < 0) d = -d; return d > 1e-9 * (b < 0 ? -b : b) + 1e-6 }
      FILENAME ~ /gwcf/ { g = f("well"); sub(/-.*/, "", g); oil[g "," f("month")] += f("gross_oil"); ncfw[g "," f("month")] += f("ncf"); next }
      FILENAME ~ /gcf/ { k = $1 "," f("month"); months++
        if (off(f("gross_oil"), oil[k]) || off(f("ncf"), ncfw[k]) || f("oil_price") != "") { print "month " k; bad = 1 }
        delete oil[k]; ncf[$1] += f("ncf"); pv[$1] = f("cum_discounted_ncf"); next }
      { if (off(f("ncf"), ncf[$1]) || off(f("pv10"), pv[$1])) { print "group " $1; bad = 1 } }
      END { for (k in oil) if (oil[k] != 0) { print "no group month " k; bad = 1 }; exit bad || months < 100 }' \
      "$work/gwcf.csv" "$work/gcf.csv" "$work/ge.csv" || fail "a group's monthly cash flow is not its wells' summed"
    "$batch" "${grouped[@]}" --group-economics-file "$work/ge_r.csv" "$work/fields_r.csv" > /dev/null ||
      fail "group economics, reversed: status $?"
    cmp "$work/ge.csv" "$work/ge_r.csv" || fail "group economics: the wells in reverse order differ"
    [ "$(wc -l < "$work/ge.csv")" = 21 ] || fail "$(wc -l < "$work/ge.csv") lines of group economics"
    awk -F, 'FNR == 1 { for (i = 1; i <= NF; i++) c[FILENAME, $i] = i; next }
      function f(name) { return $(c[FILENAME, name]) }
      NR == FNR { if (f("phase") == "oil") { g = $1; sub(/-.*/, "", g); pv[g] += f("pv10"); ncf[g] += f("ncf"); n[g]++ } next }
      { d = f("pv10") - pv[$1]; if (d < 0) d = -d; e = f("ncf") - ncf[$1]; if (e < 0) e = -e
        if (f("wells") != n[$1] || d > 1e-9 * (pv[$1] < 0 ? -pv[$1] : pv[$1]) || e > 1e-9 * (ncf[$1] < 0 ? -ncf[$1] : ncf[$1])) {
          print $1 ": pv10 " f("pv10") " against " pv[$1] ", " f("wells") " wells"; bad = 1 }
        if (f("econ_as_of") != "2023-01-01") bad = 1 }
      END { exit bad }' "$work/ge_rows.csv" "$work/ge.csv" || fail "a group's PV is not its wells'"

    # One run of the example, its forecast file and cash flow side by side.
    sed 's/^TP1-02,/TP-02,/' "$work/terms.csv" > "$work/terms1.csv"
    econ=("${phases[@]}" --limit 5 --economics "$work/terms1.csv" --oil-price 70 --gas-price 3 --discount 10 --discount 15)
    "$batch" "${econ[@]}" --forecast-file "$work/fc.csv" --cashflow-file "$work/cf.csv" examples/three_phase.csv \
      > "$work/e.csv" || fail "example: status $?"
    # The cash flow's month starting on D holds the forecast file's volume
    # of the step that ends a month after D (its rows are on the first of
    # each month, from where production ends; the first of two rows of one
    # date, the second the forecast's end within that day).
    awk -F, 'function next_month(d,   y, m) { y = substr(d, 1, 4) + 0; m = substr(d, 6, 2) + 1; if (m == 13) { m = 1; y++ }
               return sprintf("%04d-%02d-01", y, m) }
      FNR == 1 { next }
      NR == FNR { if (!(($1 "," $8 "," $3) in v)) v[$1 "," $8 "," $3] = $6; next }
      { split("oil gas water", name, " ")
        for (p = 1; p <= 3; p++) {
          key = $1 "," name[p] "," next_month($4); x = $(4 + p)
          if (!(key in v)) { if (x != 0) missing++; continue }
          d = x - v[key]; if (d < 0) d = -d
          if (d > 1e-9 * v[key]) { print "month " $1 " " $4 " " name[p] ": " x " against " v[key]; bad = 1 }
          checked++
        } }
      END { if (bad || checked < 300 || missing > 15) { print checked " checked, " missing " missing"; exit 1 } }' \
      "$work/fc.csv" "$work/cf.csv" || fail "the cash flow's volumes are not the forecast's months"
    # Each month: NCF = revenue - severance - ad valorem - opex - capex -
    # abandonment, to rounding; the well's columns are its months' sums.
    awk -F, 'FNR == 1 { for (i = 1; i <= NF; i++) c[FILENAME, $i] = i; next }
      function f(name) { return $(c[FILENAME, name]) }
      function near(a, b, scale) { d = a - b; if (d < 0) d = -d; return d <= 1e-9 * scale }
      NR == FNR { ncf = f("oil_revenue") + f("gas_revenue") - f("oil_severance") - f("gas_severance") - f("ad_valorem") - f("opex") - f("capex") - f("abandonment")
        if (!near(ncf, f("ncf"), f("oil_revenue") + f("gas_revenue") + f("capex") + f("abandonment") + 1)) { print "NCF of " $1 " month " f("month"); bad = 1 }
        sum[$1, "ncf"] += f("ncf"); sum[$1, "revenue"] += f("oil_revenue") + f("gas_revenue"); sum[$1, "opex"] += f("opex")
        last[$1] = f("cum_discounted_ncf"); months[$1]++; next }
      f("phase") == "oil" { n++
        if (months[$1] != f("econ_life_months")) { print $1 ": " months[$1] " months, life " f("econ_life_months"); bad = 1 }
        split("ncf revenue opex", col, " ")
        for (k = 1; k <= 3; k++) { name = col[k]
          if (!near(sum[$1, name], f(name), f("revenue") + f("capex") + 1)) { print $1 " " name ": " sum[$1, name] " against " f(name); bad = 1 } }
        if (!near(last[$1], f("pv10"), f("revenue") + f("capex") + 1)) { print $1 " pv10 " f("pv10") " against " last[$1]; bad = 1 } }
      END { if (bad || n != 5) { print n " wells"; exit 1 } }' "$work/cf.csv" "$work/e.csv" ||
      fail "the cash flow does not add up to the columns"
    # The discount factors: from an as-of date on the first of a month, month
    # m ends at m months and its middle is at m - 1/2.
    for convention in "end-month effective" "mid-month effective" "end-month nominal-monthly" "end-month continuous"; do
      read -r timing compounding <<< "$convention"
      "$batch" "${econ[@]}" --discount-timing "$timing" --discount-compounding "$compounding" \
        --cashflow-file "$work/df.csv" examples/three_phase.csv > /dev/null || fail "$convention: status $?"
      awk -F, -v timing="$timing" -v compounding="$compounding" 'NR == 1 { next }
        { t = timing == "mid-month" ? $3 - 0.5 : $3
          if (compounding == "effective") df = 1.1 ^ (-t / 12)
          else if (compounding == "nominal-monthly") df = (1 + 0.1 / 12) ^ (-t)
          else df = exp(-0.1 * t / 12)
          d = $23 - df; if (d < 0) d = -d
          if (d > 1e-12) { print "month " $3 ": " $23 " against " df; exit 1 } n++ }
        END { if (n < 100) exit 1 }' "$work/df.csv" || fail "$convention: discount factors"
    done
    # Ad valorem: 2 % of revenue after severance, or of revenue.
    for base in after-severance revenue; do
      printf '%s\n' 'well,severance_oil_pct,severance_gas_pct,ad_valorem_pct,ad_valorem_base' "*,4.6,7.5,2,$base" > "$work/av.csv"
      "$batch" "${phases[@]}" --limit 5 --economics "$work/av.csv" --oil-price 70 --gas-price 3 \
        --cashflow-file "$work/avcf.csv" examples/three_phase.csv > /dev/null || fail "ad valorem $base: status $?"
      awk -F, -v base="$base" 'NR == 1 { next }
        { revenue = $12 + $13; b = base == "revenue" ? revenue : revenue - ($14 + $15)
          d = $16 - 0.02 * b; if (d < 0) d = -d
          if (d > 1e-12 * revenue) { print "month " $3 ": " $16 " against " 0.02 * b; exit 1 } }' "$work/avcf.csv" ||
        fail "ad valorem on $base"
    done
    # Half the working and net revenue interests: every money column halved
    # to the bit, the life, rate of return and payout the same.
    for half in 1 0.5; do
      printf '%s\n' 'well,wi,nri,opex_fixed,opex_oil,capex,abandonment' "*,$half,$half,3000,2,800000,15000" > "$work/half.csv"
      "$batch" "${phases[@]}" --limit 5 --economics "$work/half.csv" --oil-price 70 --gas-price 3 \
        examples/three_phase.csv > "$work/half$half.csv" || fail "interests $half: status $?"
    done
    awk -F, 'FNR == 1 { for (i = 1; i <= NF; i++) c[$i] = i; next }
      function f(name) { return $(c[name]) }
      NR == FNR { for (k in c) whole[FNR, k] = $(c[k]); next }
      f("phase") == "oil" { n++
        split("econ_limit_date econ_life_months irr payout_months discounted_payout_months profitability_index", same, " ")
        for (k in same) if (f(same[k]) != whole[FNR, same[k]]) { print FNR ": " same[k] " " f(same[k]) " against " whole[FNR, same[k]]; bad = 1 }
        split("revenue severance opex capex abandonment ncf pv10 econ_net_oil econ_net_gas", halved, " ")
        for (k in halved) if (2 * f(halved[k]) != whole[FNR, halved[k]] + 0) { print FNR ": " halved[k] " " f(halved[k]) " against " whole[FNR, halved[k]]; bad = 1 } }
      END { if (bad || n != 5) exit 1 }' "$work/half1.csv" "$work/half0.5.csv" || fail "half the interests"
    # The payout of a new well: the first month whose cumulative NCF is not
    # negative, at the fraction where the line through the cumulatives
    # crosses zero (from an as-of date on the first of a month, month m
    # spans m - 1 to m).
    printf '%s\n' 'well,capex' '*,1500000' > "$work/new.csv"
    "$batch" "${phases[@]}" --limit 5 --economics "$work/new.csv" --oil-price 70 --gas-price 3 \
      --cashflow-file "$work/po.csv" examples/three_phase.csv > "$work/po_rows.csv" || fail "payout: status $?"
    expected=$(awk -F, 'NR == 1 { next } $1 == "TP-02" && !done { cum = $22; ncf = $21
        if (cum >= 0) { before = cum - ncf; printf "%.9g\n", ($3 - 1) + (before < 0 ? -before / ncf : 0); done = 1 } }' "$work/po.csv")
    actual=$(awk -F, 'NR == 1 { for (i = 1; i <= NF; i++) c[$i] = i; next } $1 == "TP-02" && $(c["phase"]) == "oil" { printf "%.9g\n", $(c["payout_months"]) }' "$work/po_rows.csv")
    [ -n "$expected" ] && [ "$expected" = "$actual" ] || fail "payout $actual, expected $expected"
    # A well that never pays its costs: no life, no reserves, and its reason.
    printf '%s\n' 'well,opex_fixed' '*,1000000' > "$work/never.csv"
    "$batch" "${phases[@]}" --limit 5 --economics "$work/never.csv" --oil-price 70 --gas-price 3 \
      examples/three_phase.csv > "$work/never_rows.csv" || fail "never economic: status $?"
    awk -F, 'NR == 1 { for (i = 1; i <= NF; i++) c[$i] = i; next }
      { if ($(c["econ_life_months"]) != 0 || $(c["econ_limit_date"]) != $(c["econ_as_of"]) || index($(c["reason"]), "not economic") == 0) exit 1
        if ($(c["phase"]) == "oil" && $(c["econ_gross_oil"]) != 0) exit 1; n++ }
      END { if (n != 15) exit 1 }' "$work/never_rows.csv" || fail "a well never economic"
    # A monthly price deck, its last price carried on; the average of
    # twelve first-of-month prices.
    printf '%s\n' 'date,oil,gas' 2022-10-01,80,4 2022-11-01,75,3.5 2022-12-01,-2,2 2023-01-01,60,3 > "$work/deck.csv"
    "$batch" "${phases[@]}" --limit 5 --prices "$work/deck.csv" --cashflow-file "$work/dk.csv" \
      examples/three_phase.csv > /dev/null || fail "deck: status $?"
    [ "$(awk -F, '$1 == "TP-05" && $3 <= 5 { printf "%s %s;", $10, $11 }' "$work/dk.csv")" = "80 4;75 3.5;-2 2;60 3;60 3;" ] ||
      fail "deck prices: $(awk -F, '$1 == "TP-05" && $3 <= 5 { printf "%s %s;", $10, $11 }' "$work/dk.csv")"
    { echo date,oil,gas; for m in 01 02 03 04 05 06 07 08 09 10 11 12; do echo "2022-$m-01,$((60 + 10#$m)),3"; done; } > "$work/sec.csv"
    "$batch" "${phases[@]}" --limit 5 --sec-prices "$work/sec.csv" --cashflow-file "$work/seccf.csv" \
      examples/three_phase.csv > /dev/null || fail "average prices: status $?"
    [ "$(awk -F, 'NR > 1 { print $10 }' "$work/seccf.csv" | sort -u)" = 66.5 ] || fail "average prices"

    # Faults of the inputs: the message names the file and line.
    while IFS='|' read -r contents message; do
      printf "$contents" > "$work/bad.csv"
      "$batch" "${phases[@]}" --limit 5 --oil-price 70 --gas-price 3 --economics "$work/bad.csv" \
        examples/three_phase.csv > "$work/out" 2> "$work/err"
      [ $? = 1 ] || fail "$message: status"
      [ ! -s "$work/out" ] || fail "$message: output written"
      grep -qF "declfit-batch: $work/bad.csv:$message" "$work/err" || fail "$message: $(cat "$work/err")"
    done <<'TERMS'
well,wi,colour\n*,1,red\n|1: unknown column "colour"
well,wi,wi\n|1: the column "wi" appears twice
well,wi\nTP-01,1\nNOPE,1\n|3: well "NOPE" of the economics file is not in the input
well,wi\nTP-01,1.2\n|2: well "TP-01": wi needs a number from 0 to 1, not "1.2"
well,nri\n*,-0.1\n|2: the defaults row: nri needs a number from 0 to 1, not "-0.1"
well,wi\nTP-01,1\nTP-01,0.5\n|3: well "TP-01" is given twice (first at
well,opex_fixed\nTP-01,-5\n|2: well "TP-01": an operating cost must be finite and not negative
well,capex,capex_date\nTP-01,100,2024-13-01\n|2: well "TP-01": capex_date needs a date, not "2024-13-01"
TERMS
    while IFS='|' read -r contents message; do
      printf "$contents" > "$work/bad.csv"
      "$batch" "${phases[@]}" --limit 5 --prices "$work/bad.csv" examples/three_phase.csv > "$work/out" 2> "$work/err"
      [ $? = 1 ] || fail "$message: status"
      grep -qF "declfit-batch: $work/bad.csv:$message" "$work/err" || fail "$message: $(cat "$work/err")"
    done <<'PRICES'
date,oil,gas\n2022-01-01,80,4\n2022-03-01,80,4\n|3: the month 2022-02 has no price
date,oil,gas\n2022-01-01,80,\n|2: no gas price
date,oil,gas\n2022-01-15,80,4\n|2: a price's date must be the first day of a month
date,oil,gas,oil\n|1: the column "oil" appears twice
date,oil\n2022-01-01,80\n| no column gas: the gas of the run has no price
PRICES
    # A deck that starts after a well's as-of date prices nothing: its
    # rows say so.
    printf '%s\n' 'date,oil,gas' 2030-01-01,80,4 > "$work/late.csv"
    "$batch" "${phases[@]}" --limit 5 --prices "$work/late.csv" examples/three_phase.csv > "$work/late_rows.csv" ||
      fail "late deck: status $?"
    grep -q "economics: the prices of $work/late.csv start after the as-of date" "$work/late_rows.csv" ||
      fail "late deck: no reason"
    ;;
  *)
    echo "unknown check $check"
    exit 2
    ;;
esac
exit 0
