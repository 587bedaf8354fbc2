#!/usr/bin/env bash
# The program on hostile files and failing outputs, one case per call:
#
#   hostile_runs.sh CASE DECLFIT HOSTILE_TOOL WORK_DIR SANITIZED
#
# Files are made at run time in WORK_DIR/CASE (big ones are sparse or removed
# afterwards). Standard output is compared byte for byte, the status as the
# shell sees it (500 arrives as 244), and standard error must stay empty except
# for the write-error line. Exit status 77 means skipped.
set -u
case_name=$1
declfit=$2
tool=$3
work=$4/$case_name
sanitized=$5

rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 2

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# run ARGS...: the program's standard output in $work/out, standard error in
# $work/err, exit status in $status.
run() {
  "$declfit" "$@" > "$work/out" 2> "$work/err"
  status=$?
}

expect_status() {
  [ "$status" = "$1" ] || fail "exit status $status, expected $1"
}

expect_no_stderr() {
  if [ -s err ]; then
    fail "standard error is not empty:"
    head -c 1000 err
  fi
}

# expect_stdout FILE: standard output is FILE's bytes.
expect_stdout() {
  if ! cmp -s "$1" out; then
    fail "standard output differs from the expected (< expected, > actual):"
    diff "$1" out | head -n 20
  fi
}

# bail_out_text NAME FIRST...: the whole output of a run that bails out, with
# the first ten improper record numbers.
bail_out_text() {
  printf 'Input file: %s\n' "$1"
  printf 'Maximum number of warnings reached (500).  Bailing out...\n'
  printf 'First ten warnings printed below:\n'
  shift
  printf 'Warning: improper line %d\n' "$@"
}

# check_fit_stage MODEL NPTS FILE: FILE holds what followed the listing, and
# $status the exit status. What the fit does with the points is not this
# test's business; the stage must end in one of its three forms: the full
# report (status 0), the failed-fit line (status 3), or, for a model other
# than 1, 2 and 3 with at least one point, the fatal line (status 1).
check_fit_stage() {
  local model=$1 npts=$2 file=$3
  local e4='-?([0-9]\.[0-9]{4}E[+-][0-9]{3}|INF|NAN)'
  local e15='-?([0-9]\.[0-9]{15}E[+-][0-9]{3}|INF|NAN)'
  local -a patterns
  case "$status" in
    0) patterns=("Elapsed time = $e4" "q0 = $e15" "a = $e15" "b = $e15" "Standard Error = $e15") ;;
    3) patterns=('An error occurred in NonlinearRegression\(\)\.  Return code is [12]') ;;
    1)
      if [[ "$model" =~ ^[123]$ ]] || [ "$npts" = 0 ]; then
        fail "exit status 1 from the fit stage with model $model and $npts points"
        return
      fi
      patterns=('Fatal error\.\.\.unknown model!')
      ;;
    *)
      fail "exit status $status from the fit stage"
      return
      ;;
  esac
  local -a lines
  mapfile -t lines < "$file"
  if [ "${#lines[@]}" != "${#patterns[@]}" ] || [ -n "$(tail -c 1 "$file")" ]; then
    fail "the fit stage printed ${#lines[@]} lines (status $status):"
    head -n 10 "$file"
    return
  fi
  local i
  for i in "${!patterns[@]}"; do
    [[ "${lines[$i]}" =~ ^${patterns[$i]}$ ]] || fail "fit stage line '${lines[$i]}'"
  done
}

# check_reader_run MODEL NAME [CONTENT]: runs the program on the file NAME
# (whose bytes are in CONTENT, by default NAME itself) and compares its output
# with the reference reader's: the input-file line, the warnings, the count
# and the listing, then the fit stage; or the bail-out and status 500.
check_reader_run() {
  local model=$1 name=$2 content=${3:-$2}
  run "$model" "$name"
  expect_no_stderr
  printf 'Input file: %s\n' "$name" > expected
  "$tool" expect "$content" >> expected
  local reader=$?
  if [ "$reader" = 50 ]; then
    expect_stdout expected
    expect_status 244
    return
  fi
  [ "$reader" = 0 ] || { fail "hostile_tool expect $content failed"; return; }
  local length
  length=$(wc -c < expected)
  head -c "$length" out > reader_part
  tail -c +"$((length + 1))" out > fit_part
  if ! cmp -s expected reader_part; then
    fail "the output up to the fit stage differs (< expected, > actual):"
    diff expected reader_part | head -n 20
    return
  fi
  local npts
  npts=$(sed -n 's/^\([0-9]*\) data points read\.$/\1/p' expected)
  check_fit_stage "$model" "$npts" fit_part
}

