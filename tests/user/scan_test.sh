#!/usr/bin/env bash
# scripts/scan.sh as a person uses it: a rendered page into each format gives its words back;
# pages, folders and --out names in any script and with any sign work as given and are listed
# with their size on disk; every frame of a TIFF is a page; a page, an option or a folder that
# cannot serve gives a message and a non-zero status and leaves an earlier result and the stored
# settings as they were; nothing of the scan's Wine is left after it. An installation, keys and a
# Wine prefix of its own (nothing else's Wine runs in it, so what is left after a scan is the scan's).
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
build=${DUDERIZ_BUILD:-build/mingw-i686}
build=$(cd "$build" && pwd)
work="$build/user-tests/scan"
rm -rf "$work" && mkdir -p "$work/out"
export DUDERIZ_SCAN_INSTALL="$work/install" DUDERIZ_SCAN_KEY='HKCU\Software\DudeRizScanTest'
export DUDERIZ_SCAN_LOG="$work/host.log"
# Kept between runs: making a prefix takes most of a minute.
export DUDERIZ_WINEPREFIX="$build/user-tests/scan-prefix"
unset DUDERIZ_ENGINE_LAYOUT
trap '"$build/winerun.sh" reg delete "$DUDERIZ_SCAN_KEY" /f </dev/null >/dev/null 2>&1' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
scan() { bash scripts/scan.sh "$@" >"$work/stdout" 2>"$work/stderr"; }
expect_status() { # STATUS WHAT
  [ "$status" = "$1" ] || { fail "$2: status $status, expected $1"; sed 's/^/  | /' "$work/stdout" "$work/stderr" >&2; }
}
# The file is listed exactly once, under the name as given, with its size on disk now.
expect_listed() { # FILE WHAT
  local line
  line="$1 ($(stat -c %s "$1" 2>/dev/null) bytes)"
  [ "$(grep -cxF -- "$line" "$work/stdout")" = 1 ] || fail "$2: \"$line\" is not listed once in: $(cat "$work/stdout")"
}
# What a reader gives back of FILE, by its extension.
read_back() { # FILE
  case "$1" in
    *.txt) cat "$1" ;;
    *.pdf) pdftotext "$1" - 2>/dev/null ;;
    *.rtf) tools/read-back.py rtf "$1" "$work/read.txt" && cat "$work/read.txt" ;;
    *.xls) tools/read-back.py xlsx "$1" "$work/read.txt" && cat "$work/read.txt" ;;
  esac
}
expect_words() { # FILE WHAT
  local text word
  text=$(read_back "$1")
  for word in Quarterly harvest orchard eleven crates apples; do
    grep -qw "$word" <<<"$text" || { fail "$2: no \"$word\" in what $1 reads back: $(tr '\n' ' ' <<<"$text")"; return; }
  done
}

