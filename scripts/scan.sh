#!/usr/bin/env bash
# Scans your own pages: the host stand-in hands them to the plug-in, which has the reference engine
# (Tesseract) write one text, PDF, RTF or workbook file per document. Sets up the reference
# installation in build/reference-engine/ the first time (and again after a rebuild), keeps the
# settings in the plug-in's key of the build's Wine prefix (the ones the configuration dialog
# edits), and runs the scan on a virtual display. See --help.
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
formats=(txt pdf rtf xls)
format_names=("plain text" "searchable PDF (page images under an invisible text layer)"
              "RTF (the recognised text, one paragraph per line, a page break between pages)" "workbook (Office Open XML, one sheet per page)")

die() { local status=$1; shift; echo "scan: $*" >&2; exit "$status"; }
winpath() { printf 'Z:%s' "$(realpath -m "$1" | tr / '\\')"; }
unixpath() { local p=${1#Z:}; printf '%s' "${p//\\//}"; }
quiet_wine() { "$run" "$@" </dev/null 2>/dev/null | tr -d '\r'; }
# xvfb-run's X server goes away with Wine's desktop window still on it; its "X connection ...
# broken" line says nothing to the user.
virtual_display() {
  xvfb-run -a -s "-screen 0 1280x1024x24" "$@" 2> >(grep --line-buffered -v '^X connection to .* broken' >&2)
}

# The installation is up to date when it holds every file, none older than the build's, and its
# Engine folder is the one registered.
installed() {
  local f
  for f in Pagenta.exe DUDERIZ.dll DudeRiz11Res.dll Framework.dll TavoCommonLib.dll ZELOCR.dll \
           Engine/QUEN_OCR32_DLL.dll Engine/ReferenceEngine.conf Engine/ocr-bridge PdfA/PdfAConverter.dll \
           PdfA/PdfAIntent.ps; do
    [ -f "$install/$f" ] || return 1
  done
  for f in Pagenta.exe DUDERIZ.dll DudeRiz11Res.dll Framework.dll TavoCommonLib.dll reference/ZELOCR.dll \
           reference/QUEN_OCR32_DLL.dll:Engine reference/PdfAConverter.dll:PdfA reference/PdfAIntent.ps:PdfA; do
    local from=${f%%:*} into=
    [ "$from" = "$f" ] || into=${f#*:}/
    [ ! "build/mingw-i686/bin/$from" -nt "$install/$into$(basename "$from")" ] || return 1
  done
  [ ! build/native/bin/ocr-bridge -nt "$install/Engine/ocr-bridge" ] || return 1
  local named
  named=$(quiet_wine reg query "$engine_root\\DUDERIZ11 1" /v "Exe RegPath" | sed -n 's/.*REG_SZ *//p')
  [ "$named" = "$(winpath "$install/Engine")" ]
}

ensure_installed() {
  installed && return 0
  echo "scan: setting up the reference installation in $install (once; a few minutes on a fresh machine)"
  local setup=
  [ -x build/mingw-i686/winerun.sh ] && [ -x build/native/bin/ocr-bridge ] && setup=--no-setup
  bash scripts/install-reference-engine.sh --dest "$install" --engine-root "$engine_root" $setup \
    >build/scan-setup.log 2>&1 || { tail -20 build/scan-setup.log >&2; die 1 "the set-up failed (see build/scan-setup.log)"; }
}

# "NUMBER NAME,CODE" per installed language, in the order the engine registered them.
languages() {
  quiet_wine reg query "$engine_root\\DUDERIZ11 1\\Language" | sed -n 's/^ *\([0-9][0-9]*\) *REG_SZ *\(.*\)$/\1 \2/p'
}

# "NAME=VALUE" per stored setting.
stored() {
  quiet_wine reg query "$private_key" | sed -n 's/^ \{4\}\(.*[^ ]\) \{4\}REG_[A-Z_]* \{4\}\(.*\)$/\1=\2/p; s/^ \{4\}\(.*[^ ]\) \{4\}REG_[A-Z_]*$/\1=/p'
}
stored_value() { printf '%s\n' "$settings" | sed -n "s/^$1=//p" | head -1; }
dword() { local v=$1; [ -n "$v" ] && printf '%d' "$v" || printf '%s' "$2"; }

usage() {
  cat <<EOF
Usage: bash scripts/scan.sh PAGE... --out BASE [OPTIONS]
       bash scripts/scan.sh --configure      the configuration dialog, on your display

Recognises the page images (PNG, JPEG, TIFF, BMP, PNM, GIF, WebP; 300 dpi reads best) with the
reference engine and writes BASE.txt, .pdf, .rtf or .xls: one file for all pages, or with
--pages-per-document N one file per N pages, named BASE-1, BASE-2, ... BASE's folder must exist.

Options (each one is stored and stays for later scans and for the configuration dialog):
  --format FORMAT            txt, pdf, rtf or xls
  --language NAME            an installed language, by name or by its Tesseract code
  --pages-per-document N     1 to 99 pages per file, or "all" for one file of every page
  --pdfa, --no-pdfa          ask for PDF/A when the PDF/A library is installed (the PDFA value)
  --help                     this text

Formats:
EOF
  local i
  for i in 0 1 2 3; do printf '  %-5s %s\n' "${formats[$i]}" "${format_names[$i]}"; done
  echo
  echo "Installed languages (registered by the reference engine; Tesseract's data decides which):"
  local n rest
  while read -r n rest; do
    [ -n "$n" ] || continue
    local name=${rest%,*} code=${rest##*,} tess
    tess=$(sed -n "s/^language $code *= *[^,]*, *//p" "$install/Engine/ReferenceEngine.conf" | tr -d ' \r')
    printf '  %-22s %s\n' "$name" "${tess:-engine code $code}"
  done < <(languages)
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

Exit status:
  0  done: every file listed was written by this scan
  1  failed: the engine did not start, a page could not be read, or a document got no new file
     (a file left from an earlier scan stays as it was and is named, never listed)
  2  usage: an unknown option or value, no page, no --out, or a page that does not exist
  3  BASE's folder is missing or cannot be written; nothing was scanned
The host stand-in's own log of the last scan: build/scan-last.log.
EOF
}

pages=() out= format= language= per_document= pdfa= configure=0 help=0
while [ $# -gt 0 ]; do
  case "$1" in
    --help|-h) help=1; shift ;;
    --configure) configure=1; shift ;;
    --out|--format|--language|--pages-per-document)
      [ $# -ge 2 ] || die 2 "$1 needs a value (see --help)"
      case "$1" in
        --out) out=$2 ;; --format) format=$2 ;; --language) language=$2 ;; --pages-per-document) per_document=$2 ;;
      esac
      shift 2 ;;
    --pdfa) pdfa=1; shift ;;
    --no-pdfa) pdfa=0; shift ;;
    -*) die 2 "unknown option $1 (see --help)" ;;
    *) pages+=("$1"); shift ;;
  esac
