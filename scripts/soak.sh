#!/usr/bin/env bash
# The long soak: runs the probe through every state of the stand-in CAD application (ready, busy,
# covered, disabled, hung, closed, restarted) for TICKS ticks (default 100000) under Wine on a
# virtual X display, and prints the process's GDI, USER and private-memory figures before and
# after. Usage: scripts/soak.sh [TICKS]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/virtual-screen.sh

scripts/setup.sh
cmake --preset mingw >/dev/null
cmake --build --preset mingw --target reliability_test
PIMBREL_SOAK_TICKS="${1:-100000}" on_virtual_screen \
    wine64 build/mingw/bin/reliability_test.exe --gtest_filter='Soak.*'
