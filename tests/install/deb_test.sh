#!/usr/bin/env bash
# deb_test.sh CPACK BUILD_DIR CMAKE CONSUMER_DIR CONSUMER_CACHE PYTHON VERSION
#
# Makes the Debian packages of the build in BUILD_DIR (cpack -G DEB) and
# checks each:
#  - declfit (the programs, their manual pages, the examples): its Depends
#    are the shared libraries of the programs, and neither they, its
#    Recommends nor anything apt would install for them is a Python;
#  - libdeclfit-dev (headers, static libraries, CMake package): it depends
#    on libceres-dev, which the CMake package finds;
#  - python3-declfit (the module): it depends on the Python it was built
#    for, numpy and pandas.
# Together they hold exactly what `cmake --install` installs, each file in
# the package of its kind. Each is unpacked into a scratch root of its own
# (dpkg -x) and run from there: the programs, beside the same programs of the
# build tree, and man -l on a page, from declfit's root alone; the consumer
# project in CONSUMER_DIR against libdeclfit-dev's root alone; `import
# declfit` with a fit from python3-declfit's root alone, beside declfit's
# declfit-batch.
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
arch=$(dpkg --print-architecture)
packages=(declfit libdeclfit-dev python3-declfit)
made=$(cd "$work/package" && ls *.deb | tr '\n' ' ')
want=$(for p in "${packages[@]}"; do echo "${p}_${version}_$arch.deb"; done | sort | tr '\n' ' ')
[ "$made" = "$want" ] || { fail "cpack made $made, not $want"; exit 1; }
deb() { echo "$work/package/$1_${version}_$arch.deb"; }
field() { dpkg-deb -f "$(deb "$1")" "$2"; }

# Fields.
for p in "${packages[@]}"; do
  [ "$(field "$p" Package)" = "$p" ] || fail "$p is named $(field "$p" Package)"
  [ "$(field "$p" Architecture)" = "$arch" ] || fail "$p is for $(field "$p" Architecture)"
done
has_all() {  # has_all PACKAGE FIELD WORD...: the field names every word
  local p=$1 f=$2 value
  shift 2
  value=$(field "$p" "$f")
  for w in "$@"; do
    [[ "$value" == *"$w"* ]] || fail "the $f of $p lack $w: $value"
  done
}
shlib=()
command -v dpkg-shlibdeps > /dev/null && shlib=(libc6 libstdc++6 libgoogle-glog)
has_all declfit Depends "${shlib[@]}"
has_all libdeclfit-dev Depends libceres-dev
has_all python3-declfit Depends "python3 (>= " "python3 (<< " python3-numpy python3-pandas "${shlib[@]}"

# declfit pulls no Python: not in its Pre-Depends, Depends or Recommends
# (which apt installs by default), nor among what apt would install for them,
# where apt knows those packages.
direct=$( (field declfit Pre-Depends; field declfit Depends; field declfit Recommends) | tr '\n' ',')
[[ "${direct,,}" == *python* ]] && fail "declfit names a Python package: $direct"
names=$(echo "$direct" | tr ',|' '\n\n' | sed 's/(.*)//; s/[[:space:]]//g' | grep -v '^$' | sort -u)
if command -v apt-cache > /dev/null && apt-cache show $names > /dev/null 2>&1; then
  apt-cache depends --recurse --no-suggests --no-conflicts --no-breaks --no-replaces --no-enhances \
    $names 2> /dev/null | grep -v '^ ' | sort -u > "$work/closure"
  [ -s "$work/closure" ] || fail "apt-cache depends listed nothing for: $names"
  pythons=$(grep -iE '^(lib)?python' "$work/closure" | head -n 8 | tr '\n' ' ' || true)
  [ -z "$pythons" ] || fail "installing declfit would install $pythons"
else
  echo "note: apt does not know every package that declfit depends on; the packages they pull are not checked"
fi

# Files: each package holds files of its kind only, and together they hold
# what cmake --install installs.
"$cmake" --install "$build_dir" --prefix "$work/all/usr" > /dev/null
(cd "$work/all" && find . -type f | sort) > "$work/installed"
: > "$work/packaged"
for p in "${packages[@]}"; do
  dpkg -x "$(deb "$p")" "$work/$p"
  (cd "$work/$p" && find . -type f | sort) > "$work/$p.files"
  cat "$work/$p.files" >> "$work/packaged"
