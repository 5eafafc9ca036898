#!/usr/bin/env bash
# Takes the README's picture of the live log viewer: the viewer stand-in (LogViewer.exe) open while
# the host stand-in (Pagenta.exe ocr) runs a scan of six pages, one document per page, the fourth
# of which the adaptor stand-in fails. The real window, drawn by Wine's virtual desktop on a
# virtual X display, is captured with ImageMagick's import into docs/live-log-viewer.png.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
if [ -z "${DUDERIZ_SCREENSHOT_DISPLAY:-}" ]; then
  bash scripts/setup.sh
  cmake --preset mingw-i686
  cmake --build --preset mingw-i686 --target Pagenta DUDERIZ DudeRiz11Res ZELOCR QUEN_OCR32_DLL LogViewer
  # Its X server goes away with Wine's desktop window on it: the "X connection ... broken" line
  # that follows tells the user nothing.
  status=0
  DUDERIZ_SCREENSHOT_DISPLAY=1 xvfb-run -a -s "-screen 0 1024x768x24" bash scripts/viewer-screenshot.sh "$@" \
    2> >(grep --line-buffered -v '^X connection to .* broken' >&2) || status=$?
  wait
  exit $status
fi

build=build/mingw-i686
bin="$build/bin"
work="$build/viewer-screenshot"
keys='HKCU\Software\DudeRizViewerScreenshot'
rm -rf "$work" && mkdir -p "$work" docs
. tools/screenshot-lib.sh

DUDERIZ_BUILD="$build" tools/wineboot.sh >/dev/null
viewer=
cleanup() {
  [ -n "$viewer" ] && { kill "$viewer" 2>/dev/null || true; wait "$viewer" 2>/dev/null || true; }
  wine_run reg delete "$keys" /f >/dev/null 2>&1 || true
  DUDERIZ_BUILD="$build" tools/winestop.sh
}
trap cleanup EXIT

# Text output, one document per page.
reg_add "$keys\\Plugin\\Private" /v Format /t REG_DWORD /d 0
reg_add "$keys\\Plugin\\Private" /v 'Page Single File' /t REG_DWORD /d 1
reg_add "$keys\\Plugin\\Private" /v PagesToFile /t REG_DWORD /d 1
engine=(--engine-root "$keys\\Engine" --plugin-key "$keys\\Plugin" --register-engine)

wine_run "$bin/LogViewer.exe" --host Pagenta --record "$(winpath "$work")\\lines.txt" --geometry 860x230+0+0 \
  >"$work/viewer.txt" 2>&1 &
viewer=$!
id=$(window_id "LogInfo_Pagenta")

printf 'doc_results=0,0,0,2\ndoc_sleep_ms=200\n' >"$work/adaptor-control.txt"
pages=() outs=()
for n in 1 2 3 4 5 6; do
  convert -size 62x88 xc:white "$work/page$n.png"
  pages+=("$(winpath "$work/page$n.png")")
  outs+=(--out "$(winpath "$work")\\scan$n")
done
ZELOCR_CONTROL=$(winpath "$work/adaptor-control.txt") ZELOCR_JOURNAL=$(winpath "$work")\\journal.txt \
  wine_run "$bin/Pagenta.exe" ocr "${pages[@]}" "${outs[@]}" "${engine[@]}" >"$work/ocr.txt" 2>&1 || true
lines=$(wc -l <"$work/lines.txt" 2>/dev/null || echo 0)
if [ "$lines" -eq 0 ]; then
  echo "viewer-screenshot: the viewer received no line (see $work/ocr.txt)" >&2
  exit 1
fi
sleep 0.5 # the viewer shows new lines a tenth of a second after they arrive
import -window "$id" docs/live-log-viewer.png
echo "picture: docs/live-log-viewer.png ($lines live lines)"
