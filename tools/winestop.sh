#!/usr/bin/env bash
# Ends the build tree's wineserver (CTest's clean-up fixture).
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${DUDERIZ_BUILD:-$here/../build/mingw-i686}
build=$(cd "$build" && pwd)
WINEPREFIX="${DUDERIZ_WINEPREFIX:-$build/wine/prefix}" wineserver -k 2>/dev/null
exit 0
