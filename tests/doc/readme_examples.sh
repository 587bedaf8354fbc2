#!/usr/bin/env bash
# readme_examples.sh README BIN_DIR SOURCE_DIR COMPARE MATH_PATH
#
# The README's commands run as written, from a folder that looks like the
# root of a clone after `cmake --workflow --preset release`: SOURCE_DIR's
# examples/, tools/, doc/ and scripts/, and build/release, which is BIN_DIR
# (the folder of this build's programs, side by side as in every build).
#
#  - ```console blocks: every line that starts with "$ " is a command
#    (continued on the next line after a trailing \); the lines that follow
#    it are what it prints, standard output and standard error together,
#    compared by COMPARE as CSV (numbers to a relative 1e-6, since their
#    last digits follow the C library's path; other text exactly). An
#    `export` command is kept for the commands after it.
#  - ```sh blocks: every line is a command (continued after a trailing \)
#    that must end with status 0 (a plot's, only where gnuplot is
#    installed).
#
# A block right after a line "<!-- not run: WHY -->" is left out: the
# builds themselves, benchmarks, other hosts, and listings of files. A
# console block right after a line "<!-- output of the fma path -->" shows
# declfit's own report, whose digits follow the C library's path of exp and
# pow beyond any tolerance on an ill-conditioned fit: its commands run on
# every path, its output is compared only where MATH_PATH (the probe
# tests/programs/declfit/math_path) says "fma".
set -u
readme=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
bin_dir=$(cd "$2" && pwd)
source_dir=$(cd "$3" && pwd)
compare=$(cd "$(dirname "$4")" && pwd)/$(basename "$4")
math_path=$("$5")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for dir in examples tools doc scripts; do ln -s "$source_dir/$dir" "$work/$dir"; done
mkdir "$work/build"
ln -s "$bin_dir" "$work/build/release"
cd "$work" || exit 2

# The blocks to run, each line tagged: "console", "sh" or "end".
awk '
  /^<!-- not run: .* -->$/ { skip = 1; next }
  /^<!-- output of the fma path -->$/ { fma = 1; next }
  /^```/ {
    if (inside) {
      if (kind != "skip") print (fma ? "end-fma" : "end") "\t"
      inside = 0
      fma = 0
    } else {
      inside = 1
      kind = ($0 == "```console" || $0 == "```sh") && !skip ? substr($0, 4) : "skip"
    }
    skip = 0
    next
  }
  inside { if (kind != "skip") print kind "\t" $0; next }
  /[^ ]/ { skip = 0; fma = 0 }
' "$readme" > "$work/.blocks"
[ "$(grep -c '^console' "$work/.blocks")" -gt 0 ] || { echo "$readme holds no console block"; exit 1; }

failed=0
blocks=0
expected=
actual=
command=
run() {
  [ -n "$command" ] || return
  if [[ $command == export\ * ]]; then
    eval "$command"
  elif [ "$1" = console ]; then
    local output
    output=$(bash -c "$command" 2>&1)
    [ -n "$output" ] && actual+=$output$'\n'
  elif [[ $command == *plot* ]] && ! command -v gnuplot > /dev/null; then
    echo "gnuplot is not installed: not run: $command"
  else
    bash -c "$command" > "$work/.out" 2>&1 ||
      { echo "README command failed (status $?): $command"; cat "$work/.out"; failed=1; }
  fi
  command=
}
kind=
while IFS=$'\t' read -r tag line; do
  if [ -n "$command" ] && [[ $command == *\\ ]]; then
    command+=$'\n'$line
    continue
  fi
  case $tag in
    console)
      kind=console
      case $line in
        '$ '*) run console; command=${line#\$ } ;;
        *) expected+=$line$'\n' ;;
      esac ;;
    sh)
      kind=sh
      run sh
      [[ $line =~ ^[[:space:]]*(#|$) ]] || command=$line ;;
    end|end-fma)
      run "$kind"
      blocks=$((blocks + 1))
      if [ "$tag" = end-fma ] && [ "$math_path" != fma ]; then
        echo "README block $blocks: output of the fma path, not compared on the $math_path path"
      elif [ "$kind" = console ]; then
        printf '%s' "$expected" > "$work/.expected"
        printf '%s' "$actual" > "$work/.actual"
        if ! "$compare" "$work/.expected" "$work/.actual" > "$work/.differences"; then
          echo "README block $blocks differs:"
          cat "$work/.differences"
          diff "$work/.expected" "$work/.actual"
          failed=1
        fi
      fi
      expected=
      actual= ;;
  esac
done < "$work/.blocks"
echo "$blocks README blocks run"
exit $failed
