#!/usr/bin/env bash
# Scans your own pages: the host stand-in hands them to the plug-in, which has the reference engine
# (Tesseract) write one text, PDF, RTF or workbook file per document. Checks its arguments first,
# then sets up what it needs on a bare machine (packages, builds, the reference installation in
# build/reference-engine/), keeps the settings in the plug-in's key of the build's Wine prefix (the
# ones the configuration dialog edits), and runs the scan on a virtual display. See --help.
set -uo pipefail
caller=$PWD
original=("$@")
cd "$(dirname "${BASH_SOURCE[0]}")/.."
self=$PWD/scripts/scan.sh
. tools/locale.sh

# The host's own keys, so that the configuration dialog and a scan share the settings; the tests
# name an installation and keys of their own.
install=${DUDERIZ_SCAN_INSTALL:-build/reference-engine}
engine_root=${DUDERIZ_SCAN_KEY:+$DUDERIZ_SCAN_KEY\\Engines}
engine_root=${engine_root:-'HKCU\Software\Pagenta\Engines'}
plugin_key=${DUDERIZ_SCAN_KEY:+$DUDERIZ_SCAN_KEY\\Plugin}
plugin_key=${plugin_key:-'HKCU\Software\Pagenta\Plugins\DUDERIZ11'}
private_key="$plugin_key\\Private"
run=build/mingw-i686/winerun.sh
setup_log=build/scan-setup.log
formats=(txt pdf rtf xls)
format_names=("plain text" "searchable PDF (page images under an invisible text layer)"
              "RTF (the recognised text, one paragraph per line, a page break between pages)" "workbook (Office Open XML, one sheet per page)")
layouts=(auto columns lines best)

die() { local status=$1; shift; echo "scan: $*" >&2; exit "$status"; }
winpath() { printf 'Z:%s' "$(realpath -m "$1" | tr / '\\')"; }
# A path of the scan's own folder as the host gets it (its pages are links, not to be followed).
stagepath() { local p=$1; printf 'Z:%s' "${p//\//\\}"; }
quiet_wine() { "$run" "$@" </dev/null 2>/dev/null | tr -d '\r'; }
# xvfb-run's X server goes away with Wine's desktop window still on it; its "X connection ...
# broken" line says nothing to the user.
virtual_display() {
  local status=0
  xvfb-run -a -s "-screen 0 1280x1024x24" "$@" 2> >(grep --line-buffered -v '^X connection to .* broken' >&2) || status=$?
  wait
  return $status
}

# "NUMBER NAME,CODE" per language of the installation's table, without Wine: the table that
# register.sh copies into the engine's Language key.
conf_languages() {
  [ -f "$install/Engine/ReferenceEngine.conf" ] || return 0
  sed -n 's/^language \([1-7]\) *= *\([^,]*[^, ]\) *,.*$/\1 \2,\1/p' "$install/Engine/ReferenceEngine.conf" | tr -d '\r'
}
# "NUMBER NAME,CODE" per installed language, in the order the engine registered them.
languages() {
  quiet_wine reg query "$engine_root\\DUDERIZ11 1\\Language" | sed -n 's/^ *\([0-9][0-9]*\) *REG_SZ *\(.*\)$/\1 \2/p'
}
tesseract_code() {
  sed -n "s/^language $1 *= *[^,]*, *//p" "$install/Engine/ReferenceEngine.conf" | tr -d ' \r'
}

