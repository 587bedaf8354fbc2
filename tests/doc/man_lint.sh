#!/usr/bin/env bash
# man_lint.sh PAGE SECTION...
#
# The manual page PAGE formats without a single warning under
# groff -ww -z -man and has every SECTION heading given. Skips (77) without
# groff.
set -u
page=$1
shift
command -v groff > /dev/null || { echo "groff is not installed (Debian package groff-base)"; exit 77; }

failed=0
warnings=$(groff -ww -z -man "$page" 2>&1)
if [ -n "$warnings" ]; then
  echo "groff warns about $page:"
  echo "$warnings"
  failed=1
fi
for section in "$@"; do
  if ! grep -qxE "\.SH \"?$section\"?" "$page"; then
    echo "$page has no section $section"
    failed=1
  fi
done
exit $failed
