#!/usr/bin/env bash
# man_sample.sh DECLFIT PAGE
#
# The sample of the manual page is a real run: the data file between the
# marks ".\" sample data: begin/end", given to DECLFIT with the model of the
# command the page shows (".B declfit N well.txt"), prints the output between
# ".\" sample output: begin/end", byte for byte but for the elapsed time.
set -u
declfit=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
page=$2

# The lines between two marks, without the formatter's requests, with the
# escapes \- and \e written as - and \.
between() {
  sed -n "/^\.\\\\\" $1: begin\$/,/^\.\\\\\" $1: end\$/p" "$page" |
    grep -v '^\.' | sed -e 's/\\-/-/g' -e 's/\\e/\\/g'
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
between "sample data" > "$work/well.txt"
between "sample output" > "$work/expected"
model=$(sed -n 's/^\.B declfit \([0-9]*\) well\.txt$/\1/p' "$page")
if [ ! -s "$work/well.txt" ] || [ ! -s "$work/expected" ] || [ -z "$model" ]; then
  echo "$page holds no complete sample (data, command and output)"
  exit 1
fi

(cd "$work" && "$declfit" "$model" well.txt > actual)
mask='s/^Elapsed time = .*$/Elapsed time = <elapsed>/'
if ! diff <(sed "$mask" "$work/expected") <(sed "$mask" "$work/actual"); then
  echo "the sample output of $page differs from what declfit $model prints (< page, > program)"
  exit 1
fi
