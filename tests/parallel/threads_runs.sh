#!/usr/bin/env bash
# The program with DECLFIT_THREADS, one case per call:
#
#   threads_runs.sh CASE DECLFIT SOURCE_DIR WORK_DIR SANITIZED MATH_PATH
#
#   golden          every golden command-line case, with DECLFIT_THREADS 1, 2,
#                   3 and 7, against its expected files
#   large           files of 10^5 points, every model (an unknown one too),
#                   fits that converge and fail with codes 1 and 2: the same
#                   bytes and status for 1, 2, 3 and 7 threads, and for values
#                   that count as unset
#   static-threads  the threads that the program really starts, counted with
#                   strace: DECLFIT_THREADS - 1, the processors of its
#                   affinity mask less one when unset, none for a small file,
#                   for one thread, for the harmonic curve or for an unknown
#                   model
#   no-threads      an address-space limit that leaves no room for the
#                   threads' stacks: the program falls back to one thread and
#                   prints the same bytes
#
# The "Elapsed time" line is the only one that may differ between runs.
# Exit status 77 means skipped.
set -u
case_name=$1
declfit=$2
src=$3
work=$4/$case_name
sanitized=$5
math_path=$6  # the probe of the C library's path that picks the golden files

rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 2

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# run NAME SETTING ARGS...: the program's standard output, its "Elapsed time"
# value replaced, in NAME.out, and its exit status in NAME.status; SETTING is
# DECLFIT_THREADS's value, or "unset". Standard error must stay empty.
run() {
  local name=$1 setting=$2
  shift 2
  if [ "$setting" = unset ]; then
    env -u DECLFIT_THREADS "$declfit" "$@" > "$name.out" 2> "$name.err"
  else
    DECLFIT_THREADS=$setting "$declfit" "$@" > "$name.out" 2> "$name.err"
  fi
  echo $? > "$name.status"
  sed -i 's/^Elapsed time = .*$/Elapsed time = <elapsed>/' "$name.out"
  [ -s "$name.err" ] && { fail "$* (DECLFIT_THREADS $setting) wrote to standard error:"; head -c 500 "$name.err"; }
}

# same NAME REFERENCE: NAME's output and status are REFERENCE's.
same() {
  cmp -s "$2.out" "$1.out" || { fail "$1: output differs from $2's:"; diff "$2.out" "$1.out" | head -n 10; }
  cmp -s "$2.status" "$1.status" || fail "$1: status $(cat "$1.status"), $2's $(cat "$2.status")"
}

# repeat FILE TIMES: FILE's lines TIMES over.
repeat() {
  awk -v times="$2" '{ line[NR] = $0 } END { for (i = 0; i < times; ++i) for (j = 1; j <= NR; ++j) print line[j] }' "$1"
}

# Files of more than 10^5 points: the example wells 834 times over (models
# 1, 2 and 3 on them converge or fail with code 1), and the Bennett5 data
# of the golden case fit-fails-iteration-limit 650 times over (model 1 ends
# with code 2 after 100 iterations, model 3 converges).
large_files() {
  local name
  for name in exponential hyperbolic harmonic; do
    repeat "$src/examples/$name.txt" 834 > "$name.txt"
  done
  repeat "$src/tests/programs/declfit/cases/fit-fails-iteration-limit/bennett5.txt" 650 > bennett5.txt
}

# Threads started by one run of the program (successful clone calls), or
# empty when strace fails.
threads_started() {
  local setting=$1
  shift
  local -a env_args=(env)
  if [ "$setting" = unset ]; then env_args+=(-u DECLFIT_THREADS); else env_args+=("DECLFIT_THREADS=$setting"); fi
  # --seccomp-bpf stops the program at its clone calls only, not at every
  # futex call of its threads.
  "${env_args[@]}" strace --seccomp-bpf -f -qq -e trace=clone,clone3 -o trace.txt "$@" \
    > /dev/null 2>&1 || true
  grep -cE '^[0-9]+ +clone3?\(.*\) = [0-9]+$' trace.txt
}