# The processes of the test's prefix: after a scan, none is left within 10 seconds.
left() {
  local p
  for p in $(pgrep -u "$(id -u)" . 2>/dev/null); do
    { tr '\0' '\n' <"/proc/$p/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$DUDERIZ_WINEPREFIX" \
      && echo "$p $({ tr '\0' ' ' <"/proc/$p/cmdline"; } 2>/dev/null)"
  done
}
wine_ends() { # WHAT
  for _ in $(seq 1 10); do [ -z "$(left)" ] && break; sleep 1; done
  [ -z "$(left)" ] || fail "$1: Wine processes of the scan's prefix run 10 s after it: $(left | tr '\n' ';')"
}

printf 'Quarterly harvest report\n\nThe orchard gave eleven crates of apples.\n' >"$work/page.txt"
tools/render-page.sh --size half "$work/page.txt" "$work/page.png" || exit 1

# Arguments are checked before any set-up: with no installation at all, a usage error and --help
# answer without building or starting anything.
(
  export DUDERIZ_SCAN_INSTALL="$work/never"
  bash scripts/scan.sh "$work/page.png" --out "$work/out/x" --layout diagonal >"$work/stdout" 2>"$work/stderr"
  echo $? >"$work/status"
  bash scripts/scan.sh --help >"$work/help" 2>&1
  echo $? >>"$work/status"
)
[ "$(tr '\n' ' ' <"$work/status")" = "2 0 " ] || fail "usage error and --help without an installation: statuses $(cat "$work/status")"
grep -q 'unknown layout diagonal' "$work/stderr" || fail "no message on the unknown layout: $(cat "$work/stderr")"
[ ! -e "$work/never" ] || fail "a usage error or --help set up an installation"
grep -q '^  4 *the set-up failed' "$work/help" && grep -q '^  130 ' "$work/help" || fail "--help lacks exit statuses 4 and 130"
! grep -q 'scan: setting up' "$work/stdout" "$work/help" || fail "a usage error or --help started the set-up"

# format  (the first scan also sets up the test's installation)
for f in txt pdf rtf xls; do
  scan "$work/page.png" --out "$work/out/$f" --format "$f" --language English
  status=$?
  expect_status 0 "a page to .$f"
  expect_listed "$work/out/$f.$f" ".$f"
  expect_words "$work/out/$f.$f" ".$f"
done
# PDF/A is on by default: the file keeps its title, and Ghostscript's note on the title it could
# not carry over (which reads "aborting conversion" while the conversion goes on) is not shown.
[ "$(pdfinfo "$work/out/pdf.pdf" | sed -n 's/^Title: *//p')" = pdf.pdf ] || fail ".pdf: the PDF/A lost its title"
scan "$work/page.png" --out "$work/out/pdf" --format pdf
status=$?
expect_status 0 "a page to .pdf again"
! grep -q DOCINFO "$work/stderr" || fail ".pdf: Ghostscript's title note is shown: $(cat "$work/stderr")"

# Pages named in every script and with every sign, in a folder of such a name, one document each
# (one scan for all of them); a name beginning with "-" after "--".
pagedir="$work/in/Ordner ä \"q\" 'v' [x] {y} #z %w \\ 頁"
mkdir -p "$pagedir"
page_names=("März Übersicht é.png" "страница.png" "頁面 ページ.png" 'quote".png' 'back\slash.png' '50% off.png'
            '[draft].png' '{x}.png' '#z.png' "it's.png" 'two  spaces .png' 'a:b*c?d<e>f|g.png' '-dash.png')
named_pages=()
for n in "${page_names[@]}"; do cp "$work/page.png" "$pagedir/$n"; named_pages+=("$pagedir/$n"); done
mkdir -p "$work/out/Seiten für Ämter"
base="$work/out/Seiten für Ämter/стр 頁 \"1\""
scan --out "$base" --format txt --pages-per-document 1 -- "${named_pages[@]}"
status=$?
expect_status 0 "${#named_pages[@]} pages of every name"
grep -qxF "scan: ${#named_pages[@]} page(s) into ${#named_pages[@]} file(s), format txt, language English" "$work/stdout" \
  || fail "pages of every name: the summary is not of ${#named_pages[@]} pages and files: $(head -1 "$work/stdout")"
for d in $(seq 1 "${#named_pages[@]}"); do
  expect_listed "$base-$d.txt" "the document of page ${page_names[$((d - 1))]}"
  expect_words "$base-$d.txt" "the document of page ${page_names[$((d - 1))]}"
done
[ "$(grep -c ' bytes)$' "$work/stdout")" = "${#named_pages[@]}" ] || fail "pages of every name: more files listed than written"

# --out folders and names, in text, in PDF and in PDF/A. A name that Ghostscript takes as it is
# titles the PDF/A; any other leaves it untitled.
#            folder/name                                 title of the PDF/A
out_names=("März/Brief an Müller|"
           "счёт/счёт №5|"
           "文書/請求書 2027|"
           "q\"uote's \\ back/50% off [draft] {x} #z|"
           "a:b*c?d<e>f|g/x:y|"
           "plain/letter-7 [v2] {a} #b|letter-7 [v2] {a} #b.pdf")
for row in "${out_names[@]}"; do
  name=${row%|*} title=${row##*|}
  mkdir -p "$work/out/$(dirname "$name")"
  for kind in txt pdf pdfa; do
    case $kind in txt) opts=(--format txt) f=txt ;; pdf) opts=(--format pdf --no-pdfa) f=pdf ;; pdfa) opts=(--format pdf --pdfa) f=pdf ;; esac
    file="$work/out/$name.$f"
    scan "$work/page.png" --out "$work/out/$name" "${opts[@]}" --pages-per-document all
    status=$?
    expect_status 0 "--out $name ($kind)"
    expect_listed "$file" "--out $name ($kind)"
    expect_words "$file" "--out $name ($kind)"
    [ "$(grep -c ' bytes)$' "$work/stdout")" = 1 ] || fail "--out $name ($kind): more than one file listed: $(cat "$work/stdout")"
    [ -z "$(find "$work/out/$(dirname "$name")" -name '.*scan-*')" ] || fail "--out $name ($kind): a temporary file is left"
    [ $kind = txt ] && continue
    markers=$(tools/pdfa-markers.py "$file")
    if [ $kind = pdfa ]; then
      tools/pdfa-markers.py --check "$file" 2>"$work/pdfa-faults" || fail "--out $name: not PDF/A-2b: $(cat "$work/pdfa-faults")"
      [ "$(pdfinfo "$file" | sed -n 's/^Title: *//p')" = "$title" ] || fail "--out $name: the PDF/A's title is \"$(pdfinfo "$file" | sed -n 's/^Title: *//p')\", not \"$title\""
    else
      grep -q 'pdfaid:part none' <<<"$markers" || ! grep -q 'pdfaid:part [0-9]' <<<"$markers" || fail "--out $name: PDF/A although --no-pdfa"
    fi
  done
