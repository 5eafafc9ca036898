#!/usr/bin/env bash
# Registers the reference engine installation that holds this script with a Wine prefix, the way an
# engine's installer would: key "DUDERIZ11 1" below the engine root with "Exe RegPath" naming the
# Engine folder, and its "Language" subkey listing the installed languages as "name,code" values
# "1", "2", ... (the codes 1 to 7 of ReferenceEngine.conf whose Tesseract data is installed); and
# the PDF/A library PdfA/PdfAConverter.dll as "BrennixPDFA Library" below
# HKLM\Software\Corvane Corp\Common Files, which enables the plug-in's PDF/A box. Run it again after
# moving the folder.
# Usage: register.sh [--engine-root KEY] [--no-pdfa]
#   WINE names the command that runs Windows programs (default: wine, with the caller's WINEPREFIX).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root='HKCU\Software\Pagenta\Engines'
pdfa=1
while [ $# -gt 0 ]; do
  case "$1" in
    --engine-root) root=$2; shift 2 ;;
    --no-pdfa) pdfa=0; shift ;;
    *) echo "register: unknown argument $1" >&2; exit 2 ;;
  esac
done
wine=${WINE:-wine}
engine="$here/Engine"
conf="$engine/ReferenceEngine.conf"
[ -f "$engine/QUEN_OCR32_DLL.dll" ] && [ -f "$conf" ] || { echo "register: $engine is not an engine folder" >&2; exit 1; }

reg() { "$wine" reg "$@" </dev/null >/dev/null 2>&1; }
folder=$("$wine" winepath -w "$engine" </dev/null 2>/dev/null | tr -d '\r')
[ -n "$folder" ] || { echo "register: Wine cannot name $engine" >&2; exit 1; }
key="$root\\DUDERIZ11 1"
reg add "$key" /v "Exe RegPath" /t REG_SZ /d "$folder" /f
reg delete "$key\\Language" /f || true
reg add "$key\\Language" /f
echo "registered $key: Exe RegPath = $folder"

# Only the languages whose Tesseract data is installed.
n=0
while IFS= read -r line; do
  case "$line" in
    language\ *=*) ;;
    *) continue ;;
  esac
  code=$(printf '%s' "${line%%=*}" | sed 's/^language *//; s/ *$//')
  value=${line#*=}
  name=$(printf '%s' "${value%,*}" | sed 's/^ *//; s/ *$//')
  languages=$(printf '%s' "${value##*,}" | tr -d ' \r')
  if "$engine/ocr-bridge" --check "$languages" 2>/dev/null; then
    n=$((n + 1))
    reg add "$key\\Language" /v "$n" /t REG_SZ /d "$name,$code" /f
    echo "  language $n: $name,$code ($languages)"
  else
    echo "  language $name ($languages): no Tesseract data installed, not listed"
  fi
done <"$conf"

library="$here/PdfA/PdfAConverter.dll"
if [ $pdfa = 1 ] && [ -f "$library" ]; then
  library_path=$("$wine" winepath -w "$library" </dev/null 2>/dev/null | tr -d '\r')
  reg add 'HKLM\Software\Corvane Corp\Common Files' /v 'BrennixPDFA Library' /t REG_SZ /d "$library_path" /f
  echo "registered the PDF/A library $library_path"
fi