# The bytes read by this shell and its reaped children: the kernel adds a
# child's counts to its parent's when the child is waited for.
read_rchar() {
  rchar=
  [ -r /proc/self/io ] || return
  local key value
  while read -r key value; do
    [ "$key" = rchar: ] && rchar=$value
  done < /proc/self/io
}

# Runs the program with its standard output on /dev/full and then closed; each
# must end with status 1 and the one write-error line on standard error.
check_write_errors() {
  local sink
  for sink in full closed; do
    if [ "$sink" = full ]; then
      "$declfit" "$@" > /dev/full 2> err
    else
      "$declfit" "$@" >&- 2> err
    fi
    status=$?
    [ "$status" = 1 ] || fail "stdout $sink: exit status $status, expected 1"
    printf 'declfit: write error on standard output\n' > expected_err
    cmp -s expected_err err || { fail "stdout $sink: standard error is:"; head -c 1000 err; }
  done
}

# Points 1..n with a rate of 1000/i, every hundredth line improper.
write_points() {
  awk -v n="$1" 'BEGIN { for (i = 1; i <= n; ++i) if (i % 100 == 0) print "bad"; else printf "%d %.6g\n", i, 1000 / i }'
}

case "$case_name" in
  long-line)
    # 10 MiB without a LF: 10250 records of 1023 characters, all improper.
    head -c 10485760 /dev/zero | tr '\0' x > long.txt
    run 1 long.txt
    bail_out_text long.txt 1 2 3 4 5 6 7 8 9 10 > expected
    expect_stdout expected
    expect_status 244
    expect_no_stderr
    rm -f long.txt
    ;;

  long-line-of-points)
    # 10 MiB of "1 2 " without a LF: every 1023-character record is a point.
    yes '1 2' | tr '\n' ' ' | head -c 10485760 > points.txt
    check_reader_run 1 points.txt
    rm -f points.txt
    ;;

  nul-100mb)
    # 100 MiB of NUL bytes (a sparse file): records of 1023 NULs, each
    # improper; the run stops at the 501st, about 500 KiB in.
    mkdir big small
    truncate -s 100M big/nul.dat
    truncate -s 1M small/nul.dat
    cd big || exit 2
    read_rchar
    before=$rchar
    run 1 nul.dat
    read_rchar
    after=$rchar
    cd ..
    bail_out_text nul.dat 1 2 3 4 5 6 7 8 9 10 > expected
    expect_stdout expected
    expect_status 244
    expect_no_stderr
    # The same run on 1 MiB prints the same bytes.
    (cd small && "$declfit" 1 nul.dat > out)
    cmp -s out small/out || fail "100 MiB and 1 MiB of NUL give different output"
    # What was read: far less than the file (the program, its libraries and
    # the first blocks of the file come to a few MiB at most).
    if [ -n "$before" ] && [ -n "$after" ]; then
      read_bytes=$((after - before))
      echo "bytes read by the run on 100 MiB: $read_bytes"
      [ "$read_bytes" -lt 10485760 ] || fail "the run read $read_bytes bytes of a 100 MiB file"
    fi
    # The same through a FIFO: the writer must be cut off by the closed pipe
    # (SIGPIPE or EPIPE), not reach the end of its 100 MiB.
    mkfifo nul.fifo
    timeout 60 head -c 100M /dev/zero > nul.fifo &
    writer=$!
    run 1 nul.fifo
    wait "$writer"
    writer_status=$?
    bail_out_text nul.fifo 1 2 3 4 5 6 7 8 9 10 > expected
    expect_stdout expected
    expect_status 244
    expect_no_stderr
    [ "$writer_status" != 0 ] || fail "the reader took all 100 MiB from the FIFO"
    ;;

  random-binary)
    # Every byte value: the file ends at the first Ctrl-Z, a few hundred bytes
    # in. Every value but Ctrl-Z: the bail-out. Number-like text: warnings,
    # points and the fit stage.
    for seed in 1 2 3; do
      "$tool" random "$seed" 1048576 bytes > bytes-$seed.dat
      check_reader_run 1 bytes-$seed.dat
      "$tool" random "$seed" 1048576 no-ctrl-z > no-ctrl-z-$seed.dat
      check_reader_run 2 no-ctrl-z-$seed.dat
      "$tool" random "$seed" 16384 text > text-$seed.dat
      check_reader_run 3 text-$seed.dat
    done
    ;;

  cr-only)
    # 3000 CRs: three blank records (1023, 1023, 954), no point.
    head -c 3000 /dev/zero | tr '\0' '\r' > cr.txt
    check_reader_run 1 cr.txt
    grep -q '^0 data points read\.$' out || fail "CRs gave points"
    # 1 MiB of CRs: the bail-out.
    head -c 1048576 /dev/zero | tr '\0' '\r' > cr-1mb.txt
    run 1 cr-1mb.txt
    bail_out_text cr-1mb.txt 1 2 3 4 5 6 7 8 9 10 > expected
    expect_stdout expected
    expect_status 244
    expect_no_stderr
    ;;

  fifo)
    write_points 5000 > points.txt
    mkfifo points.fifo
    timeout 60 cat points.txt > points.fifo &
    writer=$!
    check_reader_run 1 points.fifo points.txt
    wait "$writer" || fail "the FIFO's writer failed"
    ;;

  dev-null)
    check_reader_run 1 /dev/null
    ;;

  directory)
    mkdir data
    run 1 data
    printf 'Input file: data\nFile [data] could not be read.\n' > expected
    expect_stdout expected
    expect_status 1
    expect_no_stderr
    ;;

  symlink-loop)
    ln -s loop loop
    ln -s a b && ln -s b a
    for name in loop a; do
      run 1 "$name"
      printf 'Input file: %s\nFile [%s] not found.\n' "$name" "$name" > expected
      expect_stdout expected
      expect_status 1
      expect_no_stderr
    done
    ;;

  memory-limit)
    # ASan reserves terabytes of address space for its shadow memory.
    [ "$sanitized" = 1 ] && { echo "skipped in a sanitized build"; exit 77; }
    command -v prlimit > /dev/null || { echo "prlimit is missing"; exit 77; }
    limit=$((64 * 1024 * 1024))
    # Under the limit, a small file reads as usual.
    write_points 1000 > small.txt
    "$declfit" 1 small.txt > expected 2> /dev/null
    prlimit --as="$limit" "$declfit" 1 small.txt > out 2> err
    status=$?
    grep -q '^990 data points read\.$' out || fail "the small file did not read under the limit"
    expect_no_stderr
    # 8 million points need 128 MB for t and q alone: twice the limit, that a
    # program linked statically reaches with hardly anything else mapped.
    yes '1 2' | head -n 8000000 > big.txt
    prlimit --as="$limit" "$declfit" 1 big.txt > out 2> err
    status=$?
    printf 'Input file: big.txt\nNot enough memory to read file [big.txt].\n' > expected
    expect_stdout expected
    expect_status 1
    expect_no_stderr
    rm -f big.txt
    ;;

  closed-pipe)
    # About 2 MiB of listing, more than any pipe holds, into a pipe whose
    # reader has gone. With SIGPIPE in its default state the program ends on
    # the signal (128 + 13); with SIGPIPE ignored the write fails with EPIPE,
    # which is a write error like any other. Every line is a point: a file
    # with more than 500 improper lines bails out with a few hundred bytes,
    # which fit in the pipe when its reader has not yet gone.
    awk 'BEGIN { for (i = 1; i <= 100000; ++i) printf "%d %.6g\n", i, 1000 / i }' > points.txt
    ignored=$(awk '/^SigIgn:/ { print $2 }' /proc/self/status 2> /dev/null)
    if [ -n "$ignored" ] && (( (16#$ignored >> 12) & 1 )); then
      echo "SIGPIPE is ignored by the caller: the signal case is not checked"
    else
      ( "$declfit" 1 points.txt 2> err; echo $? > pipe_status ) | true
      [ "$(cat pipe_status)" = 141 ] || fail "closed pipe: exit status $(cat pipe_status), expected 141"
      expect_no_stderr
    fi
    ( trap '' PIPE; "$declfit" 1 points.txt 2> err; echo $? > pipe_status ) | true
    [ "$(cat pipe_status)" = 1 ] || fail "closed pipe, SIGPIPE ignored: exit status $(cat pipe_status), expected 1"
    printf 'declfit: write error on standard output\n' > expected_err
    cmp -s expected_err err || { fail "closed pipe, SIGPIPE ignored: standard error is:"; head -c 1000 err; }
    ;;

  write-errors)
    [ -c /dev/full ] || { echo "/dev/full is missing"; exit 77; }
    write_points 50 > points.txt
    write_points 100000 > many-points.txt
    printf 'x\n%.0s' $(seq 501) > bad.txt
    mkdir data
    echo "usage";            check_write_errors
    echo "not found";        check_write_errors 1 missing.txt
    echo "read error";       check_write_errors 1 data
    echo "bail-out";         check_write_errors 1 bad.txt
    echo "fit stage";        check_write_errors 1 points.txt
    echo "unknown model";    check_write_errors 0 points.txt
    # The listing fills the stdio buffer many times: writes fail during the
    # run, not only at its end, and the line is still printed once.
    echo "long listing";     check_write_errors 1 many-points.txt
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