done

# Three pages, two a document: two files, the second of the third page alone.
scan "$work/page.png" "$work/page.png" "$work/page.png" --out "$work/out/grouped" --format txt --pages-per-document 2
status=$?
expect_status 0 "two pages a document"
count() { grep -o Quarterly "$1" 2>/dev/null | wc -l; }
[ "$(count "$work/out/grouped-1.txt")" = 2 ] || fail "grouped-1.txt does not hold two pages"
[ "$(count "$work/out/grouped-2.txt")" = 1 ] || fail "grouped-2.txt does not hold one page"
# Every frame of a TIFF is a page: a two-frame TIFF and a PNG, one a document, are three files.
convert "$work/page.png" "$work/page.png" -compress group4 "$work/in/two frames №2.tif"
scan "$work/in/two frames №2.tif" "$work/page.png" --out "$work/out/framed" --pages-per-document 1
status=$?
expect_status 0 "a two-frame TIFF, one page a document"
grep -q '^scan: 3 page(s) into 3 file(s)' "$work/stdout" || fail "two frames and a page: $(head -1 "$work/stdout")"
for d in 1 2 3; do
  [ "$(count "$work/out/framed-$d.txt")" = 1 ] || fail "framed-$d.txt does not hold one page"
  expect_listed "$work/out/framed-$d.txt" "frame document $d"
done
scan "$work/in/two frames №2.tif" --out "$work/out/frames" --pages-per-document all
status=$?
expect_status 0 "a two-frame TIFF in one document"
grep -q '^scan: 2 page(s) into 1 file(s)' "$work/stdout" || fail "two frames in one file: $(head -1 "$work/stdout")"
[ "$(count "$work/out/frames.txt")" = 2 ] || fail "frames.txt does not hold both frames"

# --layout reaches the host's environment (what the engine it starts reads), for that scan only.
scan "$work/page.png" --out "$work/out/columns" --layout columns
status=$?
expect_status 0 "--layout columns"
grep -q '^engine layout: columns (DUDERIZ_ENGINE_LAYOUT)' "$work/host.log" || fail "--layout columns did not reach the host: $(grep -a layout "$work/host.log")"
grep -q 'layout columns$' "$work/stdout" || fail "--layout columns: not in the summary: $(head -1 "$work/stdout")"
scan "$work/page.png" --out "$work/out/columns"
status=$?
expect_status 0 "a scan after --layout columns"
! grep -q '^engine layout:' "$work/host.log" || fail "--layout stayed for the next scan"

# BASE.pdf without --format chooses PDF (and stores it); back to text after.
scan "$work/page.png" --out "$work/out/chosen.pdf" --no-pdfa
status=$?
expect_status 0 "--out chosen.pdf"
expect_listed "$work/out/chosen.pdf" "--out chosen.pdf"
grep -q 'format pdf' "$work/stdout" || fail "--out chosen.pdf did not choose PDF: $(head -1 "$work/stdout")"
# --help shows it without starting Wine, once Wine has saved it as it ended after the scan.
wine_ends "--out chosen.pdf"
bash scripts/scan.sh --help >"$work/help" 2>&1
grep -q '^  format pdf \[txt\], language English ' "$work/help" || fail "--help does not show the stored PDF: $(grep -A1 '^Stored' "$work/help")"
[ -z "$(left)" ] || fail "--help started Wine"
scan "$work/page.png" --out "$work/out/txt" --format txt --pages-per-document all
status=$?
expect_status 0 "back to text"