# "NAME=VALUE" per stored setting.
stored() {
  quiet_wine reg query "$private_key" | sed -n 's/^ \{4\}\(.*[^ ]\) \{4\}REG_[A-Z_]* \{4\}\(.*\)$/\1=\2/p; s/^ \{4\}\(.*[^ ]\) \{4\}REG_[A-Z_]*$/\1=/p'
}
# The same from the prefix's registry file, without starting Wine (for --help): as Wine last
# saved it, a few seconds after the last scan at most.
stored_from_file() {
  local prefix=${DUDERIZ_WINEPREFIX:-build/mingw-i686/wine/prefix} key=${private_key#HKCU\\}
  [ -f "$prefix/user.reg" ] || return 0
  key=${key//\\/\\\\}
  header="[$key]" awk '
    index($0, ENVIRON["header"]) == 1 { inside = 1; next }
    /^\[/ { inside = 0 }
    inside && /^"/ {
      line = $0; sub(/^"/, "", line); name = line; sub(/".*$/, "", name); value = line; sub(/^[^"]*"=/, "", value)
      if (value ~ /^dword:/) value = "0x" substr(value, 7)
      else { sub(/^"/, "", value); sub(/"$/, "", value) }
      print name "=" value
    }' "$prefix/user.reg"
}
stored_value() { printf '%s\n' "$settings" | sed -n "s/^$1=//p" | head -1; }
dword() { local v=$1; [ -n "$v" ] && printf '%d' "$v" || printf '%s' "$2"; }

usage() {
  cat <<EOF
Usage: bash scripts/scan.sh PAGE... --out BASE [OPTIONS]
       bash scripts/scan.sh --configure      the configuration dialog, on your display

Recognises the page images (PNG, JPEG, TIFF, BMP, PNM, GIF, WebP; 300 dpi reads best; every
frame of a multi-page TIFF is a page) with the reference engine and writes BASE.txt, .pdf, .rtf
or .xls: one file for all pages, or with --pages-per-document N one file per N pages, named
BASE-1, BASE-2, ... BASE's folder must exist. Names may hold any letter or sign: the scan hands
the host names of its own and gives the files yours. BASE may end in the format's extension:
BASE.pdf with no --format chooses PDF; with another --format it is refused. "--" ends the
options (for a page whose name begins with "-").

Options (each one but --layout is stored and stays for later scans and for the dialog):
  --format FORMAT            txt, pdf, rtf or xls
  --language NAME            an installed language, by name or by its Tesseract code
  --pages-per-document N     1 to 99 pages per file, or "all" for one file of every page
  --pdfa, --no-pdfa          ask for PDF/A when the PDF/A library is installed (the PDFA value)
  --layout LAYOUT            for this scan only, how the engine finds the text's order:
                               auto     Tesseract's automatic layout (page-segmentation, 3):
                                        letters, newspaper and magazine columns, photographs
                               columns  one column of text (mode 4): forms, labels beside
                                        their boxed answers
                               lines    one block of lines (mode 6): till receipts, price
                                        lists, where an item and its price stay one line
                               best     reads in doubt both ways and keeps the reading with the
                                        higher word confidence (the installation's default)
                             The lasting choice is the "layout" key of
                             $install/Engine/ReferenceEngine.conf (see the README)
  --help                     this text

Formats:
EOF
  local i
  for i in 0 1 2 3; do printf '  %-5s %s\n' "${formats[$i]}" "${format_names[$i]}"; done
  echo
  if [ ! -f "$install/Engine/ReferenceEngine.conf" ]; then
    echo "Installed languages and stored settings: shown once the first scan has set up the reference"
    echo "installation (its Tesseract data decides the languages)."
  else
    echo "Installed languages (registered by the reference engine; Tesseract's data decides which):"
    local n rest
    while read -r n rest; do
      [ -n "$n" ] || continue
      local name=${rest%,*} code=${rest##*,} tess
      tess=$(tesseract_code "$code")
      printf '  %-22s %s\n' "$name" "${tess:-engine code $code}"
    done < <(conf_languages)
    if [ -n "${settings+set}" ]; then
      echo
      local format language mode pages pdfa
      format=$(dword "$(stored_value Format)" 0)
      language=$(stored_value 'Primary Language')
      mode=$(dword "$(stored_value 'Page Single File')" 0)
      pages=$(dword "$(stored_value PagesToFile)" 1)
      pdfa=$(dword "$(stored_value PDFA)" 1)
      [ "$format" -ge 0 ] 2>/dev/null && [ "$format" -le 3 ] || format=0
      language=${language#*,}; language=${language%,*}
      [ "$mode" = 0 ] && pages=all
      cat <<EOF
Stored now (a setting never stored takes the plug-in's default, in brackets):
  format ${formats[$format]} [txt], language ${language:-Simplified Chinese} [Simplified Chinese, engine
  code 0, which the reference engine reads as English], pages per document $pages [all],
  PDF/A $([ "$pdfa" = 0 ] && echo off || echo on) [on]
EOF
    fi
  fi
  cat <<EOF

The first scan on a machine sets up what it needs, one line per step: the Debian packages of
scripts/setup.sh (with sudo when you are not root), the builds, the reference installation and its
registration in the build's Wine prefix (about 5 minutes; its lines in $setup_log).
Wine ends with the scan: its programs stop within seconds after it, unless other Wine programs of
the prefix run on your display (then close them, or run tools/winestop.sh).

Exit status:
  0    done: every document's file is listed, with its size on disk, and was written by this scan
  1    failed: the engine did not start, a page could not be read, or a document got no new file
       (named with the engine's reason; a file left from an earlier scan stays as it was and is
       named, never listed)
  2    usage: an unknown option or value, an empty value, no page, no --out, an --out extension
       that contradicts --format, or a page that does not exist; nothing is stored
  3    BASE's folder is missing or cannot be written; nothing was scanned
  4    the set-up failed (packages, build or registration; see $setup_log)
  130  interrupted; no file of yours is left half-written
The host stand-in's own log of the last scan: build/scan-last.log.
EOF
}

# --- The arguments, checked before anything is set up or started. ---
pages=() out= format= language= per_document= pdfa= layout= configure=0 help=0 options=1
while [ $# -gt 0 ]; do
  if [ $options = 1 ]; then
    case "$1" in
      --help|-h) help=1; shift; continue ;;
      --configure) configure=1; shift; continue ;;
      --out|--format|--language|--pages-per-document|--layout)
        [ $# -ge 2 ] || die 2 "$1 needs a value (see --help)"
        [ -n "$2" ] || die 2 "$1 needs a value, not an empty one (see --help)"
        case "$1" in
          --out) out=$2 ;; --format) format=$2 ;; --language) language=$2 ;;
          --pages-per-document) per_document=$2 ;; --layout) layout=$2 ;;
        esac
        shift 2; continue ;;
      --out=*|--format=*|--language=*|--pages-per-document=*|--layout=*)
        die 2 "write ${1%%=*} VALUE, with a space (see --help)" ;;
      --pdfa) pdfa=1; shift; continue ;;
      --no-pdfa) pdfa=0; shift; continue ;;
      --) options=0; shift; continue ;;
      -?*) die 2 "unknown option $1 (see --help; \"--\" before a page whose name begins with \"-\")" ;;
    esac
  fi
  [ -n "$1" ] || die 2 "an empty page name"
  pages+=("$1"); shift
