#!/usr/bin/env bash
# plot_dir_test.sh DECLFIT_BATCH SOURCE_DIR
#
# declfit-batch --plot-dir: the SVG of the example well holds the points,
# the fitted curve, the dashed forecast and the limit line, the coefficients
# and EUR in its title; --model all gives one file per model; hostile well
# identifiers give safe file names that run nothing, and their titles are
# escaped. Without gnuplot the run stops before any fit (status 1); a
# gnuplot that fails gives a note per well and leaves no file. Without a
# forecast the plot shows the fit alone; dated wells get dates on the time
# axis and their points before the peak in a series of their own. A folder
# name is only ever a name (nothing runs, no ~ is expanded); one well named
# many times gives one plot, the same for -j 1 and -j 4; a run that fails
# leaves no plot, or says which remain. The parts that need a real gnuplot
# skip (77) without it.
set -u
batch=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
source_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL [$case_name]: $*"; failed=1; }
cd "$source_dir" || exit 2

case_name="no gnuplot"
mkdir "$work/empty-path"
PATH=$work/empty-path "$batch" examples/hyperbolic.txt --limit 5 --quiet --plot-dir "$work/none" \
  > "$work/out" 2> "$work/err"
status=$?
[ "$status" -eq 1 ] || fail "status $status"
grep -qx "declfit-batch: --plot-dir needs gnuplot: cannot run gnuplot (Debian package gnuplot-nox): No such file or directory" \
  "$work/err" || fail "standard error: $(cat "$work/err")"
[ -s "$work/out" ] && fail "results were written"
[ -e "$work/none" ] && fail "the folder for plots was left"

case_name="failing gnuplot"
mkdir "$work/bin"
printf '#!/bin/sh\n[ "$1" = --version ] && exit 0\necho "line 1: boom" >&2\nexit 1\n' > "$work/bin/gnuplot"
chmod +x "$work/bin/gnuplot"
PATH=$work/bin:$PATH "$batch" examples/hyperbolic.txt --model hyp --limit 5 --quiet --plot-dir "$work/failing" \
  > "$work/out" 2> "$work/err"
status=$?
[ "$status" -eq 0 ] || fail "status $status"
grep -qx "declfit-batch: plot of examples/hyperbolic.txt (hyperbolic): gnuplot failed: line 1: boom" "$work/err" ||
  fail "standard error: $(cat "$work/err")"
[ -z "$(ls -A "$work/failing")" ] || fail "files left: $(ls -A "$work/failing")"

command -v gnuplot > /dev/null || { echo "gnuplot is not installed (Debian package gnuplot-nox)"; exit $((failed ? 1 : 77)); }

case_name="example well"
"$batch" examples/hyperbolic.txt --limit 5 --quiet --plot-dir "$work/plots/nested" > /dev/null 2> "$work/err" ||
  fail "status $?: $(cat "$work/err")"
svg=$work/plots/nested/examples%2Fhyperbolic.txt.svg
if [ ! -s "$svg" ]; then
  fail "no $svg: $(ls -R "$work/plots")"
else
  # The series drawn, up to the key's second drawing: group N's points
  # (gnuplot's point symbols) and path segments.
  series() {
    awk -v n="$1" '
      /<g id="gnuplot_plot_/ { seen[$0]++; current = (seen[$0] == 1 && index($0, "gnuplot_plot_" n "\"")) }
      current && /xlink:href=.#gpPt/ { points++ }
      current { segments += gsub(/ L[0-9]/, "") }
      END { print points + 0, segments + 0 }' "$svg"
  }
  read -r points _ <<< "$(series 1)"
  [ "$points" -ge 120 ] || fail "data points: $points symbols, not the 120 points"
  read -r _ segments <<< "$(series 2)"
  [ "$segments" -ge 100 ] || fail "fitted curve: $segments segments"
  read -r _ segments <<< "$(series 3)"
  [ "$segments" -ge 100 ] || fail "forecast: $segments segments"
  for title in "fitted points" "fitted curve" forecast "limit 5 per day"; do
    grep -q "<title>$title</title>" "$svg" || fail "no series '$title'"
  done
  grep -q "stroke-dasharray" <(awk '/gnuplot_plot_3"/ { f = 1 } f && /<path/ { print; exit }' "$svg") ||
    fail "the forecast is not dashed"
  grep -q '<text>examples/hyperbolic.txt: hyperbolic decline, q0 = 1173.67 per day, a = 0.853407 years, b = 0.571542</text>' "$svg" ||
    fail "title without the coefficients"
  grep -q "<text>EUR = 789784 (the rate's unit x days: bbl for bbl/day) at t = 32.3127 years</text>" "$svg" ||
    fail "title without the EUR"
  grep -q "<title>points not fitted</title>" "$svg" && fail "points not fitted, in a well fitted from its first point"
  grep -q "time t from the first fitted point (years)" "$svg" || fail "no time axis without dates"
