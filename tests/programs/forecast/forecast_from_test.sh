#!/usr/bin/env bash
# forecast_from_test.sh DECLFIT_BATCH DECLFIT_FORECAST SOURCE_DIR
#
# The round trip: declfit-batch fits the example wells once (every model);
# declfit-forecast --from its CSV then forecasts every ok row under several
# limits. Its limit times and EURs are declfit-batch's t_limit and curve_eur
# (the curve's volume from t = 0 to its limit) to the byte, under the same
# limit and no maximum life: every row, those whose rate at the last
# production date is already at or below the limit too; with declfit-batch's
# maximum life, every row whose reason does not say the life ended it; each
# row is what declfit-forecast prints for that curve given by its
# coefficients and time unit; rows that are not ok are passed over; the EUR
# falls as the limit rises; and the rows' time unit wins over --time-unit.
set -u
batch=$1
forecast=$2
source_dir=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

"$batch" "$source_dir"/examples/*.txt --model all --limit 5 --max-life none --quiet -o "$work/fits.csv" ||
  fail "declfit-batch: status $?"
"$batch" "$source_dir"/examples/*.txt --model all --limit 5 --quiet -o "$work/fits-life.csv" ||
  fail "declfit-batch with its maximum life: status $?"
# A row that is not ok is passed over.
awk -F, -v OFS=, '{ print } NR == 2 { $1 = "not-fitted"; $3 = "failed"; print }' \
  "$work/fits.csv" > "$work/with-failed.csv"

# column FILE NAME...: the named columns of a CSV file without quoted fields,
# comma-separated, header line included.
column() {
  awk -F, -v names="${*:2}" '
    NR == 1 { n = split(names, want, " "); for (i = 1; i <= NF; i++) index_of[$i] = i }
    { line = ""; for (k = 1; k <= n; k++) line = line (k > 1 ? "," : "") $(index_of[want[k]]); print line }' "$1"
}

# 1. The limit times and EURs of declfit-batch, to the byte.
"$forecast" --from "$work/with-failed.csv" --limit 5 --summary > "$work/summary.csv" ||
  fail "--from: status $?"
# Every row, a curve already below the limit at its last production date
# among them.
grep -q "at or below the limit" "$work/fits.csv" || fail "no row below the limit at its last production date"
column "$work/fits.csv" well model t_limit curve_eur | sed 1s/curve_eur/eur/ > "$work/batch-eur.csv"
diff <(grep -v not-fitted "$work/batch-eur.csv") <(column "$work/summary.csv" well model t_limit eur) ||
  fail "the limit times and EURs differ from declfit-batch's (< batch, > forecast)"
# With the maximum life: the rows it does not end.
grep -v "maximum life" "$work/fits-life.csv" | column /dev/stdin well model t_limit curve_eur |
  sed 1s/curve_eur/eur/ > "$work/life-eur.csv"
[ "$(wc -l < "$work/life-eur.csv")" -ge 6 ] || fail "too few rows to compare"
diff "$work/life-eur.csv" <(column "$work/summary.csv" well model t_limit eur | grep -F -f <(cut -d, -f1,2 "$work/life-eur.csv")) ||
  fail "with the maximum life, the limit times and EURs differ from declfit-batch's (< batch, > forecast)"
grep -q not-fitted "$work/summary.csv" && fail "a row that is not ok was forecast"
[ "$(wc -l < "$work/summary.csv")" -eq 10 ] || fail "not one summary row per fitted curve"

# 2. Each row as declfit-forecast prints its curve from the coefficients,
#    the table and the summary under another limit.
for mode in "--limit 10 --summary" "--horizon 2 --step 0.25" "--limit 50 --dmin 0.1 --summary"; do
  read -r -a options <<< "$mode"
  "$forecast" --from "$work/fits.csv" "${options[@]}" > "$work/from.csv" || fail "--from $mode: status $?"
  {
    head -n 1 "$work/from.csv"
    while IFS=, read -r well model q0 a b unit; do
      bflag=()
      [ "$model" = hyperbolic ] && bflag=(--b "$b")
      "$forecast" --model "$model" --q0 "$q0" --a "$a" "${bflag[@]}" --time-unit "$unit" "${options[@]}" |
        tail -n +2 | sed "s|^|$well,$([[ $mode == *--summary* ]] || echo "$model,")|"
    done < <(column "$work/fits.csv" well model q0 a b time_unit | tail -n +2)
  } > "$work/single.csv"
  diff "$work/single.csv" "$work/from.csv" > /dev/null ||
    fail "--from $mode differs from the curves given one at a time: $(diff "$work/single.csv" "$work/from.csv" | head -5)"
done

# 3. Several limits: the EUR of every row falls as the limit rises.
for limit in 2 10 50; do
  "$forecast" --from "$work/fits.csv" --limit "$limit" --summary | column /dev/stdin eur | tail -n +2 > "$work/eur-$limit"
done
paste -d' ' "$work/eur-2" "$work/eur-10" "$work/eur-50" |
  awk '!($1 > $2 && $2 > $3) { bad = 1 } END { exit bad }' || fail "the EUR does not fall as the limit rises"

# 4. The rows' time unit (years) wins over --time-unit.
"$forecast" --from "$work/fits.csv" --limit 10 --summary --time-unit days > "$work/days.csv"
"$forecast" --from "$work/fits.csv" --limit 10 --summary > "$work/years.csv"
cmp -s "$work/days.csv" "$work/years.csv" || fail "--time-unit changed a --from forecast"
exit $failed