done
# Pages and BASE as the caller named them, from the caller's folder.
from_caller() { case "$1" in /*) printf '%s' "$1" ;; *) printf '%s' "$caller/$1" ;; esac; }
for i in "${!pages[@]}"; do pages[$i]=$(from_caller "${pages[$i]}"); done
[ -z "$out" ] || out=$(from_caller "$out")

if [ $configure = 1 ] && [ -z "${DISPLAY:-}" ]; then
  die 2 "the dialog needs a display that you see (DISPLAY is not set); without one, set the values with --format, --language and --pages-per-document"
fi
# Every Wine program of one scan on one display: a program started without a display would leave
# the prefix's desktop without one for the programs that follow it.
if [ -z "${DISPLAY:-}" ]; then
  (cd "$caller" && virtual_display bash "$self" "${original[@]}")
  status=$?
  wait
  exit $status
fi

mkdir -p build
ensure_installed
settings=$(stored)

if [ $help = 1 ]; then usage; exit 0; fi

if [ $configure = 1 ]; then
  echo "scan: the configuration dialog opens on display $DISPLAY; OK saves, Cancel keeps the settings"
  "$run" "$install/Pagenta.exe" config --engine-root "$engine_root" --plugin-key "$plugin_key" </dev/null
  exit $?
fi

# Checked before anything is stored, so that a mistyped command changes nothing.
regs=()
if [ -n "$format" ]; then
  index=-1
  for i in 0 1 2 3; do [ "${formats[$i]}" = "${format#.}" ] && index=$i; done
  [ $index -ge 0 ] || die 2 "unknown format $format: txt, pdf, rtf or xls"
  regs+=("\"Format\"=dword:$(printf '%08x' $index)")
fi
if [ -n "$language" ]; then
  chosen=
  while read -r n rest; do
    [ -n "$n" ] || continue
    name=${rest%,*} code=${rest##*,}
    tess=$(sed -n "s/^language $code *= *[^,]*, *//p" "$install/Engine/ReferenceEngine.conf" | tr -d ' \r')
    if [ "${name,,}" = "${language,,}" ] || [ "$tess" = "$language" ]; then chosen="$n,$name,$code"; break; fi
  done < <(languages)
  [ -n "$chosen" ] || die 2 "no installed language $language (see --help for the list)"
  regs+=("\"Primary Language\"=\"$chosen\"")
fi
if [ -n "$per_document" ]; then
  if [ "$per_document" = all ]; then
    regs+=('"Page Single File"=dword:00000000')
  elif [[ "$per_document" =~ ^[0-9]+$ ]] && [ "$per_document" -ge 1 ] && [ "$per_document" -le 99 ]; then
    regs+=('"Page Single File"=dword:00000001' "\"PagesToFile\"=dword:$(printf '%08x' "$per_document")")
  else
    die 2 "--pages-per-document takes 1 to 99, or all"
  fi
fi
[ -n "$pdfa" ] && regs+=("\"PDFA\"=dword:0000000$pdfa")

[ ${#pages[@]} -gt 0 ] || die 2 "no page given (usage: scan.sh PAGE... --out BASE; see --help)"
[ -n "$out" ] || die 2 "no --out BASE: where should the file go? (see --help)"
for page in "${pages[@]}"; do
  [ -f "$page" ] || die 2 "page $page: no such file"
  [ -r "$page" ] || die 2 "page $page: cannot be read"
done
folder=$(dirname "$out")
[ -d "$folder" ] || die 3 "the folder $folder of $out does not exist"
[ -w "$folder" ] || die 3 "the folder $folder of $out cannot be written"
case "$out" in *.txt|*.pdf|*.rtf|*.xls) out=${out%.*} ;; esac

if [ ${#regs[@]} -gt 0 ]; then
  regfile=build/scan-settings.reg
  { echo REGEDIT4; echo; echo "[${private_key/HKCU/HKEY_CURRENT_USER}]"; printf '%s\n' "${regs[@]}"; } >"$regfile"
  "$run" reg import "$(winpath "$regfile")" </dev/null >/dev/null 2>&1 || die 1 "cannot store the settings in $plugin_key"
  settings=$(stored)
fi

# One output base per document, as the host hands them.
mode=$(dword "$(stored_value 'Page Single File')" 0)
per=$(dword "$(stored_value PagesToFile)" 1)
[ "$per" -ge 1 ] 2>/dev/null && [ "$per" -le 99 ] || per=1
documents=1
[ "$mode" != 0 ] && documents=$(( (${#pages[@]} + per - 1) / per ))
args=()
for page in "${pages[@]}"; do args+=("$(winpath "$page")"); done
if [ "$documents" = 1 ]; then
  args+=(--out "$(winpath "$out")")
else
  for d in $(seq 1 "$documents"); do args+=(--out "$(winpath "$out-$d")"); done
fi

log=${DUDERIZ_SCAN_LOG:-build/scan-last.log}
"$run" "$install/Pagenta.exe" ocr "${args[@]}" --engine-root "$engine_root" \
  --plugin-key "$plugin_key" </dev/null >"$log"
status=$?
language=$(stored_value 'Primary Language'); language=${language#*,}; language=${language%,*}
index=$(dword "$(stored_value Format)" 0); [ "$index" -ge 0 ] 2>/dev/null && [ "$index" -le 3 ] || index=0
echo "scan: ${#pages[@]} page(s) into $documents file(s), format ${formats[$index]}, language ${language:-by the engine default}"
while IFS= read -r line; do
  line=${line%$'\r'}
  file=${line#output }
  file=${file% (*}
  printf '%s (%s\n' "$(unixpath "$file")" "${line##* (}"
done < <(grep -a '^output .* bytes)' "$log")
[ $status = 0 ] || echo "scan: failed with status $status (the host's log: $log)" >&2
exit $status