# Runs that must fail over the earlier result out/txt.txt, which stays as it was.
cp -p "$work/out/txt.txt" "$work/earlier.txt"
bad="$work/in/плохо \"x\".png"
printf 'not an image\n' >"$bad"
refused() { # STATUS MESSAGE ARGUMENTS...
  local expected=$1 message=$2
  shift 2
  scan "$@"
  status=$?
  expect_status "$expected" "scan $*"
  grep -qF -- "$message" "$work/stderr" || fail "scan $*: no \"$message\" in: $(cat "$work/stderr")"
  ! grep -q 'txt.txt (' "$work/stdout" || fail "scan $* lists txt.txt as its result"
  cmp -s "$work/earlier.txt" "$work/out/txt.txt" && [ ! "$work/out/txt.txt" -nt "$work/earlier.txt" ] \
    || fail "scan $* touched the earlier result"
}
refused 1 "document 1 has no file $work/out/txt.txt: cannot read the image page 1 ($bad)" "$bad" --out "$work/out/txt"
refused 1 "$work/out/txt.txt is a file from an earlier scan, left as it was" "$bad" --out "$work/out/txt"
mkdir -p "$work/out/folder.txt"
refused 1 "$work/out/folder.txt is a folder, left as it was" "$work/page.png" --out "$work/out/folder" --format txt
refused 2 "page $work/missing.png: no such file" "$work/missing.png" --out "$work/out/txt"
refused 2 "page $work/in: not a file" "$work/in" --out "$work/out/txt"
refused 3 "does not exist" "$work/page.png" --out "$work/nowhere/txt"
refused 2 "unknown format doc" "$work/page.png" --out "$work/out/txt" --format doc
refused 2 "no installed language Klingon" "$work/page.png" --out "$work/out/txt" --language Klingon
refused 2 "--pages-per-document takes 1 to 99" "$work/page.png" --out "$work/out/txt" --pages-per-document 100
refused 2 "--pages-per-document takes 1 to 99" "$work/page.png" --out "$work/out/txt" --pages-per-document 0
refused 2 "unknown layout diagonal" "$work/page.png" --out "$work/out/txt" --layout diagonal
refused 2 "ends in .pdf but --format is txt" "$work/page.png" --out "$work/out/txt.pdf" --format txt
refused 2 "names a folder" "$work/page.png" --out "$work/out/"
refused 2 "is a folder" "$work/page.png" --out "$work/out"
refused 2 "no --out BASE" "$work/page.png"
refused 2 "unknown option --colour" "$work/page.png" --out "$work/out/txt" --colour
for option in --format --language --pages-per-document --layout --out; do
  refused 2 "$option needs a value, not an empty one" "$work/page.png" --out "$work/out/txt" "$option" ''
  refused 2 "$option needs a value" "$work/page.png" --out "$work/out/txt" "$option"
done
refused 2 "an empty page name" '' --out "$work/out/txt"
# None of the refused options was stored: the next scan still writes text.
scan "$work/page.png" --out "$work/out/after"
status=$?
expect_status 0 "a scan after the refused ones"
[ -s "$work/out/after.txt" ] || fail "the refused options changed the stored format"

# The host stand-in itself, handed a name that its ANSI code page cannot hold, says so.
hostrun() { if [ -n "${DISPLAY:-}" ]; then "$@"; else xvfb-run -a "$@"; fi; }
hostrun "$build/winerun.sh" "$work/install/Pagenta.exe" ocr "Z:$(tr / '\\' <<<"$pagedir")\\страница.png" \
  --out "Z:$(tr / '\\' <<<"$work/out")\\host" --engine-root "$DUDERIZ_SCAN_KEY\\Engines" --plugin-key "$DUDERIZ_SCAN_KEY\\Plugin" \
  </dev/null >"$work/stdout" 2>"$work/stderr"
status=$?
expect_status 2 "the host stand-in with a Cyrillic page name"
grep -q 'ocr: page ".*\\страница.png": this name cannot be held in the ANSI code page [0-9]' "$work/stderr" \
  || fail "the host stand-in does not name the page and the code page: $(cat "$work/stderr")"

scan "$work/page.png" --out "$work/out/last"
status=$?
expect_status 0 "the last scan"
wine_ends "the last scan"

if [ $failures -gt 0 ]; then echo "scan tests: $failures failure(s)" >&2; exit 1; fi
echo "scan tests: every case passed"