done
kind() {  # kind PACKAGE REGEX: every file of the package matches
  local stray
  stray=$(grep -vE "$2" "$work/$1.files" | head -n 5 || true)
  [ -z "$stray" ] || fail "$1 holds files of another kind: $stray"
  [ -s "$work/$1.files" ] || fail "$1 holds no file"
}
kind declfit '^\./usr/(bin/declfit[-a-z]*|share/man/man1/declfit[-a-z]*\.1|share/doc/declfit/examples/.+)$'
kind libdeclfit-dev '^\./usr/(include/declfit/.+\.h|lib/libdeclfit[_a-z]*\.a|lib/cmake/declfit/.+\.cmake)$'
kind python3-declfit '^\./usr/lib/python3/dist-packages/declfit/[^/]+$'
sort "$work/packaged" | uniq -d > "$work/twice"
[ -s "$work/twice" ] && fail "files in two packages: $(head -n 5 "$work/twice")"
sort -u "$work/packaged" | cmp -s - "$work/installed" ||
  { diff "$work/installed" <(sort -u "$work/packaged") | head; fail "the packages do not hold what cmake --install installs"; }

# declfit, from its root alone: the programs print what the build tree's print.
usr=$work/declfit/usr
examples=$usr/share/doc/declfit/examples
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
same declfit-batch 0 --help
same declfit-batch 3 --well well --date date --volume oil_bbl --on-days days_on --limit 5 \
  "$examples/production.csv"
same declfit-forecast 0 --model hyp --q0 1000 --a 8 --b 0.5 --limit 5 --summary
same declfit-typecurve 3 --well well --date date --volume oil_bbl --on-days days_on \
  --time-unit months --limit 5 --periods 6 "$examples/production.csv"
[ -x "$usr/bin/declfit-plot" ] || fail "no declfit-plot"
MANPAGER=cat MANWIDTH=80 man -l "$usr/share/man/man1/declfit-batch.1" > "$work/man.out" 2> "$work/man.err" ||
  { cat "$work/man.err"; fail "man -l failed"; }
grep -q "declfit-batch" "$work/man.out" || fail "man -l printed no page"
"$usr/bin/declfit-batch" --well well --date date --volume oil_bbl --on-days days_on \
  "$examples/production.csv" > "$work/batch.csv" || [ $? -eq 3 ] || fail "the unpacked declfit-batch failed"

# The C++ consumer against libdeclfit-dev's root alone.
"$cmake" -C "$consumer_cache" -S "$consumer_dir" -B "$work/consumer" \
  -DCMAKE_PREFIX_PATH="$work/libdeclfit-dev/usr" > "$work/consumer.log" 2>&1 &&
  "$cmake" --build "$work/consumer" -j2 --target consumer field_consumer >> "$work/consumer.log" 2>&1 ||
  { tail -n 40 "$work/consumer.log"; fail "the consumer project does not build against libdeclfit-dev"; }
if [ -x "$work/consumer/field_consumer" ]; then
  "$work/consumer/field_consumer" "$examples/production.csv" > "$work/field.out" || fail "the consumer failed"
  sed -n 2p "$work/batch.csv" | cmp -s - "$work/field.out" ||
    fail "the consumer's row differs from the unpacked declfit-batch's"
fi

# The module from python3-declfit's root alone.
site=$work/python3-declfit/usr/lib/python3/dist-packages
(cd "$work" && PYTHONPATH=$site "$python" -c "import declfit") || fail "import declfit failed"
(cd "$work" && PYTHONPATH=$site "$python" - "$site" "$examples/production.csv" "$work/batch.csv" <<'PY'
import csv, sys
import declfit, pandas as pd
site, table, batch = sys.argv[1:]
assert declfit.__file__.startswith(site), declfit.__file__
fits = declfit.fit_wells(pd.read_csv(table, dtype=str), well="well", date="date", volume="oil_bbl",
                         on_days="days_on")
with open(batch, newline="") as f:
    q0 = [row[7] for row in list(csv.reader(f))[1:]]
assert [declfit.format_number(v) for v in fits["q0"]] == q0, (list(fits["q0"]), q0)
PY
) || fail "the unpacked module's fit differs from the unpacked declfit-batch's"

exit $failed