done

if [ $help = 1 ]; then
  [ -f "$install/Engine/ReferenceEngine.conf" ] && settings=$(stored_from_file)
  usage
  exit 0
fi
if [ $configure = 1 ]; then
  [ -n "${DISPLAY:-}" ] || die 2 "the dialog needs a display that you see (DISPLAY is not set); without one, set the values with --format, --language and --pages-per-document"
fi

# Pages and BASE as the caller named them, from the caller's folder.
from_caller() { case "$1" in /*) printf '%s' "$1" ;; *) printf '%s' "$caller/$1" ;; esac; }
for i in "${!pages[@]}"; do pages[$i]=$(from_caller "${pages[$i]}"); done
index=
if [ -n "$format" ]; then
  for i in 0 1 2 3; do [ "${formats[$i]}" = "${format#.}" ] && index=$i; done
  [ -n "$index" ] || die 2 "unknown format $format: txt, pdf, rtf or xls"
fi
if [ -n "$per_document" ] && [ "$per_document" != all ]; then
  [[ "$per_document" =~ ^[0-9]{1,2}$ ]] && [ "$((10#$per_document))" -ge 1 ] || die 2 "--pages-per-document takes 1 to 99, or all"
  per_document=$((10#$per_document))
fi
if [ -n "$layout" ]; then
  case " ${layouts[*]} " in *" $layout "*) ;; *) die 2 "unknown layout $layout: auto, columns, lines or best (see --help)" ;; esac
fi

if [ $configure = 0 ]; then
  [ ${#pages[@]} -gt 0 ] || die 2 "no page given (usage: scan.sh PAGE... --out BASE; see --help)"
  [ -n "$out" ] || die 2 "no --out BASE: where should the file go? (see --help)"
  case "$out" in */|*/.|*/..|.|..) die 2 "--out $out names a folder: give the file's name in it, e.g. ${out%/}/letter" ;; esac
  out=$(from_caller "$out")
  [ -d "$out" ] && die 2 "--out $out is a folder: give the file's name in it, e.g. $out/letter"
  # BASE.ext: the extension chooses the format, or must agree with --format.
  ext=${out##*/}; ext=${ext##*.}
  if [ "$ext" != "${out##*/}" ]; then
    for i in 0 1 2 3; do
      [ "${ext,,}" = "${formats[$i]}" ] || continue
      if [ -n "$index" ] && [ "$index" != "$i" ]; then
        die 2 "--out ${out##*/} ends in .$ext but --format is ${formats[$index]}: drop the extension, or make them agree"
      fi
      index=$i format=${formats[$i]} out=${out%.*}
    done
  fi
  [ -n "${out##*/}" ] || die 2 "--out needs a file name, not only an extension"
  for page in "${pages[@]}"; do
    [ -e "$page" ] || die 2 "page $page: no such file"
    [ -f "$page" ] || die 2 "page $page: not a file"
    [ -r "$page" ] || die 2 "page $page: cannot be read"
  done
  folder=$(dirname "$out")
  [ -d "$folder" ] || die 3 "the folder $folder of $out does not exist (create it first: mkdir -p \"$folder\")"
  [ -w "$folder" ] && [ -x "$folder" ] || die 3 "the folder $folder of $out cannot be written"
fi

# --- The set-up, once per machine and again after a rebuild. ---

# The installation is up to date when it holds every file, none older than the build's.
installed_files() {
  local f
  for f in Pagenta.exe DUDERIZ.dll DudeRiz11Res.dll Framework.dll TavoCommonLib.dll ZELOCR.dll \
           Engine/QUEN_OCR32_DLL.dll Engine/ReferenceEngine.conf Engine/ocr-bridge PdfA/PdfAConverter.dll \
           PdfA/PdfAIntent.ps register.sh; do
    [ -f "$install/$f" ] || return 1
  done
  for f in Pagenta.exe DUDERIZ.dll DudeRiz11Res.dll Framework.dll TavoCommonLib.dll reference/ZELOCR.dll \
           reference/QUEN_OCR32_DLL.dll:Engine reference/PdfAConverter.dll:PdfA reference/PdfAIntent.ps:PdfA; do
    local from=${f%%:*} into=
    [ "$from" = "$f" ] || into=${f#*:}/
    [ ! "build/mingw-i686/bin/$from" -nt "$install/$into$(basename "$from")" ] || return 1
  done
  [ ! build/native/bin/ocr-bridge -nt "$install/Engine/ocr-bridge" ] || return 1
  [ -x "$run" ]
}
tools_present() {
  local t
  for t in xvfb-run wine cmake i686-w64-mingw32-g++-posix clang-14 tesseract identify convert gs; do
    command -v "$t" >/dev/null 2>&1 || return 1
  done
}
setup_failed() {
  echo "scan: $1 failed; its last lines:" >&2
  tail -15 "$setup_log" | sed 's/^/  | /' >&2
  die 4 "the set-up failed (all its lines: $setup_log)"
}
# apt-get's lines condensed into one line per tenth of the packages fetched and set up.
package_progress() {
  local total=0 fetched=0 set_up=0 shown_fetched=-1 shown_set_up=-1 line
  while IFS= read -r line; do
    printf '%s\n' "$line" >>"$setup_log"
    case "$line" in
      'setup: installing '*) echo "scan: packages: installing the missing ones (their names: $setup_log)" ;;
      setup:*) echo "scan: ${line#setup: }" ;;
      *' newly installed'*)
        total=$(sed -n 's/.* \([0-9][0-9]*\) newly installed.*/\1/p' <<<"$line")
        echo "scan: packages: ${total:-some} to fetch and set up" ;;
      Get:*)
        fetched=${line#Get:}; fetched=${fetched%% *}
        [[ $fetched =~ ^[0-9]+$ ]] && [ "${total:-0}" -gt 0 ] || continue
        [ $((fetched * 10 / total)) -gt $shown_fetched ] || continue
        shown_fetched=$((fetched * 10 / total)); echo "scan: packages: fetched $fetched of $total" ;;
      'Setting up '*)
        set_up=$((set_up + 1))
        [ "${total:-0}" -gt 0 ] || continue
        [ $((set_up * 10 / total)) -gt $shown_set_up ] || continue
        shown_set_up=$((set_up * 10 / total)); echo "scan: packages: set up $set_up of $total" ;;
    esac
  done
}
# The builds' [NN%] lines condensed into one line per tenth, for each build in turn.
build_progress() {
  local shown=-1 build=0 names=("the recogniser (native)" "the Windows parts (mingw-i686)") line p
  while IFS= read -r line; do
    printf '%s\n' "$line" >>"$setup_log"
    if [[ $line == *'Built target ocr-bridge'* ]] && [ $build = 0 ]; then
      # A build of some targets counts in the whole project's steps: its end is said as such.
      echo "scan: building ${names[0]}: done"
      build=1 shown=-1
    elif [[ $line =~ ^\[\ *([0-9]+)%\] ]]; then
      # Several targets in one build count from 0 each: the furthest so far stands for all.
      p=${BASH_REMATCH[1]}
      if [ $((p / 10)) -gt $shown ]; then
        shown=$((p / 10))
        echo "scan: building ${names[$build]}: $p %"
      fi
    elif [[ $line == 'reference engine installed in'* ]]; then
      echo "scan: building ${names[1]}: done"
      echo "scan: registering the engine in the build's Wine prefix (its first start sets the prefix up: about a minute)"
    fi
  done
}

