#!/usr/bin/env bash
# The layout of the source tree: each folder that holds a main holds one
# program, and the libraries below the programs never include a program's
# header, so that a program can be changed without touching another.
#
#   layout_test.sh SOURCE_DIR
#
# Checked:
#  - every main() of declfit/ is in a folder of declfit/programs/, one per
#    folder;
#  - no file of declfit/ outside declfit/programs/ includes a header of a
#    program folder (the tests' literal oracles in declfit/reference/ aside,
#    which compare the core program's command line with its literal form);
#  - no program folder includes a header of another program folder;
#  - declfit/cli/ (what every front end shares) includes nothing of the
#    report or of the programs.
set -u
src=$1
cd "$src/declfit" || exit 2
failed=0
fail() { echo "FAIL: $*"; failed=1; }

mains=$(grep -l -E '^int main\(' -r --include='*.cpp' . | sort)
for file in $mains; do
  case $file in
    ./programs/*/*.cpp) ;;
    *) fail "$file holds a main outside declfit/programs/" ;;
  esac
done
for dir in programs/*/; do
  count=$(grep -l -E '^int main\(' "$dir"*.cpp 2>/dev/null | wc -l)
  [ "$count" -eq 1 ] || fail "$dir holds $count mains, not one"
done

includes() { grep -Hn -E '^#include "declfit/' -r --include='*.h' --include='*.cpp' "$@"; }
while IFS= read -r line; do
  case $line in
    reference/*) ;;
    *) fail "a library includes a program's header: $line" ;;
  esac
done < <(includes --exclude-dir=programs . | grep '"declfit/programs/' | sed 's|^\./||')

for dir in programs/*/; do
  name=$(basename "$dir")
  while IFS= read -r line; do
    fail "a program includes another's header: $line"
  done < <(includes "$dir" | grep '"declfit/programs/' | grep -v "\"declfit/programs/$name/")
done

while IFS= read -r line; do
  fail "the front ends' plumbing includes what is above it: $line"
done < <(includes cli | grep -E '"declfit/(report|programs)/')

[ "$failed" -eq 0 ] && echo "layout: ok"
exit "$failed"
