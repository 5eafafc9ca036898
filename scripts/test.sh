#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test under Wine on a virtual display.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/setup.sh
cmake --preset mingw-i686
cmake --build --preset mingw-i686
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --preset mingw-i686 "$@"
