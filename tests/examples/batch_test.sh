#!/usr/bin/env bash
# batch_test.sh DECLFIT SOURCE_DIR
#
# Runs the batch recipe examples/batch-fit.sh, with the built declfit on the
# PATH, on a folder of the three example wells, a well whose fit fails and a
# file with too many improper lines. The CSV must hold the header and one
# line per well, with the coefficients and the status that declfit gives for
# that well on its own. The guide doc/declfit.md quotes the recipe as it is.
set -u
declfit=$1
source_dir=$(cd "$2" && pwd)
recipe=$source_dir/examples/batch-fit.sh

PATH=$(cd "$(dirname "$declfit")" && pwd):$PATH
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

mkdir "$work/wells"
cp "$source_dir"/examples/{exponential,hyperbolic,harmonic}.txt "$work/wells/"
# Rates above 2^27: the derivative step no longer moves q0, the fit fails.
printf '0 200000000\n1 160000000\n2 128000000\n3 102400000\n' > "$work/wells/too large.txt"
for i in $(seq 501); do echo "bad line $i"; done > "$work/wells/broken.txt"

model=2
(cd "$work" && "$recipe" "$model" wells reports > fits.csv 2> err)
status=$?
[ "$status" -eq 0 ] || { echo "the recipe ended with $status: $(cat "$work/err")"; failed=1; }
[ -s "$work/err" ] && { echo "standard error is not empty: $(cat "$work/err")"; failed=1; }

# The expected CSV, from declfit run on each well alone.
{
  echo "file,model,q0,a,b,standard_error,status"
  for well in "$work"/wells/*.txt; do
    report=$("$declfit" "$model" "$well")
    well_status=$?
    value() { sed -n "s/^$1 = //p" <<< "$report"; }
    echo "$(basename "$well"),$model,$(value q0),$(value a),$(value b),$(value 'Standard Error'),$well_status"
  done
} > "$work/expected.csv"

if ! diff <(LC_ALL=C sort "$work/expected.csv") <(LC_ALL=C sort "$work/fits.csv"); then
  echo "the CSV differs from declfit's own results (< expected, > recipe)"
  failed=1
fi
# The statuses themselves, so that the comparison cannot pass on a declfit
# that fails everywhere.
for row in "exponential.txt,0" "hyperbolic.txt,0" "harmonic.txt,0" "too large.txt,3" "broken.txt,244"; do
  grep -q "^${row%,*},.*,${row##*,}\$" "$work/fits.csv" || { echo "no line for ${row%,*} with status ${row##*,}"; failed=1; }
done
[ "$(head -n 1 "$work/fits.csv")" = "file,model,q0,a,b,standard_error,status" ] \
  || { echo "the CSV does not begin with its header"; failed=1; }

# The guide's "Batch use" section quotes the recipe verbatim: its first
# code block after the heading is the script.
guide_block=$(awk '/^## Batch use/ { section = 1; next }
                   section && /^```/ { if (inside) exit; inside = 1; next }
                   inside { print }' "$source_dir/doc/declfit.md")
if [ "$guide_block" != "$(cat "$recipe")" ]; then
  echo "the Batch use section of doc/declfit.md does not quote examples/batch-fit.sh as it is:"
  diff <(echo "$guide_block") "$recipe" | head -n 20
  failed=1
fi
exit $failed
