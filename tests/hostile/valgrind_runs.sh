#!/usr/bin/env bash
# The program under valgrind's memcheck, one path per call: no invalid access,
# no use of undefined values, no leak.
#
#   valgrind_runs.sh CASE DECLFIT HOSTILE_TEST WORK_DIR SANITIZED
#
# DECLFIT must be linked dynamically: memcheck finds allocations through the
# dynamic loader.
# Only valgrind's verdict is checked here; what each path prints is checked by
# the other tests. The fatal unknown-model exit may leave t and q to the end of
# the process: they stay reachable from main, which valgrind does not count as
# a leak. The verdict has its own status (99), since the program's own
# failures end with 1. Exit status 77 means skipped.
set -u
case_name=$1
declfit=$2
hostile_test=$3
work=$4/valgrind-$case_name
sanitized=$5

command -v valgrind > /dev/null || { echo "valgrind is missing"; exit 77; }
[ "$sanitized" = 1 ] && { echo "skipped in a sanitized build"; exit 77; }
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 2

printf '%s\n' '1 1000' '2 800' '3 650' '4 530' '5 430' > points.txt
printf '%s\n' '1 1000' 'x' '2 800' '3 650;' '4 530' > warnings.txt
printf '%s\n' '1e999 1e999' '2 1e999' '3 -1e999' > infinite.txt
printf 'x\n%.0s' $(seq 501) > bad.txt
: > empty.txt
mkdir data

stdout=/dev/null
case "$case_name" in
  report)        command=("$declfit" 1 points.txt) ;;
  hyperbolic)    command=("$declfit" 2 points.txt) ;;
  harmonic)      command=("$declfit" 3 points.txt) ;;
  failed-fit)    command=("$declfit" 1 infinite.txt) ;;
  no-points)     command=("$declfit" 1 empty.txt) ;;
  warnings)      command=("$declfit" 1 warnings.txt) ;;
  unknown-model) command=("$declfit" 0 points.txt) ;;
  bail-out)      command=("$declfit" 1 bad.txt) ;;
  usage)         command=("$declfit") ;;
  not-found)     command=("$declfit" 1 missing.txt) ;;
  read-error)    command=("$declfit" 1 data) ;;
  write-error)   command=("$declfit" 1 points.txt); stdout=/dev/full ;;
  # Memory that runs out cannot be had under valgrind; the reader's path for
  # it is taken in-process, through a lowered capacity limit.
  no-memory)     command=("$hostile_test" --gtest_filter='ReaderLimits.*') ;;
  *) echo "unknown case $case_name"; exit 2 ;;
esac

valgrind --leak-check=full --error-exitcode=99 --log-file=valgrind.log \
  "${command[@]}" > "$stdout" 2> err
status=$?
if [ "$status" = 99 ] || ! grep -q 'ERROR SUMMARY: 0 errors' valgrind.log; then
  echo "valgrind found errors (status $status):"
  cat valgrind.log
  exit 1
fi
echo "status $status; $(grep -E 'ERROR SUMMARY|in use at exit' valgrind.log | sed 's/^==[0-9]*== //' | tr '\n' ' ')"
rm -rf "$work"
exit 0