if [ -z "${DUDERIZ_SCAN_INNER:-}" ]; then
  if ! tools_present || ! installed_files; then
    mkdir -p build
    : >"$setup_log"
    echo "scan: setting up, once: packages, builds, the reference installation in $install (lines in $setup_log)"
    if ! tools_present; then
      echo "scan: step 1 of 3: the Debian packages of scripts/setup.sh ($([ "$(id -u)" = 0 ] && echo as root || echo with sudo))"
      bash scripts/setup.sh 2>&1 | package_progress
      [ "${PIPESTATUS[0]}" = 0 ] && tools_present || setup_failed "installing the packages"
    else
      echo "scan: step 1 of 3: the Debian packages are there"
    fi
    echo "scan: step 2 of 3: configuring the builds"
    { [ -f build/native/CMakeCache.txt ] || cmake --preset native; } >>"$setup_log" 2>&1 || setup_failed "configuring the native build"
    { [ -f build/mingw-i686/CMakeCache.txt ] || cmake --preset mingw-i686; } >>"$setup_log" 2>&1 || setup_failed "configuring the mingw-i686 build"
    echo "scan: step 3 of 3: building and installing the reference engine in $install"
    # Its registration starts Wine: on a display, like every Wine program of the scan.
    display=virtual_display
    [ -n "${DISPLAY:-}" ] && display=
    DUDERIZ_WINE_PERSIST=0 $display bash scripts/install-reference-engine.sh --dest "$install" --engine-root "$engine_root" \
      --no-setup 2>&1 | build_progress
    [ "${PIPESTATUS[0]}" = 0 ] || setup_failed "building or installing"
    echo "scan: set up; scanning"
  fi
  # Every Wine program of one scan on one display: a program started without a display would
  # leave the prefix's desktop without one for the programs that follow it.
  if [ -z "${DISPLAY:-}" ]; then
    (cd "$caller" && DUDERIZ_SCAN_INNER=virtual virtual_display bash "$self" "${original[@]}")
    status=$?
    wait
    exit $status
  fi
