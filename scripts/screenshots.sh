#!/usr/bin/env bash
# Takes the README's pictures: the configuration dialog (Pagenta.exe config) and the progress
# window of a scan (Pagenta.exe ocr), each a real window on a virtual X display, drawn by Wine's
# virtual desktop with its title bar, captured with ImageMagick's import into docs/.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
if [ -z "${DUDERIZ_SCREENSHOT_DISPLAY:-}" ]; then
  bash scripts/setup.sh
  cmake --preset mingw-i686
  cmake --build --preset mingw-i686 --target Pagenta DUDERIZ DudeRiz11Res ZELOCR QUEN_OCR32_DLL RecordingReader
  # Its X server goes away with Wine's desktop window on it: the "X connection ... broken" line
  # that follows tells the user nothing.
  status=0
  DUDERIZ_SCREENSHOT_DISPLAY=1 xvfb-run -a -s "-screen 0 1024x768x24" bash scripts/screenshots.sh "$@" \
    2> >(grep --line-buffered -v '^X connection to .* broken' >&2) || status=$?
  wait
  exit $status
fi

build=build/mingw-i686
bin="$build/bin"
work="$build/screenshots"
keys='HKCU\Software\DudeRizScreenshots'
pdfa_key='HKLM\Software\Corvane Corp'
rm -rf "$work" && mkdir -p "$work" docs
. tools/screenshot-lib.sh

# One wineserver and one virtual desktop for every program below.
DUDERIZ_BUILD="$build" tools/wineboot.sh >/dev/null
pdfa_added=
programs=
cleanup() {
  wine_run reg delete "$keys" /f >/dev/null 2>&1 || true
  rm -rf "$programs"
  [ -n "$pdfa_added" ] && { wine_run reg delete "$pdfa_key" /f >/dev/null 2>&1 || true; }
  DUDERIZ_BUILD="$build" tools/winestop.sh
}
trap cleanup EXIT

# Settings a person might have: PDF, one file every two pages, German, the result reader stand-in
# installed as a program of the prefix.
programs="$build/wine/prefix/drive_c/Program Files/Result Reader"
mkdir -p "$programs"
cp "$bin/RecordingReader.exe" "$bin/libgcc_s_dw2-1.dll" "$bin/libwinpthread-1.dll" "$programs/"
reader='C:\Program Files\Result Reader\RecordingReader.exe'
reg_add "$keys\\Plugin\\Private" /v Format /t REG_DWORD /d 1
reg_add "$keys\\Plugin\\Private" /v 'Page Single File' /t REG_DWORD /d 1
reg_add "$keys\\Plugin\\Private" /v PagesToFile /t REG_DWORD /d 2
reg_add "$keys\\Plugin\\Private" /v 1 /d "$reader"
reg_add "$keys\\Plugin\\Private" /v 'Primary Language' /d '2,German,7'
n=1
for language in 'English,3' 'German,7' 'French,4' 'Spanish,6'; do
  reg_add "$keys\\Engine\\DUDERIZ11 1\\Language" /v "$n" /d "$language"
  n=$((n + 1))
done
# The PDF/A library, so that its box is enabled: any file that exists will do.
if ! wine_run reg query "$pdfa_key" >/dev/null 2>&1; then
  reg_add "$pdfa_key\\Common Files" /v 'BrennixPDFA Library' /d "$(winpath "$bin/QUEN_OCR32_DLL.dll")"
  pdfa_added=1
fi
engine=(--engine-root "$keys\\Engine" --plugin-key "$keys\\Plugin")

# The configuration dialog, opened as a host opens it; the picture is taken, then the host ends.
wine_run "$bin/Pagenta.exe" config "${engine[@]}" --register-engine >"$work/config.txt" 2>&1 &
host=$!
id=$(window_id "DUDERIZ11 Configuration")
sleep 0.5 # let the window finish painting
import -window "$id" docs/config-dialog.png
kill "$host" 2>/dev/null || true
wait "$host" 2>/dev/null || true

# The progress window of a scan whose one document takes the adaptor stand-in three seconds.
printf 'doc_sleep_ms=3000\n' >"$work/adaptor-control.txt"
convert -size 620x877 xc:white "$work/page.png"
ZELOCR_CONTROL=$(winpath "$work/adaptor-control.txt") ZELOCR_JOURNAL=$(winpath "$work")\\journal.txt \
  wine_run "$bin/Pagenta.exe" ocr "$(winpath "$work/page.png")" --out "$(winpath "$work")\\scan." "${engine[@]}" \
  >"$work/ocr.txt" 2>&1 &
scan=$!
id=$(window_id "DUDERIZ11")
sleep 1.2 # two ticks of the dots
import -window "$id" docs/progress-window.png
wait "$scan"

echo "pictures: docs/config-dialog.png docs/progress-window.png"
