#!/usr/bin/env bash
# Installs what is missing, cross-builds with the mingw preset and runs every test with ctest
# under Wine on a virtual X display.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --preset mingw >/dev/null
cmake --build --preset mingw
# A 24-bit virtual screen, so that copied pixels are exact.
WINE_UNMANAGED=1 xvfb-run -a -s "-screen 0 1280x1024x24" scripts/in-wine.sh ctest --preset mingw "$@"
