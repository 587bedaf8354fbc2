#!/usr/bin/env bash
# Runs a golden command-line case and compares it with its expected files.
#
#   run_case.sh DECLFIT MATH_PATH CASE_DIR [ROW]     compare (ROW of a case
#                                                    with rows; every row when
#                                                    none is named)
#   run_case.sh DECLFIT MATH_PATH CASE_DIR --update  rewrite the expected files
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
#   stdout.plain, status.plain
#           where the C library's plain exp and pow give other bytes than its
#           FMA path (tests/programs/declfit/math_path.cpp): what the plain path gives
#   and the case's data files. The program runs in the case folder, so data
#   files are named relative to it. Standard error must stay empty.
#
# MATH_PATH is the probe that tells the two paths apart: the comparison takes
# the .plain files when it says "plain". The update runs every row twice, as
# the environment has it (which must be the FMA path) for stdout and status,
# and with the FMA path masked for the .plain files, which it writes only
# where they differ and removes elsewhere.
set -u
absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
declfit=$(absolute "$1")
math_path=$(absolute "$2")
case_dir=$3
mode=${4:-}
plain_tunables=glibc.cpu.hwcaps=-AVX2,-FMA,-AVX

cd "$case_dir" || exit 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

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

# run_all [ENV...]: runs every run with the environment assignments ENV and
# compares it with the expected files of the path the probe names under that
# environment; with --update, writes the first run's output to
# $work/stdout and $work/status instead and checks that all runs agree.
# Sets `path`; returns 1 when a run fails.
run_all() {
  path=$(env "$@" "$math_path") || { echo "$case_dir: the math path probe failed"; return 1; }
  local suffix=
  [ "$path" = plain ] && suffix=.plain
  local failed=0 first=1 run name args status
  for run in "${runs[@]}"; do
    if [ -f rows ]; then
      read -r -a args <<< "$run"
      name=${args[0]}
      args=("${args[@]:1}")
    else
      name=$run
      mapfile -t args < args
    fi
    env "$@" "$declfit" "${args[@]}" > "$work/out" 2> "$work/err"
    status=$?
    sed -i 's/^Elapsed time = .*$/Elapsed time = <elapsed>/' "$work/out"
    if [ -s "$work/err" ]; then
      echo "[$name, $path path] standard error is not empty:"
      head -c 2000 "$work/err"
      failed=1
    fi

    if [ "$mode" = --update ]; then
      # Rows share their expected files: they must agree with each other.
      if [ $first = 1 ]; then
        cp "$work/out" "$work/stdout"
        echo "$status" > "$work/status"
      elif ! cmp -s "$work/stdout" "$work/out" || [ "$status" != "$(cat "$work/status")" ]; then
        echo "$case_dir: row '$name' gives other output than the first row on the $path path;" \
             "give it a case of its own"
        return 1
      fi
      first=0
      continue
    fi

    local expected_out=stdout expected_status=status
    [ -f "stdout$suffix" ] && expected_out=stdout$suffix
    [ -f "status$suffix" ] && expected_status=status$suffix
    if ! cmp -s "$expected_out" "$work/out"; then
      echo "[$name, $path path] standard output differs from $case_dir/$expected_out:"
      diff "$expected_out" "$work/out" | head -n 40
      failed=1
    fi
    if [ "$status" != "$(cat "$expected_status")" ]; then
      echo "[$name, $path path] exit status $status, expected $(cat "$expected_status")"
      failed=1
    fi
  done
  return $failed
}

if [ "$mode" != --update ]; then
  run_all
  exit $?
fi

# The FMA path's files, then the plain path's beside them where they differ.
run_all || exit 1
if [ "$path" = fma ]; then
  cp "$work/stdout" stdout
  cp "$work/status" status
else
  echo "$case_dir: this environment takes the plain path: stdout and status are left as they are"
fi
run_all "GLIBC_TUNABLES=$plain_tunables" || exit 1
[ "$path" = plain ] || { echo "$case_dir: GLIBC_TUNABLES=$plain_tunables left the FMA path"; exit 1; }
for file in stdout status; do
  if cmp -s "$work/$file" "$file"; then
    rm -f "$file.plain"
  else
    cp "$work/$file" "$file.plain"
  fi
done