case "$case_name" in
  golden)
    for threads in 1 2 3 7; do
      for case_dir in "$src"/tests/programs/declfit/cases/*/; do
        DECLFIT_THREADS=$threads bash "$src/tests/programs/declfit/run_case.sh" "$declfit" "$math_path" "$case_dir" \
          > result.txt \
          || { fail "DECLFIT_THREADS=$threads, case $case_dir:"; head -n 20 result.txt; }
      done
    done
    ;;

  large)
    large_files
    for file in exponential hyperbolic harmonic bennett5; do
      models=(1 2 3)
      [ "$file" = bennett5 ] && models=(1 3)
      for model in "${models[@]}"; do
        run "$file-$model-1" 1 "$model" "$file.txt"
        for threads in 2 3 7; do
          run "$file-$model-$threads" "$threads" "$model" "$file.txt"
          same "$file-$model-$threads" "$file-$model-1"
        done
      done
    done
    # The ends that the runs must have reached, each at least once.
    grep -lq '^Standard Error = ' ./*-1.out || fail "no fit converged"
    grep -lq 'Return code is 1$' ./*-1.out || fail "no fit failed with code 1"
    grep -lq 'Return code is 2$' ./*-1.out || fail "no fit failed with code 2"

    # An unknown model: the listing, then the fatal line once, status 1.
    for model in 4 0; do
      run "unknown-$model-1" 1 "$model" hyperbolic.txt
      for threads in 2 3 7; do
        run "unknown-$model-$threads" "$threads" "$model" hyperbolic.txt
        same "unknown-$model-$threads" "unknown-$model-1"
      done
      [ "$(grep -c 'Fatal error' "unknown-$model-7.out")" = 1 ] || fail "model $model: the fatal line not once"
      [ "$(tail -n 1 "unknown-$model-7.out")" = 'Fatal error...unknown model!' ] \
        || fail "model $model: the fatal line is not the last"
      [ "$(cat "unknown-$model-7.status")" = 1 ] || fail "model $model: status $(cat "unknown-$model-7.status")"
    done

    # Values that count as unset, and one too large.
    for setting in unset "" 0 00 -2 +2 " 2" "2 " 2x abc 1.5 99999999999999999999; do
      run setting "$setting" 2 hyperbolic.txt
      same setting hyperbolic-2-1
    done
    ;;

  static-threads)
    [ "$sanitized" = 1 ] && { echo "skipped in a sanitized build"; exit 77; }
    command -v strace > /dev/null || { echo "strace is missing"; exit 77; }
    large_files
    check_threads() {
      local expected=$1 what=$2
      shift 2
      local actual
      actual=$(threads_started "$@")
      [ "$actual" = "$expected" ] || fail "$what: $actual threads started, expected $expected"
    }
    check_threads 6 "DECLFIT_THREADS=7" 7 "$declfit" 2 hyperbolic.txt
    check_threads 2 "DECLFIT_THREADS=3, exponential" 3 "$declfit" 1 exponential.txt
    check_threads 0 "DECLFIT_THREADS=1" 1 "$declfit" 2 hyperbolic.txt
    check_threads 0 "a file of 120 points" 7 "$declfit" 2 "$src/examples/hyperbolic.txt"
    check_threads 0 "an unknown model" 7 "$declfit" 4 hyperbolic.txt
    check_threads 0 "the harmonic curve" 7 "$declfit" 3 harmonic.txt
    if command -v taskset > /dev/null; then
      check_threads 0 "unset, one processor" unset taskset -c 0 "$declfit" 2 hyperbolic.txt
      if [ "$(nproc)" -ge 2 ]; then
        check_threads 1 "unset, two processors" unset taskset -c 0,1 "$declfit" 2 hyperbolic.txt
      fi
    fi
    ;;

  no-threads)
    # ASan reserves terabytes of address space for its shadow memory.
    [ "$sanitized" = 1 ] && { echo "skipped in a sanitized build"; exit 77; }
    command -v prlimit > /dev/null || { echo "prlimit is missing"; exit 77; }
    large_files
    # The program and its 10^5 points need far less than 32 MiB; six thread
    # stacks of 8 MiB do not fit beside them.
    limited=(prlimit --as=$((32 * 1024 * 1024)) --stack=$((8 * 1024 * 1024)))
    for model in 1 2; do
      run "limited-$model-1" 1 "$model" hyperbolic.txt
      DECLFIT_THREADS=7 "${limited[@]}" "$declfit" "$model" hyperbolic.txt > "limited-$model-7.out" 2> err
      echo $? > "limited-$model-7.status"
      sed -i 's/^Elapsed time = .*$/Elapsed time = <elapsed>/' "limited-$model-7.out"
      [ -s err ] && { fail "model $model under the limit wrote to standard error:"; head -c 500 err; }
      same "limited-$model-7" "limited-$model-1"
    done
    if command -v strace > /dev/null; then
      started=$(threads_started 7 "${limited[@]}" "$declfit" 2 hyperbolic.txt)
      [ -n "$started" ] && [ "$started" -lt 6 ] || fail "under the limit $started threads started: nothing failed"
    fi
    ;;

  *)
    echo "unknown case $case_name"
    exit 2
    ;;
esac

if [ "$failures" != 0 ]; then
  echo "$case_name: $failures failure(s); files in $work"
  exit 1
fi
rm -rf "$work"
exit 0
