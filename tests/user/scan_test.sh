#!/usr/bin/env bash
# scripts/scan.sh as a person uses it: a rendered page into each format gives its words back; a
# page, an option or a folder that cannot serve gives a message and a non-zero status and leaves
# an earlier result and the stored settings as they were. An installation and keys of its own.
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
build=${DUDERIZ_BUILD:-build/mingw-i686}
work="$build/user-tests/scan"
rm -rf "$work" && mkdir -p "$work/out"
export DUDERIZ_SCAN_INSTALL="$work/install" DUDERIZ_SCAN_KEY='HKCU\Software\DudeRizScanTest'
export DUDERIZ_SCAN_LOG="$work/host.log"
trap '"$build/winerun.sh" reg delete "$DUDERIZ_SCAN_KEY" /f </dev/null >/dev/null 2>&1' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
scan() { bash scripts/scan.sh "$@" >"$work/stdout" 2>"$work/stderr"; }
expect_status() { # STATUS WHAT
  [ "$status" = "$1" ] || { fail "$2: status $status, expected $1"; sed 's/^/  | /' "$work/stdout" "$work/stderr" >&2; }
}

printf 'Quarterly harvest report\n\nThe orchard gave eleven crates of apples.\n' >"$work/page.txt"
tools/render-page.sh --size half "$work/page.txt" "$work/page.png" || exit 1

# format  reader of the file (read-back.py kind, or none for text)
for row in "txt -" "pdf pdf" "rtf rtf" "xls xlsx"; do
  set -- $row
  scan "$work/page.png" --out "$work/out/$1" --format "$1" --language English
  status=$?
  expect_status 0 "a page to .$1"
  grep -qx "$(realpath "$work/out/$1.$1") ([0-9]* bytes)" "$work/stdout" || fail ".$1: the file is not listed: $(cat "$work/stdout")"
  if [ "$2" = - ]; then cp "$work/out/$1.$1" "$work/read.txt"; else tools/read-back.py "$2" "$work/out/$1.$1" "$work/read.txt"; fi
  for word in Quarterly harvest orchard eleven crates apples; do
    grep -qw "$word" "$work/read.txt" || fail ".$1: no \"$word\" in what it reads back: $(tr '\n' ' ' <"$work/read.txt")"
  done
done
# PDF/A is on by default: the file keeps its title, and Ghostscript's note on the title it could
# not carry over (which reads "aborting conversion" while the conversion goes on) is not shown.
[ "$(pdfinfo "$work/out/pdf.pdf" | sed -n 's/^Title: *//p')" = pdf.pdf ] || fail ".pdf: the PDF/A lost its title"
scan "$work/page.png" --out "$work/out/pdf" --format pdf
status=$?
expect_status 0 "a page to .pdf again"
! grep -q DOCINFO "$work/stderr" || fail ".pdf: Ghostscript's title note is shown: $(cat "$work/stderr")"

# Three pages, two a document: two files, the second of the third page alone.
scan "$work/page.png" "$work/page.png" "$work/page.png" --out "$work/out/grouped" --format txt --pages-per-document 2
status=$?
expect_status 0 "two pages a document"
count() { cat "$1" 2>/dev/null | grep -o Quarterly | wc -l; }
[ "$(count "$work/out/grouped-1.txt")" = 2 ] || fail "grouped-1.txt does not hold two pages"
[ "$(count "$work/out/grouped-2.txt")" = 1 ] || fail "grouped-2.txt does not hold one page"
scan "$work/page.png" --out "$work/out/txt" --pages-per-document all
status=$?
expect_status 0 "back to one document"

# Runs that must fail over the earlier result out/txt.txt, which stays as it was.
cp -p "$work/out/txt.txt" "$work/earlier.txt"
printf 'not an image\n' >"$work/bad.png"
# arguments                                                       status  message on standard error
cases=(
  "$work/bad.png --out $work/out/txt|1|cannot read the image"
  "$work/missing.png --out $work/out/txt|2|page $(realpath -m "$work/missing.png"): no such file"
  "$work/page.png --out $work/nowhere/txt|3|does not exist"
  "$work/page.png --out $work/out/txt --format doc|2|unknown format doc"
  "$work/page.png --out $work/out/txt --language Klingon|2|no installed language Klingon"
  "$work/page.png --out $work/out/txt --pages-per-document 100|2|--pages-per-document takes 1 to 99"
  "$work/page.png|2|no --out BASE"
)
for row in "${cases[@]}"; do
  IFS='|' read -r arguments expected message <<<"$row"
  # shellcheck disable=SC2086
  scan $arguments
  status=$?
  expect_status "$expected" "scan $arguments"
  grep -qF -- "$message" "$work/stderr" || fail "scan $arguments: no \"$message\" in: $(cat "$work/stderr")"
  grep -q 'txt.txt (' "$work/stdout" && fail "scan $arguments lists txt.txt as its result"
  cmp -s "$work/earlier.txt" "$work/out/txt.txt" && [ ! "$work/out/txt.txt" -nt "$work/earlier.txt" ] \
    || fail "scan $arguments touched the earlier result"
done
# None of the refused options was stored: the next scan still writes text.
scan "$work/page.png" --out "$work/out/after"
status=$?
expect_status 0 "a scan after the refused ones"
[ -s "$work/out/after.txt" ] || fail "the refused options changed the stored format"

if [ $failures -gt 0 ]; then echo "scan tests: $failures failure(s)" >&2; exit 1; fi
echo "scan tests: every case passed"
