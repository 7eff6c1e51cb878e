#!/usr/bin/env bash
# Run by ctest inside the project's Wine environment (scripts/in-wine.sh): runs a Wine program
# with the display scaled to 150 % (144 dpi), in a prefix of its own next to the current one, so
# that the scale cannot leak into the other tests. Wine 8.0 takes the scale from the registry when
# its wineserver starts, so the prefix is made at that scale once and its server runs only here.
# Usage: scripts/at-150-percent.sh PROGRAM.exe [ARGS...]
set -uo pipefail
export WINEPREFIX="$WINEPREFIX-150-percent"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    wine64 wineboot -i >/dev/null 2>&1
    wine64 reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    wine64 reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
    wine64 reg add 'HKCU\Software\Wine\Fonts' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
    wineserver -k
fi
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
PIMBREL_EXPECT_DPI=144 wine64 "$@"
