#!/usr/bin/env bash
# Runs a golden command-line case and compares it with its expected files.
#
#   run_case.sh DECLFIT CASE_DIR [ROW]     compare (ROW of a case with rows;
#                                          every row when none is named)
#   run_case.sh DECLFIT CASE_DIR --update  rewrite the expected files
#
# A case folder holds:
#   args    the arguments of its one run, one per line (an empty line is an
#           empty argument);
#   or rows several runs that share the folder's data and expected files, one
#           line each: the row's name, then its arguments, all separated by
#           single spaces (so no argument of a row is empty or holds a space);
#   stdout  the expected standard output, byte for byte, with the value of the
#           "Elapsed time = " line replaced by <elapsed>
#   status  the expected exit status as the shell sees it (500 arrives as 244)
#   and the case's data files. The program runs in the case folder, so data
#   files are named relative to it. Standard error must stay empty.
set -u
declfit=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
case_dir=$2
mode=${3:-}

cd "$case_dir" || exit 2
actual_out=$(mktemp)
actual_err=$(mktemp)
first_out=$(mktemp)
trap 'rm -f "$actual_out" "$actual_err" "$first_out"' EXIT

# The runs: the lines of rows (only the named one, if any), or the one run of
# args under the folder's name.
if [ -f rows ]; then
  if [ -n "$mode" ] && [ "$mode" != --update ]; then
    mapfile -t runs < <(awk -v row="$mode" '$1 == row' rows)
    [ ${#runs[@]} -eq 1 ] || { echo "$case_dir/rows has no row named '$mode'"; exit 2; }
  else
    mapfile -t runs < rows
  fi
else
  runs=("$(basename "$case_dir")")
fi

failed=0
first_status=
for run in "${runs[@]}"; do
  if [ -f rows ]; then
    read -r -a args <<< "$run"
    name=${args[0]}
    args=("${args[@]:1}")
  else
    name=$run
    mapfile -t args < args
  fi

  "$declfit" "${args[@]}" > "$actual_out" 2> "$actual_err"
  status=$?
  sed -i 's/^Elapsed time = .*$/Elapsed time = <elapsed>/' "$actual_out"

  if [ "$mode" = --update ]; then
    # Rows share their expected files: they must agree with each other.
    if [ -z "$first_status" ]; then
      cp "$actual_out" "$first_out"
      first_status=$status
    elif ! cmp -s "$first_out" "$actual_out" || [ "$status" != "$first_status" ]; then
      echo "$case_dir: row '$name' no longer gives the output of the first row; give it a case of its own"
      exit 1
    fi
    continue
  fi

  if ! cmp -s stdout "$actual_out"; then
    echo "[$name] standard output differs from $case_dir/stdout:"
    diff stdout "$actual_out" | head -n 40
    failed=1
  fi
  expected_status=$(cat status)
  if [ "$status" != "$expected_status" ]; then
    echo "[$name] exit status $status, expected $expected_status"
    failed=1
  fi
  if [ -s "$actual_err" ]; then
    echo "[$name] standard error is not empty:"
    head -c 2000 "$actual_err"
    failed=1
  fi
done

if [ "$mode" = --update ]; then
  cp "$first_out" stdout
  echo "$first_status" > status
fi
exit $failed
