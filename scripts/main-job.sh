#!/usr/bin/env bash
# The main job, a real scan. Installs what is missing and builds, sets up the reference engine
# installation (scripts/install-reference-engine.sh: host stand-in, plug-in, reference adaptor,
# engine folder with the recogniser over Tesseract) and registers it in the build's Wine prefix;
# renders three A4 pages (English and German paragraphs, two small tables) with ImageMagick and a
# Debian font; scans them through Pagenta.exe ocr once per format, in German and English; and shows
# what came back, read by real readers, with the character error rate against the rendered text.
# The PDF is made PDF/A (the plug-in's "Convert To PDF/A" ticked: the host stand-in converts it
# through the installation's PDF/A library), and its PDF/A markers are shown. It exits non-zero
# when the plug-in does not initialise, a format produces no file or the PDF is no PDF/A-2b.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
. tools/locale.sh
keys='HKCU\Software\DudeRizMainJob'
install=build/reference-engine
if [ -z "${DUDERIZ_MAIN_JOB_DISPLAY:-}" ]; then
  bash scripts/install-reference-engine.sh --dest "$install" --engine-root "$keys\\Engine"
  # One virtual display for every Wine program of the job, whose Wine ends with it. Its X server
  # goes away with Wine's desktop window still on it; that "X connection ... broken" line tells
  # the user nothing.
  status=0
  DUDERIZ_MAIN_JOB_DISPLAY=virtual xvfb-run -a bash scripts/main-job.sh "$@" \
    2> >(grep --line-buffered -v '^X connection to .* broken' >&2) || status=$?
  wait
  exit $status
fi

run="build/mingw-i686/winerun.sh"
setting() { "$run" reg add "$keys\\Plugin\\Private" /v "$1" /t "$2" /d "$3" /f </dev/null >/dev/null 2>&1; }
winpath() { printf 'Z:%s' "$(realpath "$1" | tr / '\\')"; }

scan=build/mingw-i686/main-job
rm -rf "$scan" && mkdir -p "$scan"
pages=() references=()
for description in scripts/main-job-pages/page*.txt; do
  name=$(basename "$description" .txt)
  tools/render-page.sh "$description" "$scan/$name.png"
  pages+=("$(winpath "$scan/$name.png")")
  references+=("$description")
done
echo "rendered ${#pages[@]} pages of 300 dpi A4 into $scan"

# One document of all pages, in German and English (deu+eng): its code in this installation.
code=$(sed -n 's/^language \([1-7]\) = .*, *deu+eng$/\1/p' "$install/Engine/ReferenceEngine.conf" | head -1)
[ -n "$code" ] || { echo "main job: the installation has no German and English (deu+eng)" >&2; exit 1; }
setting 'Page Single File' REG_DWORD 0
setting 'Primary Language' REG_SZ "$code,German and English,$code"
# The host acts on it after a PDF document only.
setting PDFA REG_DWORD 1
formats=(txt pdf rtf xls)
for index in 0 1 2 3; do
  setting Format REG_DWORD "$index"
  echo
  echo "== scanning to .${formats[$index]}"
  "$run" "$install/Pagenta.exe" ocr "${pages[@]}" --out "$(winpath "$scan")\\scan." \
    --engine-root "$keys\\Engine" --plugin-key "$keys\\Plugin"
done
# Only the job's own virtual display takes Wine down with it: on a display of yours, other Wine
# programs of the prefix (the live log viewer) stay open.
[ "$DUDERIZ_MAIN_JOB_DISPLAY" = virtual ] && DUDERIZ_BUILD=build/mingw-i686 tools/winestop.sh

missing=0
for f in "${formats[@]}"; do
  [ -s "$scan/scan.$f" ] || { echo "main job: no scan.$f" >&2; missing=1; }
done
[ $missing = 0 ] || exit 1

tools/read-back.py pdf "$scan/scan.pdf" "$scan/scan.pdf.txt"
tools/read-back.py rtf "$scan/scan.rtf" "$scan/scan.rtf.txt"
tools/read-back.py xlsx "$scan/scan.xls" "$scan/scan.xls.txt"
show() { echo; echo "== $1"; cat "$2"; }
show "scan.txt, the text file" "$scan/scan.txt"
show "scan.pdf read by pdftotext (the invisible text layer over the page images)" "$scan/scan.pdf.txt"
pdfa=yes
tools/pdfa-markers.py --check "$scan/scan.pdf" "$scan/scan.pdf.markers" || pdfa=no
show "scan.pdf's PDF/A markers (XMP, output intent, fonts, encryption, qpdf)" "$scan/scan.pdf.markers"
[ $pdfa = yes ] || { echo "main job: scan.pdf is no PDF/A-2b" >&2; exit 1; }
show "scan.rtf read by unrtf" "$scan/scan.rtf.txt"
show "scan.xls (an Office Open XML workbook) read by openpyxl: one sheet per page, cells TAB-separated" \
  "$scan/scan.xls.txt"

echo
echo "== character error rate against the rendered text"
printf '%-34s %s\n' "text file:" "$(tools/cer.py "$scan/scan.txt" "${references[@]}")"
printf '%-34s %s\n' "PDF text layer (pdftotext):" "$(tools/cer.py "$scan/scan.pdf.txt" "${references[@]}")"
printf '%-34s %s\n' "RTF (unrtf):" "$(tools/cer.py "$scan/scan.rtf.txt" "${references[@]}")"
printf '%-34s %s\n' "workbook (openpyxl):" "$(tools/cer.py --skip-prefix '# Page ' "$scan/scan.xls.txt" "${references[@]}")"
echo
ls -l "$scan"/scan.txt "$scan"/scan.pdf "$scan"/scan.rtf "$scan"/scan.xls
