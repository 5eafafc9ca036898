#!/usr/bin/env bash
# The main job: installs what is missing, builds when needed, registers the engine stand-in and a
# settings key in the build's own Wine prefix, shows what the plug-in's initialise hands the host,
# then makes a few sample page images and scans them through the host stand-in (apiInit, apiOcr)
# and lists the output files produced. It exits non-zero when the plug-in does not initialise or
# produces no output.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
. tools/locale.sh
if [ -z "${DUDERIZ_MAIN_JOB_DISPLAY:-}" ]; then
  bash scripts/setup.sh
  cmake --preset mingw-i686
  # Only what the job runs: the host, the plug-in with its resources, the adaptor and the engine.
  cmake --build --preset mingw-i686 --target Pagenta DUDERIZ DudeRiz11Res ZELOCR QUEN_OCR32_DLL
  # One virtual display for every Wine program of the job: Wine's desktop lives on it from the
  # first program to the last.
  DUDERIZ_MAIN_JOB_DISPLAY=1 exec xvfb-run -a bash scripts/main-job.sh "$@"
fi

build=build/mingw-i686
keys='HKCU\Software\DudeRizMainJob'
# One PDF every two pages.
for value in 'Format 1' 'Page Single File 1' 'PagesToFile 2'; do
  "$build/winerun.sh" reg add "$keys\\Plugin\\Private" /v "${value% *}" /t REG_DWORD /d "${value##* }" /f \
    </dev/null >/dev/null 2>&1
done
"$build/winerun.sh" "$build/bin/Pagenta.exe" init \
  --engine-root "$keys\\Engine" --plugin-key "$keys\\Plugin" --register-engine

# Five sample pages, drawn with ImageMagick (with text when it has a font).
scan="$build/main-job"
rm -rf "$scan" && mkdir -p "$scan"
font=$(convert -list font 2>/dev/null | sed -n 's/^ *Font: //p' | grep -m1 -i sans || true)
pages=()
for n in 1 2 3 4 5; do
  text=()
  [ -n "$font" ] && text=(-font "$font" -pointsize 48 -annotate +120+200 "Sample page $n")
  convert -size 1240x1754 xc:white -fill black "${text[@]}" \
    -draw "rectangle 120,300 1120,310" -draw "rectangle 120,360 900,370" -draw "rectangle 120,420 1000,430" \
    "$scan/page$n.png"
  pages+=("$scan/page$n.png")
done
winpath() { printf 'Z:%s' "$(realpath "$1" | tr / '\\')"; }

args=()
for p in "${pages[@]}"; do args+=("$(winpath "$p")"); done
for d in 1 2 3; do args+=(--out "$(winpath "$scan")\\scan$d."); done
"$build/winerun.sh" "$build/bin/Pagenta.exe" ocr "${args[@]}" \
  --engine-root "$keys\\Engine" --plugin-key "$keys\\Plugin"

DUDERIZ_BUILD="$build" tools/winestop.sh

echo "output files in $scan:"
ls -l "$scan"/scan*.*
