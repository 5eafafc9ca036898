#!/usr/bin/env bash
# Runs a Windows program of the build under Wine with the build tree's own prefix and home,
# so that neither the tests nor people touch a real Wine prefix or home folder.
# Usage: tools/winerun.sh PROGRAM.exe [ARGS...]   (DUDERIZ_BUILD selects another build tree)
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/locale.sh"
build=${DUDERIZ_BUILD:-$here/../build/mingw-i686}
mkdir -p "$build/wine/home"
build=$(cd "$build" && pwd)
export WINEPREFIX="$build/wine/prefix"
export HOME="$build/wine/home"
export WINEARCH=win32
export WINEDEBUG=${DUDERIZ_WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml="
unset WINESERVER_PERSISTENT
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  "$here/wineboot.sh" >/dev/null 2>&1
fi
exec wine "$@"