fi

case_name="the fit alone"
"$batch" examples/hyperbolic.txt --model hyp --quiet --plot-dir "$work/fit" > "$work/out" 2> "$work/err" ||
  fail "status $?: $(cat "$work/err")"
svg=$work/fit/examples%2Fhyperbolic.txt.svg
grep -q "<title>fitted curve</title>" "$svg" || fail "no fitted curve"
grep -q "<title>forecast</title>" "$svg" && fail "a forecast without --limit or --horizon"
grep -q "<text>the fit alone: no forecast without --limit or --horizon</text>" "$svg" || fail "the title"
[ "$(head -n 1 "$work/out" | tr ',' '\n' | grep -c '^eur$')" = 0 ] || fail "forecast columns"

case_name="dates and the points not fitted"
"$batch" --well well --date date --volume oil_bbl --on-days days_on examples/production.csv --limit 5 --quiet \
  --plot-dir "$work/dated" > /dev/null 2> "$work/err"
[ $? = 3 ] || fail "status: $(cat "$work/err")"
svg=$work/dated/NS-01.svg
# NS-01 rises for two months before its peak (2010-07): two points not
# fitted, drawn as their own series, and a time axis of dates.
unfitted=$(awk '/<g id="gnuplot_plot_/ { if (f) exit; f = index($0, "<title>points not fitted</title>") }
  f && /xlink:href=.#gpPt/ { n++ } END { print n + 0 }' "$svg")
[ "$unfitted" = 2 ] || fail "points not fitted: $unfitted symbols"
grep -q '<title>points not fitted</title>' "$svg" || fail "no series of points not fitted"
grep -Eq '>20(1[0-9]|2[0-9])-[01][0-9]</tspan>' "$svg" || fail "no dates on the time axis"
grep -q '>date</tspan>' "$svg" || fail "the time axis is not labelled with dates"

case_name="points excluded by overrides"
# The points an override leaves out are drawn in a series of their own:
# NS-01's before its start_date (18 with a rate), NS-02's after its
# end_date (7), NS-05's two excluded months; NS-03 has none.
"$batch" --well well --date date --volume oil_bbl --on-days days_on examples/production.csv --limit 5 --quiet \
  --overrides examples/overrides.csv --plot-dir "$work/excluded" > /dev/null 2> "$work/err"
for row in "NS-01 18" "NS-02 7" "NS-03 0" "NS-05 2"; do
  read -r well expected <<< "$row"
  excluded=$(awk '/<g id="gnuplot_plot_/ { if (f) exit; f = index($0, "<title>points excluded by overrides</title>") }
    f && /xlink:href=.#gpPt/ { n++ } END { print n + 0 }' "$work/excluded/$well.svg")
  [ "$excluded" = "$expected" ] || fail "$well: $excluded points excluded by overrides, expected $expected"
done

# A forecast past the year 9999 has no dates to show: the time axis.
"$batch" --well well --date date --volume oil_bbl --on-days days_on examples/production.csv --model har \
  --horizon 1e12 --max-life none --quiet --plot-dir "$work/far" > /dev/null 2> "$work/err"
grep -q '>time t from the first fitted point (years)</tspan>' "$work/far/NS-01.svg" ||
  fail "a forecast of 1e12 years on a date axis"

case_name="the plot folder is only a name"
# A folder name that gnuplot's `set output` would take for a pipe, and one
# that it would expand from the home folder: each is a plain folder.
mkdir "$work/names" "$work/home" && cd "$work/names" || exit 2
for dir in "|touch $work/marker1;cat>/dev/null;" "~/p" "<touch $work/marker2" "'; system('touch $work/marker3'); '"; do
  HOME=$work/home "$batch" "$source_dir/examples/hyperbolic.txt" --limit 5 --quiet --plot-dir "$dir" \
    > /dev/null 2> "$work/err" || fail "$dir: status $?: $(cat "$work/err")"
  [ "$(find "./$dir" -name '*.svg' | wc -l)" = 1 ] || fail "$dir: no plot in the folder: $(find "$work/names")"
done
for marker in "$work"/marker*; do [ -e "$marker" ] && fail "a command ran: $marker"; done
[ -z "$(ls -A "$work/home")" ] || fail "~ was expanded: $(ls -A "$work/home")"
cd "$source_dir" || exit 2

case_name="one well twice"
# The same file named many times: every plot of one name is drawn into a
# file of its own and put in place in the order of the wells.
for j in 1 4; do
  "$batch" -j "$j" $(printf 'examples/hyperbolic.txt %.0s' $(seq 12)) --limit 5 --quiet --plot-dir "$work/twice$j" \
    > /dev/null 2> "$work/err"
  [ $? = 0 ] || fail "-j $j: status $?"
  [ "$(grep -cv 'replaces the plot of an earlier well of the same identifier$' "$work/err")" = 0 ] ||
    fail "-j $j: $(grep -v 'replaces the plot' "$work/err" | head -n 3)"
  [ "$(grep -c 'replaces the plot' "$work/err")" = 11 ] || fail "-j $j: $(grep -c 'replaces the plot' "$work/err") notes"
  [ "$(ls -A "$work/twice$j")" = "examples%2Fhyperbolic.txt.svg" ] || fail "-j $j: files $(ls -A "$work/twice$j")"
done
cmp "$work/twice1/examples%2Fhyperbolic.txt.svg" "$work/twice4/examples%2Fhyperbolic.txt.svg" ||
  fail "-j 1 and -j 4 draw other plots"

case_name="a failed run leaves no plot"
"$batch" examples/hyperbolic.txt "$work/missing.txt" --limit 5 --quiet --plot-dir "$work/failed1" \
  > "$work/out" 2> "$work/err"
[ $? = 1 ] || fail "a missing second file: status $?"
[ -e "$work/failed1" ] && fail "a missing second file: the folder made for the plots is left: $(ls -A "$work/failed1")"
mkdir "$work/kept"
"$batch" examples/hyperbolic.txt "$work/missing.txt" --limit 5 --quiet --plot-dir "$work/kept/a/b" \
  > "$work/out" 2> "$work/err"
[ "$(cd "$work/kept" && find . | tr '\n' ' ')" = ". " ] || fail "folders made are left: $(cd "$work/kept" && find .)"
if [ -w /dev/full ]; then
  "$batch" examples/hyperbolic.txt --limit 5 --quiet --plot-dir "$work/failed2" > /dev/full 2> "$work/err"
  [ $? = 1 ] || fail "a full disk: status $?"
  [ -e "$work/failed2" ] && fail "a full disk: the folder made for the plots is left: $(ls -A "$work/failed2")"
fi
# Streamed with --grouped, the wells before the error keep their plots, and
# the run says so.
{ cat examples/production.csv; echo 'NS-07,2031-13-01,"1,000",30'; } > "$work/late.csv"
"$batch" --grouped --well well --date date --volume oil_bbl --on-days days_on "$work/late.csv" --limit 5 \
  --quiet --plot-dir "$work/failed3" > /dev/null 2> "$work/err"
[ $? = 1 ] || fail "--grouped, late bad input: status $?"
grep -qx "declfit-batch: the 5 plots of the wells before the error are in $work/failed3" "$work/err" ||
  fail "--grouped, late bad input: $(cat "$work/err")"

case_name="--model all"
"$batch" examples/harmonic.txt --model all --horizon 20 --quiet --plot-dir "$work/all" > /dev/null ||
  fail "status $?"
[ "$(cd "$work/all" && ls | tr '\n' ' ')" = "examples%2Fharmonic.txt-exponential.svg examples%2Fharmonic.txt-harmonic.svg examples%2Fharmonic.txt-hyperbolic.svg " ] ||
  fail "files: $(ls "$work/all")"
grep -q "<title>limit" "$work/all/examples%2Fharmonic.txt-harmonic.svg" && fail "a limit line without --limit"

case_name="hostile identifiers"
# Each identifier: a quoted table field (quotes doubled) and the file name
# it must get.
mkdir "$work/hostile" && cd "$work/hostile" || exit 2
while IFS='|' read -r id name; do
  for i in 0 1 2 3 4 5 6 7; do
    printf '"%s",%s,%s\n' "${id//\"/\"\"}" "$i" "$((1000 >> i))"
  done
done > rows.csv <<'IDS'
../up|%2E.%2Fup.svg
$(touch pwned1)|%24%28touch%20pwned1%29.svg
`touch pwned2`|%60touch%20pwned2%60.svg
'; system("touch pwned3") #|%27%3B%20system%28%22touch%20pwned3%22%29%20%23.svg
.hidden|%2Ehidden.svg
-rf|%2Drf.svg
%2Drf|%252Drf.svg
<b>&amp;|%3Cb%3E%26amp%3B.svg
IDS
{ echo 'well,t,q'; cat rows.csv; } > wells.csv
"$batch" --well well --time t --rate q wells.csv --limit 10 --quiet --plot-dir plots > /dev/null 2> err ||
  fail "status $?: $(cat err)"
expected=$(cut -d'|' -f2 <<'IDS' | sort
x|%2E.%2Fup.svg
x|%24%28touch%20pwned1%29.svg
x|%60touch%20pwned2%60.svg
x|%27%3B%20system%28%22touch%20pwned3%22%29%20%23.svg
x|%2Ehidden.svg
x|%2Drf.svg
x|%252Drf.svg
x|%3Cb%3E%26amp%3B.svg
IDS
)
[ "$(ls plots | sort)" = "$expected" ] || fail "file names: $(ls plots)"
[ "$(ls -A "$work/hostile" | sort | tr '\n' ' ')" = "err plots rows.csv wells.csv " ] ||
  fail "files outside the plot folder: $(ls -A "$work/hostile")"
[ -e "$work/up.svg" ] && fail "a plot escaped the folder"
grep -q '<text>&lt;b>&amp;amp;: exponential decline' "plots/%3Cb%3E%26amp%3B.svg" ||
  fail "the title is not escaped: $(grep '<text>&lt;b' plots/*.svg)"
grep -q "<text>'; system(\"touch pwned3\") #: exponential decline" "plots/%27%3B%20system%28%22touch%20pwned3%22%29%20%23.svg" ||
  fail "the title is not the identifier as it is"

case_name="titles are XML text"
# gnuplot escapes & and < in a title but leaves > as it is: "]]>", which XML
# text cannot hold, is broken by an invisible word joiner, so that every
# plot is well-formed XML and its title still reads as the identifier.
mkdir "$work/xml" && cd "$work/xml" || exit 2
{
  echo 'well,t,q'
  for id in '"A&B ]]> ""q"""' '"]]]]>>"' '"<![CDATA[x]]>"'; do
    for i in 0 1 2 3 4 5 6 7; do printf '%s,%s,%s\n' "$id" "$i" "$((1000 >> i))"; done
  done
} > wells.csv
"$batch" --well well --time t --rate q wells.csv --limit 10 --quiet --plot-dir plots > /dev/null 2> err ||
  fail "status $?: $(cat err)"
[ "$(ls plots | wc -l)" = 3 ] || fail "plots: $(ls plots)"
python3 - plots/*.svg <<'PY' || fail "a plot is not well-formed XML, or its title is not the identifier"
import sys
import xml.etree.ElementTree as ET
ids = {'A&B ]]> "q"', "]]]]>>", "<![CDATA[x]]>"}
seen = set()
for path in sys.argv[1:]:
    texts = [t for t in ET.parse(path).getroot().itertext() if ": exponential decline" in t]
    assert len(texts) == 1, (path, texts)
    seen.add(texts[0].split(": exponential decline")[0].replace("\u2060", ""))
assert seen == ids, seen
PY
cd "$source_dir" || exit 2
exit $failed
