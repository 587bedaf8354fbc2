#!/usr/bin/env bash
# configurations_test.sh CHECK CMAKE SOURCE_DIR CONSUMER_CACHE
#
# The build as others configure it:
#   no-gtest       a tree without GoogleTest (simulated) configures, with a
#                  warning that the tests are off; with the tests turned off
#                  it says nothing
#   subdirectory   a project that adds the source tree with add_subdirectory
#                  and sets no C++ standard builds and runs against
#                  declfit::declfit, without declfit's tests and documentation
set -u
check=$1
cmake=$2
source_dir=$3
consumer_cache=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

case $check in
  no-gtest)
    "$cmake" -S "$source_dir" -B "$work/a" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON > "$work/a.log" 2>&1 ||
      { cat "$work/a.log"; fail "the configure fails without GoogleTest"; }
    grep -q "GoogleTest was not found" "$work/a.log" || fail "no word that the tests are off"
    [ -e "$work/a/tests" ] && fail "the tests were configured"
    "$cmake" -S "$source_dir" -B "$work/b" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
      -DDECLFIT_BUILD_TESTS=OFF > "$work/b.log" 2>&1 || { cat "$work/b.log"; fail "configure with tests off"; }
    grep -q "GoogleTest" "$work/b.log" && { cat "$work/b.log"; fail "a word on GoogleTest with the tests off"; }
    ;;
  subdirectory)
    "$cmake" -C "$consumer_cache" -S "$source_dir/tests/install/subdirectory" -B "$work/build" \
      -DDECLFIT_SOURCE_DIR="$source_dir" > "$work/configure.log" 2>&1 ||
      { cat "$work/configure.log"; fail "the project does not configure"; }
    [ -e "$work/build/declfit/tests" ] && fail "declfit's tests were configured in a subproject"
    grep -q "share/man" "$work/build/declfit/cmake_install.cmake" && fail "the manual pages install from a subproject"
    "$cmake" --build "$work/build" -j2 --target consumer field_consumer declfit declfit-batch \
      > "$work/build.log" 2>&1 || { tail -n 40 "$work/build.log"; fail "the project does not build"; }
    example=$source_dir/examples/hyperbolic.txt
    "$work/build/consumer" "$example" > "$work/consumer.out" || fail "the consumer failed"
    "$work/build/declfit/declfit" 2 "$example" | grep -E '^(q0|a|b|Standard Error) = ' > "$work/declfit.out"
    cmp "$work/declfit.out" "$work/consumer.out" || fail "the consumer's fit differs from declfit's"
    table=$source_dir/examples/production.csv
    "$work/build/field_consumer" "$table" > "$work/field.out" || fail "the field consumer failed"
    "$work/build/declfit/declfit-batch" --well well --date date --volume oil_bbl \
      --on-days days_on "$table" > "$work/batch.csv"
    [ "$(sed -n 2p "$work/batch.csv")" = "$(cat "$work/field.out")" ] || fail "the field consumer's row differs"
    ;;
  *)
    echo "unknown check $check"
    exit 2
    ;;
esac
exit 0