fi

# --- The scan, on a display. ---
mkdir -p build
# The Wine of this scan ends with it: a prefix whose wineserver was not running before stops on
# its own about 2 seconds after the last program (tools/wineboot.sh would keep it 5 minutes).
# One that was running is another program's (a viewer on your display, the tests), and stays.
export DUDERIZ_WINE_PERSIST=0
settings_registered() {
  local named
  named=$(quiet_wine reg query "$engine_root\\DUDERIZ11 1" /v "Exe RegPath" | sed -n 's/.*REG_SZ *//p')
  [ "$named" = "$(winpath "$install/Engine")" ]
}
if ! settings_registered; then
  echo "scan: registering the engine of $install in the Wine prefix ${DUDERIZ_WINEPREFIX:-build/mingw-i686/wine/prefix}"
  mkdir -p build && : >"$setup_log"
  WINE="$PWD/$run" "$install/register.sh" --engine-root "$engine_root" >>"$setup_log" 2>&1 && settings_registered \
    || setup_failed "registering the engine"
fi
settings=$(stored)

if [ $configure = 1 ]; then
  echo "scan: the configuration dialog opens on display $DISPLAY; OK saves, Cancel keeps the settings"
  "$run" "$install/Pagenta.exe" config --engine-root "$engine_root" --plugin-key "$plugin_key" </dev/null
  status=$?
  [ $status -le 1 ] || status=1
  exit $status
