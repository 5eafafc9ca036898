#!/usr/bin/env bash
# Runs a Windows program of the build under Wine with the build tree's own prefix and home,
# so that neither the tests nor people touch a real Wine prefix or home folder.
# Usage: tools/winerun.sh PROGRAM.exe [ARGS...]   (DUDERIZ_BUILD selects another build tree)
set -u
. "$(dirname "${BASH_SOURCE[0]}")/wineenv.sh"
unset WINESERVER_PERSISTENT
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  "$here/wineboot.sh" >/dev/null 2>&1
fi
exec wine "$@"
