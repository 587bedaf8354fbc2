#!/bin/sh
# batch-fit.sh MODEL WELL_DIR OUT_DIR
#
# Fits MODEL to every *.txt file in WELL_DIR, in parallel, one declfit per
# file; keeps each report in OUT_DIR, and prints one CSV line per well:
# file, model, q0, a, b, standard error, exit status (0 converged, 1 unusable
# file or model, 3 failed fit, 244 = 500 mod 256 too many bad lines). The
# coefficients of a well whose status is not 0 are left empty.
set -eu
model=$1
wells=$2
out=$3
mkdir -p "$out"
set -- "$wells"/*.txt
[ -e "$1" ] || { echo "batch-fit.sh: no *.txt file in $wells" >&2; exit 1; }

# 1. Fit every well, as many at a time as there are processors, each on one
#    thread; the report goes to OUT_DIR/NAME.out and the exit status to
#    OUT_DIR/NAME.status.
printf '%s\0' "$@" |
  DECLFIT_THREADS=1 xargs -0 -P "$(nproc)" -n 1 sh -c '
    name=$(basename "$3" .txt)
    declfit "$1" "$3" > "$2/$name.out"
    echo $? > "$2/$name.status"' sh "$model" "$out"

# 2. One CSV line per well, in the order of the file names.
echo "file,model,q0,a,b,standard_error,status"
for well in "$@"; do
  name=$(basename "$well" .txt)
  awk -v file="$name.txt" -v model="$model" -v status="$(cat "$out/$name.status")" '
    /^q0 = / { q0 = $3 }
    /^a = / { a = $3 }
    /^b = / { b = $3 }
    /^Standard Error = / { se = $4 }
    END { print file "," model "," q0 "," a "," b "," se "," status }' "$out/$name.out"
done
