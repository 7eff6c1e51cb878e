#!/usr/bin/env bash
# The demo itself, run by scripts/demo.sh inside the Wine environment.
set -euo pipefail
bin=build/mingw/bin

wine64 "$bin/StandIn.exe" &
standin=$!
wine64 "$bin/Pimbrel.exe" &
monitor=$!

if [ "$1" = interactive ]; then
    wait "$monitor" || true
    wine64 "$bin/DemoCtl.exe" send quit || true
    wait "$standin" || true
    exit 0
fi

mkdir -p build/demo
for state in ready busy; do
    wine64 "$bin/DemoCtl.exe" send "pattern=$state"
    status=$(echo "$state" | tr a-z A-Z)
    wine64 "$bin/DemoCtl.exe" wait "$status" 15000
    import -window root "build/demo/$state.png"
    echo "screenshot: build/demo/$state.png"
done
# Where the windows are, for scripts/pictures.sh (Wine's console writes CRLF).
wine64 "$bin/DemoCtl.exe" where | tr -d '\r' >build/demo/windows.txt
echo "window places: build/demo/windows.txt"
wine64 "$bin/DemoCtl.exe" send quit
wait "$standin" || true
kill "$monitor" 2>/dev/null || true
