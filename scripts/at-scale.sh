#!/usr/bin/env bash
# Run by ctest inside the project's Wine environment (scripts/in-wine.sh): runs a Wine program
# with the display scaled to PERCENT (125: 120 dpi, 150: 144 dpi), in a prefix of its own next to
# the current one, so that the scale cannot leak into the other tests. Wine takes the scale from
# the registry when its wineserver starts, so the prefix is made at that scale once and its server
# runs only here.
# Usage: scripts/at-scale.sh PERCENT PROGRAM.exe [ARGS...]
set -euo pipefail
cd "$(dirname "$0")/.."
percent=$1
shift
dpi=$((96 * percent / 100))
export WINEPREFIX="$WINEPREFIX-$percent-percent"
PIMBREL_EXPECT_DPI=$dpi WINE_LOGPIXELS=$dpi exec scripts/in-wine.sh wine64 "$@"
