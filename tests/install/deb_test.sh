#!/usr/bin/env bash
# deb_test.sh CPACK BUILD_DIR CMAKE CONSUMER_DIR CONSUMER_CACHE PYTHON VERSION
#
# Makes the Debian package of the build in BUILD_DIR (cpack -G DEB), checks
# its name and its Depends, unpacks it into a scratch root (dpkg -x) and runs
# what it holds from there: the three programs, beside the same programs of
# the build tree; man -l on a manual page; the consumer project in
# CONSUMER_DIR against the package's CMake package; and `import declfit`
# (PYTHONPATH into the root) with a fit beside the unpacked declfit-batch.
set -euo pipefail
cpack=$1
build_dir=$2
cmake=$3
consumer_dir=$4
consumer_cache=$5
python=$6
version=$7

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

"$cpack" --config "$build_dir/CPackConfig.cmake" -G DEB -B "$work/package" > "$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack -G DEB failed"; exit 1; }
deb=$work/package/declfit_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { ls "$work/package"; fail "no $(basename "$deb")"; exit 1; }

# Depends: the module's Python, numpy and pandas, and (from dpkg-shlibdeps)
# the shared libraries that the programs and the module link.
depends=$(dpkg-deb -f "$deb" Depends)
wanted=(python3-numpy python3-pandas "python3 (>= ")
command -v dpkg-shlibdeps > /dev/null && wanted+=(libc6 libstdc++6 libgoogle-glog)
for p in "${wanted[@]}"; do
  [[ "$depends" == *"$p"* ]] || fail "Depends lacks $p: $depends"
done

root=$work/root
dpkg -x "$deb" "$root"
usr=$root/usr
examples=$usr/share/doc/declfit/examples

# The programs, from the root, print what the build tree's print.
same() {  # same NAME STATUS ARGS...: the unpacked program and the built one agree
  local name=$1 want=$2 status
  shift 2
  status=0; "$usr/bin/$name" "$@" > "$work/unpacked.out" 2>&1 || status=$?
  [ "$status" -eq "$want" ] || fail "$name $* ended with $status"
  "$build_dir/$name" "$@" > "$work/built.out" 2>&1 || true
  cmp -s "$work/unpacked.out" "$work/built.out" ||
    { diff "$work/built.out" "$work/unpacked.out" | head; fail "$name $* differs from the build's"; }
}
# (declfit's elapsed time is left out.)
"$usr/bin/declfit" 2 "$examples/hyperbolic.txt" | grep -v '^Elapsed' > "$work/declfit.out" ||
  fail "the unpacked declfit failed"
"$build_dir/declfit" 2 "$examples/hyperbolic.txt" | grep -v '^Elapsed' | cmp -s - "$work/declfit.out" ||
  fail "the unpacked declfit differs from the build's"
same declfit-batch 3 --well well --date date --volume oil_bbl --on-days days_on --limit 5 \
  "$examples/production.csv"
same declfit-forecast 0 --model hyp --q0 1000 --a 8 --b 0.5 --limit 5 --summary
[ -x "$usr/bin/declfit-plot" ] || fail "no declfit-plot"

# A manual page, formatted by man from the root.
MANPAGER=cat MANWIDTH=80 man -l "$usr/share/man/man1/declfit-batch.1" > "$work/man.out" 2> "$work/man.err" ||
  { cat "$work/man.err"; fail "man -l failed"; }
grep -q "declfit-batch" "$work/man.out" || fail "man -l printed no page"

# The C++ consumer against the package's CMake package and libraries.
"$cmake" -C "$consumer_cache" -S "$consumer_dir" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$usr" \
  > "$work/consumer.log" 2>&1 &&
  "$cmake" --build "$work/consumer" -j2 --target consumer field_consumer >> "$work/consumer.log" 2>&1 ||
  { tail -n 40 "$work/consumer.log"; fail "the consumer project does not build against the package"; }
if [ -x "$work/consumer/field_consumer" ]; then
  "$work/consumer/field_consumer" "$examples/production.csv" > "$work/field.out" || fail "the consumer failed"
  # (Status 3: the example's last well is too short to fit.)
  "$usr/bin/declfit-batch" --well well --date date --volume oil_bbl --on-days days_on \
    "$examples/production.csv" > "$work/batch.csv" || [ $? -eq 3 ] || fail "the unpacked declfit-batch failed"
  sed -n 2p "$work/batch.csv" | cmp -s - "$work/field.out" ||
    fail "the consumer's row differs from the unpacked declfit-batch's"
fi

# The Python module, from the root only.
site=$usr/lib/python3/dist-packages
(cd "$work" && PYTHONPATH=$site "$python" -c "import declfit" ) || fail "import declfit failed"
(cd "$work" && PYTHONPATH=$site "$python" - "$site" "$examples/production.csv" "$usr/bin/declfit-batch" <<'PY'
import csv, io, subprocess, sys
import declfit, pandas as pd
site, table, batch = sys.argv[1:]
assert declfit.__file__.startswith(site), declfit.__file__
fits = declfit.fit_wells(pd.read_csv(table, dtype=str), well="well", date="date", volume="oil_bbl",
                         on_days="days_on")
want = subprocess.run([batch, "--well", "well", "--date", "date", "--volume", "oil_bbl",
                       "--on-days", "days_on", table], capture_output=True, text=True).stdout
q0 = [row[7] for row in list(csv.reader(io.StringIO(want)))[1:]]
assert [declfit.format_number(v) for v in fits["q0"]] == q0, (list(fits["q0"]), q0)
PY
) || fail "the unpacked module's fit differs from the unpacked declfit-batch's"

exit $failed
