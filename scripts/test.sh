#!/usr/bin/env bash
# Installs what is missing, builds, runs the native text core's tests, then every test under Wine
# on a virtual display, then the MSVC-ABI build and its tests (which borrow the mingw-i686 build's
# stand-ins). Further arguments go to the mingw-i686 Wine tests' CTest.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/setup.sh
. tools/locale.sh
# The README's table of stored settings is the schema's.
python3 scripts/settings-table.py --check README.md
cmake --preset native
cmake --build --preset native
ctest --preset native
# A few seconds per fuzz target; scripts/fuzz.sh SECONDS is the long run.
DUDERIZ_SETUP_DONE=1 bash scripts/fuzz.sh 5
cmake --preset mingw-i686
cmake --build --preset mingw-i686
status=0
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --preset mingw-i686 "$@" || status=$?
cmake --preset msvc-i686
cmake --build --preset msvc-i686
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --preset msvc-i686 || status=$?
exit $status
