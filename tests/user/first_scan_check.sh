#!/usr/bin/env bash
# The first scan on a bare Debian 12 machine, checked after it: the README's example as the very
# first command, then this script. On a fresh root (as root), from the project's folder:
#   ../shared/tools/fresh-machine.sh \
#     'mkdir -p ~/scans && bash scripts/scan.sh tests/user/pages/letter.png --out ~/scans/letter --format pdf --language English' \
#     'bash tests/user/first_scan_check.sh ~/scans/letter.pdf'
# It checks that the file holds the page's words (pdftotext, which the scan's set-up installed)
# and that no Wine process of the build's prefix is left 10 seconds after the scan.
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
file=${1:?usage: first_scan_check.sh FILE.pdf}
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

[ -s "$file" ] || { echo "FAIL: no file $file" >&2; exit 1; }
text=$(pdftotext "$file" - 2>/dev/null)
for word in Dear Weber invoice March delivery apples enclosed regards; do
  grep -qw "$word" <<<"$text" || fail "$file: no \"$word\" in: $(tr '\n' ' ' <<<"$text")"
done
pdfinfo "$file" | grep -q '^Title: *letter.pdf$' || fail "$file: not titled letter.pdf: $(pdfinfo "$file" | grep Title)"

prefix=$(cd build/mingw-i686 && pwd)/wine/prefix
left() {
  local p
  for p in $(pgrep -u "$(id -u)" . 2>/dev/null); do
    { tr '\0' '\n' <"/proc/$p/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$prefix" && echo "$p $({ tr '\0' ' ' <"/proc/$p/cmdline"; } 2>/dev/null)"
  done
}
for _ in $(seq 1 10); do [ -z "$(left)" ] && break; sleep 1; done
[ -z "$(left)" ] || fail "Wine processes of $prefix still run 10 s after the scan: $(left | tr '\n' ';')"

if [ $failures -gt 0 ]; then echo "first scan: $failures failure(s)" >&2; exit 1; fi
echo "first scan: $file holds the letter's words, and no Wine process of the prefix is left"
