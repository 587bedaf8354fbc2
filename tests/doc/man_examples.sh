#!/usr/bin/env bash
# man_examples.sh PROGRAM_DIR COMPARE EXAMPLES_DIR PAGE
#
# Every example of the manual page between the marks ".\" example: begin" and
# ".\" example: end" is a real run: its first line, "$ COMMAND", run by bash in
# EXAMPLES_DIR with the programs of PROGRAM_DIR first on the PATH, prints the
# lines that follow, compared by COMPARE (CSV: numbers to a relative 1e-7).
set -u
program_dir=$(cd "$1" && pwd)
compare=$2
examples=$3
page=$4

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Each example into its own file: example.N, the command on its first line,
# with the formatter's requests dropped and \- and \e written as - and \.
awk -v dir="$work" '
  /^\.\\" example: begin$/ { n++; inside = 1; next }
  /^\.\\" example: end$/ { inside = 0; next }
  inside && !/^\./ { print > (dir "/example." n) }' "$page"
sed -i -e 's/\\-/-/g' -e 's/\\e/\\/g' "$work"/example.* 2> /dev/null
count=$(ls "$work"/example.* 2> /dev/null | wc -l)
[ "$count" -gt 0 ] || { echo "$page holds no marked example"; exit 1; }

failed=0
for example in "$work"/example.*; do
  command=$(head -n 1 "$example")
  [[ $command == '$ '* ]] || { echo "an example does not start with \$ COMMAND: $command"; failed=1; continue; }
  tail -n +2 "$example" > "$example.expected"
  (cd "$examples" && PATH="$program_dir:$PATH" bash -c "${command#\$ }") > "$example.actual"
  if ! "$compare" "$example.expected" "$example.actual"; then
    echo "the example '${command#\$ }' of $page prints otherwise"
    failed=1
  fi
done
exit $failed
