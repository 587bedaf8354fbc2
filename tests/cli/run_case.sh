#!/usr/bin/env bash
# Runs one golden command-line case and compares it with its expected files.
#
#   run_case.sh DECLFIT CASE_DIR          compare
#   run_case.sh DECLFIT CASE_DIR --update rewrite the expected files
#
# A case folder holds:
#   args    the arguments, one per line (an empty line is an empty argument);
#           the program runs in the case folder, so data files are named
#           relative to it
#   stdout  the expected standard output, byte for byte, with the value of the
#           "Elapsed time = " line replaced by <elapsed>
#   status  the expected exit status as the shell sees it (500 arrives as 244)
#   and the case's data files.
# Standard error must stay empty.
set -u
declfit=$1
case_dir=$2
mode=${3:-}

cd "$case_dir" || exit 2
mapfile -t args < args
actual_out=$(mktemp)
actual_err=$(mktemp)
trap 'rm -f "$actual_out" "$actual_err"' EXIT

"$declfit" "${args[@]}" > "$actual_out" 2> "$actual_err"
status=$?
sed -i 's/^Elapsed time = .*$/Elapsed time = <elapsed>/' "$actual_out"

if [ "$mode" = --update ]; then
  cp "$actual_out" stdout
  echo "$status" > status
  exit 0
fi

failed=0
if ! cmp -s stdout "$actual_out"; then
  echo "standard output differs from $case_dir/stdout:"
  diff stdout "$actual_out" | head -n 40
  failed=1
fi
expected_status=$(cat status)
if [ "$status" != "$expected_status" ]; then
  echo "exit status $status, expected $expected_status"
  failed=1
fi
if [ -s "$actual_err" ]; then
  echo "standard error is not empty:"
  head -c 2000 "$actual_err"
  failed=1
fi
exit $failed
