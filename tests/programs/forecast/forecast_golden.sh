#!/usr/bin/env bash
# forecast_golden.sh DECLFIT_FORECAST MATH_PATH [--update]
#
# The golden outputs of declfit-forecast: for each golden/NAME.args (the
# arguments, one per line) the program prints golden/NAME.csv byte for byte,
# with status 0 and nothing on standard error. Where the C library's plain
# exp and pow give other last digits, golden/NAME.plain.csv holds the plain
# path's bytes, compared when MATH_PATH (the probe tests/programs/declfit/math_path) says
# "plain". --update rewrites the files of the path this machine takes, so
# that a change shows up as a diff.
#
# The reference rows (q0 = 1000 per month, a = 8 months, limit 5 per month)
# are checked against independent values besides: t_limit, EUR and Np(37) of
# the exponential, hyperbolic (b = 0.5) and harmonic curves, to 1e-14.
set -u
forecast=$1
math_path=$("$2")
mode=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

for args_file in "$here"/golden/*.args; do
  name=$(basename "$args_file" .args)
  mapfile -t args < "$args_file"
  "$forecast" "${args[@]}" > "$work/out" 2> "$work/err"
  status=$?
  golden=$here/golden/$name.csv
  [ "$math_path" = plain ] && [ -f "$here/golden/$name.plain.csv" ] && golden=$here/golden/$name.plain.csv
  if [ "$mode" = --update ]; then
    cp "$work/out" "$golden"
  elif ! cmp -s "$work/out" "$golden"; then
    echo "FAIL [$name]: the output differs from $(basename "$golden") (< expected, > actual):"
    diff "$golden" "$work/out" | head -20
    failed=1
  fi
  [ "$status" -eq 0 ] || { echo "FAIL [$name]: status $status"; failed=1; }
  [ -s "$work/err" ] && { echo "FAIL [$name]: standard error: $(cat "$work/err")"; failed=1; }
done

# reference NAME COLUMN VALUE: the summary golden/NAME.csv holds VALUE in
# COLUMN to a relative 1e-14 (the closed forms are a few ulps off the exact
# value at most).
reference() {
  awk -F, -v name="$1" -v column="$2" -v want="$3" '
    NR == 1 { for (i = 1; i <= NF; i++) if ($i == column) c = i; next }
    NR == 2 {
      got = $c + 0; d = got - want; if (d < 0) d = -d
      if (c == 0 || $c == "" || d > 1e-14 * want) {
        printf "FAIL [%s]: %s is %s, not %s\n", name, column, $c, want; exit 1
      }
    }' "$here/golden/$1.csv" || failed=1
}
reference summary-exponential t_limit 42.38653893238429
reference summary-exponential eur 7960
reference summary-exponential-37 np_horizon 7921.570759713425
reference summary-hyperbolic t_limit 210.27416997969522
reference summary-hyperbolic eur 14868.629150101524
reference summary-hyperbolic-37 np_horizon 11169.811320754718
reference summary-harmonic t_limit 1592
reference summary-harmonic eur 42386.53893238429
reference summary-harmonic-37 np_horizon 13817.767584723872
# The switch of q0 = 1000, a = 8, b = 0.5 to dmin = 0.05: t* = (1/dmin - a)/b,
# q* = q0 (a dmin)^(1/b).
reference summary-modified t_switch 24
reference summary-modified q_switch 160
# Np* + q* / dmin = q0 a (1 - (a dmin)^((1-b)/b)) / (1 - b) + q* / dmin.
reference summary-modified eur 12800
exit $failed
