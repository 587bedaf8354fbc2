#!/usr/bin/env bash
# plot_dir_test.sh DECLFIT_BATCH SOURCE_DIR
#
# declfit-batch --plot-dir: the SVG of the example well holds the points,
# the fitted curve, the dashed forecast and the limit line, the coefficients
# and EUR in its title; --model all gives one file per model; hostile well
# identifiers give safe file names that run nothing, and their titles are
# escaped. Without gnuplot the run stops before any fit (status 1); a
# gnuplot that fails gives a note per well and leaves no file. The parts
# that need a real gnuplot skip (77) without it.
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
  for title in "data points" "fitted curve" forecast "limit 5 per day"; do
    grep -q "<title>$title</title>" "$svg" || fail "no series '$title'"
  done
  grep -q "stroke-dasharray" <(awk '/gnuplot_plot_3"/ { f = 1 } f && /<path/ { print; exit }' "$svg") ||
    fail "the forecast is not dashed"
  grep -q '<text>examples/hyperbolic.txt: hyperbolic decline, q0 = 1173.67 per day, a = 0.853407 years, b = 0.571542</text>' "$svg" ||
    fail "title without the coefficients"
  grep -q '<text>EUR = 789784 (rate x days) at t = 32.3127 years</text>' "$svg" || fail "title without the EUR"
fi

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
exit $failed
