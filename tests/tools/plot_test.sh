#!/usr/bin/env bash
# plot_test.sh DECLFIT DECLFIT_PLOT SOURCE_DIR
#
# Runs the plot script with the built declfit on the PATH: the three example
# wells give an SVG with the points and the fitted curve and declfit's
# coefficients in the title, and a PNG; a failed fit gives the points alone,
# the reason on standard error and declfit's status; a file without points
# gives no picture and declfit's status; wrong usage gives 2; hostile
# folder and file names run nothing. Skips (77) without gnuplot.
set -u
declfit=$1
plot=$2
source_dir=$3
command -v gnuplot > /dev/null || { echo "gnuplot is not installed (Debian package gnuplot-nox)"; exit 77; }

PATH=$(cd "$(dirname "$declfit")" && pwd):$PATH
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL [$case_name]: $*"; failed=1; }

# run MODEL FILE OUT: runs the plot script; sets status, leaves stderr in
# $work/err.
run() {
  rm -f "$3"
  "$plot" "$@" 2> "$work/err"
  status=$?
}

# Drawn fits: both series, and the title holds what declfit printed.
for row in "1 exponential" "2 hyperbolic" "3 harmonic"; do
  read -r model name <<< "$row"
  case_name="$name fit"
  data=$source_dir/examples/$name.txt
  svg=$work/$name.svg
  run "$model" "$data" "$svg"
  [ "$status" -eq 0 ] || fail "status $status: $(cat "$work/err")"
  [ -s "$work/err" ] && fail "standard error is not empty: $(cat "$work/err")"
  [ -s "$svg" ] || { fail "no picture"; continue; }
  grep -q '<g id="gnuplot_plot_1"' "$svg" || fail "no data series"
  grep -q '<g id="gnuplot_plot_2"' "$svg" || fail "no fitted curve"
  grep -q "$name decline fitted to $name.txt" "$svg" || fail "the title does not name the model and the file"
  # A logarithmic rate axis is labelled by decades; every example spans
  # 10 to 1000, which a linear axis would label in steps of 100 or more.
  for decade in 10 100 1000; do
    grep -q ">$decade</tspan>" "$svg" || fail "no rate axis label $decade: the axis is not logarithmic"
  done
  while read -r line; do
    grep -qF "$line" "$svg" || fail "the title lacks '$line'"
  done < <("$declfit" "$model" "$data" | grep -E '^(q0|a|b|Standard Error) = ' |
           sed 's/^Standard Error/standard error/')
done

case_name="png"
run 2 "$source_dir/examples/hyperbolic.txt" "$work/hyperbolic.png"
[ "$status" -eq 0 ] || fail "status $status: $(cat "$work/err")"
[ "$(head -c 8 "$work/hyperbolic.png" 2> /dev/null | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] \
  || fail "not a PNG file"

# Failed fits: the points alone, the reason on standard error, declfit's
# status.
for row in "rates above 2^27|1|$source_dir/tests/tools/too-large-rates.txt|3|An error occurred in NonlinearRegression().  Return code is 1" \
           "unknown model|7|$source_dir/examples/harmonic.txt|1|Fatal error...unknown model!"; do
  IFS='|' read -r case_name model data expected_status reason <<< "$row"
  svg=$work/failed.svg
  run "$model" "$data" "$svg"
  [ "$status" -eq "$expected_status" ] || fail "status $status, expected $expected_status"
  grep -qF "no fit to draw: $reason" "$work/err" || fail "standard error lacks the reason: $(cat "$work/err")"
  [ -s "$svg" ] || { fail "no picture"; continue; }
  grep -q '<g id="gnuplot_plot_1"' "$svg" || fail "no data series"
  grep -q '<g id="gnuplot_plot_2"' "$svg" && fail "a curve is drawn"
  grep -qF "$reason" "$svg" || fail "the title does not say why"
done

# No points: no picture, the reason on standard error, declfit's status.
: > "$work/empty.txt"
yes "bad line" | head -n 501 > "$work/bail-out.txt"
for row in "file not found|$work/no-such-file.txt|1|not found" \
           "empty file|$work/empty.txt|3|Return code is 1" \
           "501 improper lines|$work/bail-out.txt|244|Warning: improper line 10"; do
  IFS='|' read -r case_name data expected_status reason <<< "$row"
  run 2 "$data" "$work/none.svg"
  [ "$status" -eq "$expected_status" ] || fail "status $status, expected $expected_status"
  grep -qF "no points to draw:" "$work/err" && grep -qF "$reason" "$work/err" \
    || fail "standard error lacks the reason: $(cat "$work/err")"
  [ -e "$work/none.svg" ] && fail "a picture was written"
done

# Names are only names: no folder or file name reaches gnuplot's command
# language or is read as an option. A temporary folder whose name quotes
# itself out of a gnuplot string, and pictures named like an option or a
# pipe, give a picture and run nothing.
case_name="hostile names"
hostile_tmp="$work/t'; system('touch $work/marker1'); '"
mkdir -p "$hostile_tmp" "$work/names"
for out in "-x.svg" "|touch marker2;.svg" "'; system('touch marker3') #.svg"; do
  (cd "$work/names" && TMPDIR=$hostile_tmp "$plot" 2 "$source_dir/examples/hyperbolic.txt" "./$out") 2> "$work/err"
  status=$?
  [ "$status" -eq 0 ] || fail "$out: status $status: $(cat "$work/err")"
  [ -s "$work/names/$out" ] || fail "$out: no picture"
done
(cd "$work/names" && TMPDIR=$hostile_tmp "$plot" 2 "$source_dir/examples/hyperbolic.txt" -y.svg) 2> "$work/err" ||
  fail "-y.svg: status $?: $(cat "$work/err")"
[ -s "$work/names/-y.svg" ] || fail "-y.svg: no picture"
for marker in "$work"/marker* "$work"/names/marker*; do [ -e "$marker" ] && fail "a command ran: $marker"; done

# The file name is in the title: the SVG stays well-formed XML whatever it
# holds (gnuplot leaves '>' as it is, so "]]>" would end it), and the name
# reads as given, but for an invisible break in "]]>"; a control character
# becomes '?'.
case_name="title as XML"
for name in 'A&B ]]> "q" <x>.txt' $'tab\there]]]>.txt'; do
  cp "$source_dir/examples/hyperbolic.txt" "$work/$name"
  run 2 "$work/$name" "$work/title.svg"
  [ "$status" -eq 0 ] || fail "$name: status $status: $(cat "$work/err")"
  python3 - "$work/title.svg" "$name" <<'PY' || fail "$name: not well-formed, or the title differs"
import sys
import xml.etree.ElementTree as ET
texts = "".join(ET.parse(sys.argv[1]).getroot().itertext())
want = sys.argv[2].replace("\t", "?")
assert "hyperbolic decline fitted to " + want.replace("]]>", "]]\u2060>") in texts, texts
PY
done

# Wrong usage: status 2, no picture.
for row in "no arguments|" "two arguments|2 x.txt" "unknown picture format|2 $source_dir/examples/harmonic.txt $work/none.pdf"; do
  IFS='|' read -r case_name args <<< "$row"
  # shellcheck disable=SC2086  # the arguments are split on purpose
  "$plot" $args 2> "$work/err"
  status=$?
  [ "$status" -eq 2 ] || fail "status $status, expected 2"
  [ -s "$work/err" ] || fail "no message on standard error"
  [ -e "$work/none.pdf" ] && fail "a picture was written"
done

exit $failed
