#!/bin/sh
# shard-fit.sh HOSTS N TABLE OUT.csv OPTION...
#
# Fits the wells of the production table TABLE with declfit-batch in N
# shards, run by GNU parallel on HOSTS (its -S list: "8/alpha,8/beta,:"
# runs up to eight shards at a time on alpha and on beta, and some on this
# machine, ":"), and writes all their rows to OUT.csv under one header.
# The OPTIONs go to declfit-batch (--well COL --date COL ...; with
# --format jsonl OUT holds JSON Lines). Every other host needs declfit-batch
# on its PATH; TABLE is copied to the other hosts and
# removed from them afterwards. Ends as declfit-batch does: 0 when every
# well fitted, 3 when some well failed or was skipped, 1 on any error.
set -eu
[ $# -ge 4 ] || { echo "usage: shard-fit.sh HOSTS N TABLE OUT.csv OPTION..." >&2; exit 1; }
# declfit-batch from the PATH; where it is not there, the one built in this
# source tree (build/release) or installed with this script (the examples
# are in <prefix>/share/doc/declfit/examples, the programs in <prefix>/bin).
# The other hosts need it on their own PATH.
here=$(cd "$(dirname "$0")" && pwd)
if ! command -v declfit-batch > /dev/null; then
  for dir in "$here/../build/release" "$here/../../../../bin"; do
    if [ -x "$dir/declfit-batch" ]; then
      PATH=$(cd "$dir" && pwd):$PATH
      export PATH
      break
    fi
  done
fi
command -v declfit-batch > /dev/null || {
  echo "shard-fit.sh: declfit-batch is not on the PATH (build it: cmake --workflow --preset release)" >&2
  exit 1
}
hosts=$1
n=$2
table=$3
out=$4
shift 4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$table" "$work/table.csv"
cd "$work"

# One job per shard: shard K writes part.K.csv, which comes back here. -q
# passes every OPTION as one word, spaces and all.
seq "$n" | parallel -q -S "$hosts" --joblog jobs --transferfile table.csv \
  --return 'part.{}.csv' --cleanup \
  declfit-batch --quiet --shard "{}/$n" -o 'part.{}.csv' "$@" table.csv || true

# The status of each shard (column 7 of the job log): 0 or 3, or the run failed.
status=0
for s in $(awk 'NR > 1 { print $7 }' jobs); do
  case $s in
    0) ;;
    3) status=3 ;;
    *) echo "shard-fit.sh: a shard ended with status $s" >&2; exit 1 ;;
  esac
done
[ "$(awk 'NR > 1' jobs | wc -l)" -eq "$n" ] || { echo "shard-fit.sh: not every shard ran" >&2; exit 1; }

# CSV: the header once, then the rows of every shard. JSON Lines (--format
# jsonl, however spelled) have no header, and every shard's first line is an
# object: told by the first byte, since a CSV part always starts with its
# header, "well,...", even when its shard holds no well.
if [ -s part.1.csv ] && [ "$(head -c 1 part.1.csv)" != "{" ]; then
  {
    head -n 1 part.1.csv
    for k in $(seq "$n"); do tail -n +2 "part.$k.csv"; done
  } > joined.csv
else
  for k in $(seq "$n"); do cat "part.$k.csv"; done > joined.csv
fi
cd - > /dev/null
mv "$work/joined.csv" "$out"
exit $status
