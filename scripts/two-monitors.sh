#!/usr/bin/env bash
# Run by ctest: runs a Wine program on a display of two monitors, in a session of its own
# (scripts/wine-session.sh: its own copy of the Wine prefix and wineserver). Xvfb cannot place
# monitors side by side, so this is an X server of its own, Xorg with the dummy video driver,
# whose two RandR outputs xrandr places: the primary 1280 x 1024 and another 1024 x 768 right of,
# left of or above it (LAYOUT), top- or left-aligned, so that a gap lies beside the smaller one.
# The program sees the layout's name in PIMBREL_MONITORS.
# Usage: scripts/two-monitors.sh right|left|above PROGRAM.exe [ARGS...]
set -euo pipefail
cd "$(dirname "$0")/.."
layout=${1:-}
shift || true
# X places outputs at non-negative coordinates; Windows' coordinates start at the primary's corner.
case "$layout" in
    right) primary=0x0 other=1280x0 where="right of" ;;
    left) primary=1024x0 other=0x0 where="left of" ;;
    above) primary=0x768 other=0x0 where=above ;;
    *)
        echo "usage: scripts/two-monitors.sh right|left|above PROGRAM.exe [ARGS...]" >&2
        exit 2
        ;;
esac

# Under build/, so that a run killed before its trap leaves nothing elsewhere.
mkdir -p build
dir=$(mktemp -d "$PWD/build/two-monitors.XXXXXX")
xorg=
cleanup() {
    if [ -n "$xorg" ]; then
        kill "$xorg" 2>/dev/null || true
        wait "$xorg" 2>/dev/null || true
    fi
    rm -rf "$dir"
}
trap cleanup EXIT
mkdir "$dir/conf.d" # no other configuration than this one
cat >"$dir/xorg.conf" <<'EOF'
Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 65536
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0-1000.0
    VertRefresh 5.0-200.0
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Virtual 2304 1792
    EndSubSection
EndSection
EOF

# The server picks a free display itself (-displayfd), so runs at once never share one. It gets
# SIGKILL if this script dies without its trap, and the trap ends it otherwise.
setpriv --pdeathsig KILL /usr/lib/xorg/Xorg -config "$dir/xorg.conf" -configdir "$dir/conf.d" \
    -noreset -nolisten tcp -logfile "$dir/Xorg.log" -displayfd 3 3>"$dir/display" \
    >/dev/null 2>&1 &
xorg=$!
# A process starting: a bound that a slow, busy machine meets with room to spare.
for _ in $(seq 300); do
    [ -s "$dir/display" ] && break
    kill -0 "$xorg" 2>/dev/null || break
    sleep 0.1
done
if [ ! -s "$dir/display" ]; then
    echo "scripts/two-monitors.sh: Xorg did not start within 30 s; its log:" >&2
    tail -n 30 "$dir/Xorg.log" >&2 || true
    exit 1
fi
export DISPLAY=:$(head -n 1 "$dir/display")

xrandr --addmode DUMMY1 1024x768
xrandr --output DUMMY0 --mode 1280x1024 --pos "$primary" --primary \
    --output DUMMY1 --mode 1024x768 --pos "$other"
# Wine sees the outputs only once a full query has made the server probe them.
xrandr >/dev/null
echo "Two monitors, the other $where the primary, on display $DISPLAY:"
xrandr --listmonitors

PIMBREL_DISPLAY=$DISPLAY PIMBREL_MONITORS=$layout scripts/wine-session.sh "$@"