fi

# The host is an ANSI program: it cannot name a file whose name its code page lacks, nor can
# Ghostscript's PDF/A take every sign. It gets names of the scan's own in a private folder; the
# person's names are used only here, in UTF-8.
tmp=${TMPDIR:-/tmp}
[[ $tmp =~ ^[A-Za-z0-9/._-]+$ ]] && [ -d "$tmp" ] && [ -w "$tmp" ] || tmp=/tmp
stage=$(mktemp -d "$tmp/duderiz-scan.XXXXXX") || die 1 "cannot make a private folder in $tmp"
partial=
cleanup() { rm -rf "$stage"; [ -z "$partial" ] || rm -f -- "$partial"; }
trap cleanup EXIT
trap 'cleanup; echo "scan: interrupted; no file of yours was left half-written" >&2; exit 130' INT TERM HUP
mkdir "$stage/pages" "$stage/out"

# Checked before anything is stored, so that a mistyped command changes nothing.
regs=()
[ -n "$index" ] && regs+=("\"Format\"=dword:$(printf '%08x' "$index")")
if [ -n "$language" ]; then
  chosen=
  while read -r n rest; do
    [ -n "$n" ] || continue
    name=${rest%,*} code=${rest##*,}
    tess=$(tesseract_code "$code")
    if [ "${name,,}" = "${language,,}" ] || [ "$tess" = "$language" ]; then chosen="$n,$name,$code"; break; fi
  done < <(languages)
  [ -n "$chosen" ] || die 2 "no installed language $language (see --help for the list)"
  regs+=("\"Primary Language\"=\"$chosen\"")
fi
if [ -n "$per_document" ]; then
  if [ "$per_document" = all ]; then
    regs+=('"Page Single File"=dword:00000000')
  else
    regs+=('"Page Single File"=dword:00000001' "\"PagesToFile\"=dword:$(printf '%08x' "$per_document")")
  fi
fi
[ -n "$pdfa" ] && regs+=("\"PDFA\"=dword:0000000$pdfa")

if [ ${#regs[@]} -gt 0 ]; then
  regfile=$stage/settings.reg
  { echo REGEDIT4; echo; echo "[${private_key/HKCU/HKEY_CURRENT_USER}]"; printf '%s\n' "${regs[@]}"; } >"$regfile"
  "$run" reg import "$(winpath "$regfile")" </dev/null >/dev/null 2>&1 || die 1 "cannot store the settings in $plugin_key"
  settings=$(stored)
fi

mode=$(dword "$(stored_value 'Page Single File')" 0)
per=$(dword "$(stored_value PagesToFile)" 1)
[ "$per" -ge 1 ] 2>/dev/null && [ "$per" -le 99 ] || per=1
index=$(dword "$(stored_value Format)" 0); [ "$index" -ge 0 ] 2>/dev/null && [ "$index" -le 3 ] || index=0
ext=${formats[$index]}


# Every frame of a multi-page TIFF is a page: when pages go to documents in groups, each frame
# becomes a page of its own, so that the plug-in's grouping counts what the person sees.
staged=() shown_as=() total=0 n=0
for page in "${pages[@]}"; do
  n=$((n + 1))
  suffix=${page##*/}; suffix=${suffix##*.}
  [[ $suffix =~ ^[A-Za-z0-9]{1,5}$ ]] && [ "$suffix" != "${page##*/}" ] && suffix=.${suffix,,} || suffix=
  name=$(printf 'page-%03d%s' "$n" "$suffix")
  ln -s "$(realpath "$page")" "$stage/pages/$name"
  read -r kind frames < <(identify -ping -format '%m %n\n' "$stage/pages/$name" 2>/dev/null | head -1)
  [[ ${frames:-} =~ ^[0-9]+$ ]] && [ "$kind" = TIFF ] || frames=1
  if [ "$frames" -gt 1 ] && [ "$mode" != 0 ]; then
    for f in $(seq 0 $((frames - 1))); do
      framed=$(printf 'page-%03d-frame-%03d.tif' "$n" "$((f + 1))")
      convert "$stage/pages/$name[$f]" "$stage/pages/$framed" 2>/dev/null \
        || die 1 "page $page: cannot take frame $((f + 1)) of its $frames apart"
      staged+=("$stage/pages/$framed"); shown_as+=("$page (frame $((f + 1)))")
    done
  else
    staged+=("$stage/pages/$name"); shown_as+=("$page")
  fi
  total=$((total + frames))
done
documents=1
[ "$mode" != 0 ] && documents=$(( (${#staged[@]} + per - 1) / per ))

args=()
for page in "${staged[@]}"; do args+=("$(stagepath "$page")"); done
# A document's own name where the host, Wine's file names and Ghostscript take it as it is (the
# PDF keeps it as its title); any other is "untitled (N)", which Ghostscript leaves untitled.
safe_name='^[A-Za-z0-9][]A-Za-z0-9 _.,+=@!&~#{}[-]{0,99}$'
finals=() bases=()
for d in $(seq 1 "$documents"); do
  if [ "$documents" = 1 ]; then finals+=("$out.$ext"); else finals+=("$out-$d.$ext"); fi
  base=${finals[$((d - 1))]##*/}; base=${base%.*}
  [[ $base =~ $safe_name ]] && [[ $base != *[.\ ] ]] || base="untitled ($d)"
  bases+=("$base")
  args+=(--out "$(stagepath "$stage/out/$base")")
done

# The scan's own names back to the person's, in what the host and the engine say; the longest
# first, so that page-001 never stands for part of page-001-frame-002.
names_from=() names_to=()
for i in $(seq "${#staged[@]}" -1 1); do
  names_from+=("$(stagepath "${staged[$((i - 1))]}")" "${staged[$((i - 1))]}")
  names_to+=("${shown_as[$((i - 1))]}" "${shown_as[$((i - 1))]}")
done
for i in $(seq "$documents" -1 1); do
  b=$stage/out/${bases[$((i - 1))]}
  names_from+=("$(stagepath "$b").$ext" "$(stagepath "$b")." "$b.$ext")
  names_to+=("${finals[$((i - 1))]}" "${finals[$((i - 1))]%.*}." "${finals[$((i - 1))]}")
done
personal() {
  local text=$1 i
  for i in "${!names_from[@]}"; do text=${text//"${names_from[$i]}"/"${names_to[$i]}"}; done
  printf '%s' "$text"
}
# The host's line on a document without a file is said again below, with the engine's reason.
translate() {
  local line
  while IFS= read -r line; do
    line=${line%$'\r'}
    [[ $line =~ ^ocr:\ document\ [0-9]+\ has\ no\ output\ file ]] && continue
    personal "$line"; echo
  done
}

engine_log="$install/Engine/ReferenceEngine.log"
log_start=$(stat -c %s "$engine_log" 2>/dev/null || echo 0)
log=${DUDERIZ_SCAN_LOG:-build/scan-last.log}
${layout:+env DUDERIZ_ENGINE_LAYOUT=$layout} "$run" "$install/Pagenta.exe" ocr "${args[@]}" --engine-root "$engine_root" \
  --plugin-key "$plugin_key" </dev/null >"$log" 2> >(translate >&2)
status=$?
wait
language=$(stored_value 'Primary Language'); language=${language#*,}; language=${language%,*}
echo "scan: $total page(s) into $documents file(s), format $ext, language ${language:-by the engine default}${layout:+, layout $layout}"

# Each document's file: only one the host listed as written by this run, moved under the
# person's name through a temporary name beside it, so a failed copy leaves the earlier file.
new_log=$(tail -c +"$((log_start + 1))" "$engine_log" 2>/dev/null | tr -d '\r')
delivered=0
for d in $(seq 1 "$documents"); do
  staged_file="$stage/out/${bases[$((d - 1))]}.$ext" final=${finals[$((d - 1))]}
  if [ -f "$staged_file" ] && grep -aqF "output $(stagepath "$staged_file") (" "$log"; then
    if [ -d "$final" ]; then echo "scan: document $d: $final is a folder, left as it was; the document has no file" >&2; continue; fi
    partial="$(dirname "$final")/.${final##*/}.scan-$$"
    if cp -- "$staged_file" "$partial" 2>/dev/null && mv -fT -- "$partial" "$final" 2>/dev/null; then
      note=
      [ "$ext" = pdf ] && grep -aqF "pdfa $(stagepath "$staged_file"): failed" "$log" && note=", not PDF/A: the conversion failed"
      echo "$final ($(stat -c %s "$final") bytes$note)"
      [ -z "$note" ] && delivered=$((delivered + 1))
    else
      rm -f -- "$partial"
      echo "scan: document $d: cannot write $final" >&2
    fi
    continue
  fi
  # The engine's line on this document of this scan (its folder's name is the scan's own).
  reason=
  while IFS= read -r line; do
    for named in "${bases[$((d - 1))]}.$ext: " "${bases[$((d - 1))]}.: " "${bases[$((d - 1))]}: "; do
      [[ $line == *"${stage##*/}"*"$named"* ]] && { reason=${line#*"$named"}; break; }
    done
  done <<<"$new_log"
  if [ -n "$reason" ]; then reason=": $(personal "$reason")"; else reason=" (the engine gave no reason; the host's lines: $log)"; fi
  echo "scan: document $d has no file $final$reason" >&2
  if [ -d "$final" ]; then echo "scan: document $d: $final is a folder, left as it was" >&2
  elif [ -e "$final" ]; then echo "scan: document $d: $final is a file from an earlier scan, left as it was" >&2; fi
done
if [ $status = 0 ] && [ $delivered = "$documents" ]; then exit 0; fi
echo "scan: failed: $delivered of $documents document(s) written (the host's status $status; its lines: $log)" >&2
exit 1
