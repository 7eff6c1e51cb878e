#!/usr/bin/env bash
# Run by ctest inside the project's Wine environment (scripts/in-wine.sh): runs a Wine program
# with the display scaled to 150 % (144 dpi), in a prefix of its own next to the current one and
# on a virtual display of its own, so that it cannot touch the other tests. Wine 8.0 takes the
# scale from the registry when its wineserver starts, so the prefix is made at that scale once
# and its server runs only here. On a shared X display the desktop process of this prefix takes
# the display over and the other prefix's desktop process ends; every later program there would
# first have to start a new one.
# Usage: scripts/at-150-percent.sh PROGRAM.exe [ARGS...]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/virtual-screen.sh
export WINEPREFIX="$WINEPREFIX-150-percent"
PIMBREL_EXPECT_DPI=144 WINE_LOGPIXELS=144 on_virtual_screen wine64 "$@"
