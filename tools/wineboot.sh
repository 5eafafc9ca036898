#!/usr/bin/env bash
# Creates the build tree's Wine prefix once (virtual desktop on: without a window manager Wine
# otherwise waits about 2 s whenever a visible top-level window goes away) and leaves a
# persistent wineserver running, so that each program start does not boot Wine again; it ends
# after DUDERIZ_WINE_IDLE seconds (300) without a program, so a build's test discovery does not
# leave it for good.
# DUDERIZ_WINE_PERSIST=0 (scripts/scan.sh) leaves none: Wine then ends a few seconds after its
# last program.
set -eu
. "$(dirname "${BASH_SOURCE[0]}")/wineenv.sh"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot -i </dev/null >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f </dev/null >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f </dev/null >/dev/null 2>&1
  wineserver -w
fi
# Debian's Wine draws title bar buttons (Marlett) and dialog text (Tahoma) with the fonts of
# fonts-wine, but finds them only in the prefix's Fonts folder.
fonts="$WINEPREFIX/drive_c/windows/Fonts"
if [ -d /usr/share/wine/fonts ] && [ -d "$fonts" ]; then
  for font in /usr/share/wine/fonts/*; do
    [ -e "$fonts/${font##*/}" ] || ln -s "$font" "$fonts/"
  done
fi
[ "${DUDERIZ_WINE_PERSIST:-1}" = 0 ] && { echo "wine prefix ready: $WINEPREFIX"; exit 0; }
# Detached from the caller's pipes: CTest waits for every process that holds them.
setsid wineserver -p"${DUDERIZ_WINE_IDLE:-300}" </dev/null >/dev/null 2>&1 &
wine cmd /c exit </dev/null >/dev/null 2>&1 || true
echo "wine prefix ready: $WINEPREFIX"
