#!/usr/bin/env bash
# The long soak: runs the probe through every state of the stand-in CAD application (ready, busy,
# covered, disabled, hung, closed, restarted) for TICKS ticks (default 100000) under Wine on a
# virtual X display, and prints the process's GDI, USER and private-memory figures before and
# after. Usage: scripts/soak.sh [TICKS]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --preset mingw >/dev/null
cmake --build --preset mingw --target reliability_test
PIMBREL_SOAK_TICKS="${1:-100000}" WINE_UNMANAGED=1 xvfb-run -a -s "-screen 0 1280x1024x24" \
    scripts/in-wine.sh wine64 build/mingw/bin/reliability_test.exe --gtest_filter='Soak.*'
