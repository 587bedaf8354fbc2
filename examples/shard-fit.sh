#!/bin/sh
# shard-fit.sh HOSTS N TABLE OUT.csv OPTION...
#
# Fits the wells of the production table TABLE with declfit-batch in N
# shards, run by GNU parallel on HOSTS (its -S list: "8/alpha,8/beta,:"
# runs up to eight shards at a time on alpha and on beta, and some on this
# machine, ":"), and writes all their rows to OUT.csv under one header.
# The OPTIONs go to declfit-batch (--well COL --date COL ...). Every host
# needs declfit-batch on its PATH; TABLE is copied to the other hosts and
# removed from them afterwards. Ends as declfit-batch does: 0 when every
# well fitted, 3 when some well failed or was skipped, 1 on any error.
set -eu
[ $# -ge 4 ] || { echo "usage: shard-fit.sh HOSTS N TABLE OUT.csv OPTION..." >&2; exit 1; }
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

# The header once, then the rows of every shard.
{
  head -n 1 part.1.csv
  for k in $(seq "$n"); do tail -n +2 "part.$k.csv"; done
} > joined.csv
cd - > /dev/null
mv "$work/joined.csv" "$out"
exit $status
