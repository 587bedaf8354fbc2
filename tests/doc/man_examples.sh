#!/usr/bin/env bash
# man_examples.sh PAGE BIN_DIR SOURCE_DIR COMPARE
#
# The EXAMPLES of a manual page are real runs: in each block between
# ".\" example: begin" and ".\" example: end", every line that starts with
# "$ " is a command (continued on the next line after a trailing \), run by
# bash with BIN_DIR first on the PATH in a folder that holds SOURCE_DIR's
# examples/; the lines that follow it are what it prints, standard output
# and standard error together. COMPARE compares them as CSV: numbers to a
# relative 1e-6 (their last digits follow the C library's path), all other
# text exactly.
set -u
page=$1
bin_dir=$(cd "$2" && pwd)
source_dir=$(cd "$3" && pwd)
compare=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ln -s "$source_dir/examples" "$work/examples"

# The blocks' lines without the formatter's requests, with \- and \e written
# as - and \; each block ends with a line "@end".
sed -n '/^\.\\" example: begin$/,/^\.\\" example: end$/{
  /^\.\\" example: end$/ {
    s/.*/@end/p
    d
  }
  /^\./d
  p
}' "$page" | sed -e 's/\\-/-/g' -e 's/\\e/\\/g' > "$work/blocks"
[ "$(grep -c '^\$ ' "$work/blocks")" -gt 0 ] || { echo "$page holds no example"; exit 1; }

failed=0
blocks=0
expected=
actual=
command=
run_pending() {
  [ -n "$command" ] || return
  local output
  output=$(cd "$work" && PATH="$bin_dir:$PATH" bash -c "$command" 2>&1)
  [ -n "$output" ] && actual+=$output$'\n'
  command=
}
while IFS= read -r line; do
  if [ -n "$command" ] && [[ $command == *\\ ]]; then
    command+=$'\n'$line
    continue
  fi
  case $line in
    '$ '*) run_pending; command=${line#\$ } ;;
    @end)
      run_pending
      blocks=$((blocks + 1))
      printf '%s' "$expected" > "$work/expected"
      printf '%s' "$actual" > "$work/actual"
      if ! "$compare" "$work/expected" "$work/actual" > "$work/differences"; then
        echo "example $blocks of $page differs:"
        cat "$work/differences"
        diff "$work/expected" "$work/actual"
        failed=1
      fi
      expected=
      actual= ;;
    *) expected+=$line$'\n' ;;
  esac
done < "$work/blocks"
echo "$blocks examples run"
exit $failed
