#!/usr/bin/env bash
# Run by ctest: runs a Wine program in a session of its own (scripts/wine-session.sh) with the
# display scaled to PERCENT (125: 120 dpi, 150: 144 dpi), so that the scale cannot leak into the
# other tests.
# Usage: scripts/at-scale.sh PERCENT PROGRAM.exe [ARGS...]
set -euo pipefail
percent=$1
shift
dpi=$((96 * percent / 100))
PIMBREL_EXPECT_DPI=$dpi WINE_LOGPIXELS=$dpi exec "$(dirname "$0")/wine-session.sh" "$@"
