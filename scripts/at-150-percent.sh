#!/usr/bin/env bash
# Run by ctest inside the project's Wine environment (scripts/in-wine.sh): runs a Wine program
# with the display scaled to 150 % (144 dpi), in a prefix of its own next to the current one, so
# that the scale cannot leak into the other tests. Wine 8.0 takes the scale from the registry when
# its wineserver starts, so the prefix is made at that scale once and its server runs only here.
# Usage: scripts/at-150-percent.sh PROGRAM.exe [ARGS...]
set -euo pipefail
cd "$(dirname "$0")/.."
export WINEPREFIX="$WINEPREFIX-150-percent"
PIMBREL_EXPECT_DPI=144 WINE_LOGPIXELS=144 exec scripts/in-wine.sh wine64 "$@"
