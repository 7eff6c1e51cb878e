#!/usr/bin/env bash
# Runs one Wine program in a session of its own, so that ctest can run several side by side: its
# own X display, its own copy of the project's Wine prefix (build/wine-xvfb, made beforehand by
# scripts/test.sh) and its own wineserver, all ended and removed when the program ends, however it
# ends. Tests read the screen's pixels and stack windows, so two at once must never share a
# display or a Wine desktop.
# The display is a 24-bit Xvfb screen of 1280 x 1024, so that copied pixels are exact, unless
# PIMBREL_DISPLAY names one already made (scripts/two-monitors.sh). With WINE_LOGPIXELS=N the copy
# is scaled to N dots per inch before the program starts.
# Usage: scripts/wine-session.sh PROGRAM [ARGS...]
set -euo pipefail
project=$(cd "$(dirname "$0")/.." && pwd)
WINE_UNMANAGED=1
. "$project/scripts/wine-env.sh"
template=$project/build/wine-xvfb
[ -f "$template/system.reg" ] || {
    echo "scripts/wine-session.sh: no prefix $template; scripts/test.sh makes it" >&2
    exit 1
}

mkdir -p "$project/build/sessions"
dir=$(mktemp -d "$project/build/sessions/XXXXXX")
xvfb=
cleanup() {
    WINEPREFIX=$dir/prefix wineserver -k 2>/dev/null || true
    WINEPREFIX=$dir/prefix wineserver -w 2>/dev/null || true
    # Wine keeps its server's socket in a folder of /tmp that the prefix names.
    local server
    server=$(cat "$dir/prefix/wineserver" 2>/dev/null) || true
    if [[ $server =~ ^wine-[A-Za-z0-9]+$ ]]; then
        rm -rf --one-file-system "/tmp/$server"
    fi
    if [ -n "$xvfb" ]; then
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
    fi
    rm -rf --one-file-system "$dir"
}
trap cleanup EXIT

# The copy: Windows' folder (nearly all of the prefix's 700 MB, DLLs that Wine only reads) as hard
# links, the rest, the registry among it, as files of its own.
mkdir "$dir/prefix"
(cd "$template" && find . -mindepth 1 -maxdepth 1 ! -name drive_c -exec cp -a {} "$dir/prefix/" \;)
mkdir "$dir/prefix/drive_c"
(cd "$template/drive_c" && find . -mindepth 1 -maxdepth 1 ! -name windows \
    -exec cp -a {} "$dir/prefix/drive_c/" \;)
cp -al "$template/drive_c/windows" "$dir/prefix/drive_c/windows"
# The template's server folder is not this session's: Wine makes one and names it here.
rm -f "$dir/prefix/wineserver"
export WINEPREFIX=$dir/prefix

if [ -n "${PIMBREL_DISPLAY:-}" ]; then
    export DISPLAY=$PIMBREL_DISPLAY
else
    # The server picks a free display itself (-displayfd), so sessions at once, on either system,
    # never share one. It gets SIGKILL if this script dies without its trap.
    setpriv --pdeathsig KILL Xvfb -screen 0 1280x1024x24 -nolisten tcp -noreset -displayfd 3 \
        3>"$dir/display" >"$dir/Xvfb.log" 2>&1 &
    xvfb=$!
    # A process starting: a bound that a slow, busy machine meets with room to spare.
    for _ in $(seq 300); do
        [ -s "$dir/display" ] && break
        kill -0 "$xvfb" 2>/dev/null || break
        sleep 0.1
    done
    if [ ! -s "$dir/display" ]; then
        echo "scripts/wine-session.sh: Xvfb did not start within 30 s; its log:" >&2
        cat "$dir/Xvfb.log" >&2 || true
        exit 1
    fi
    export DISPLAY=:$(head -n 1 "$dir/display")
fi

if [ -n "${WINE_LOGPIXELS:-}" ]; then
    wine64 reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD \
        /d "$WINE_LOGPIXELS" /f >/dev/null 2>&1
    wine64 reg add 'HKCU\Software\Wine\Fonts' /v LogPixels /t REG_DWORD \
        /d "$WINE_LOGPIXELS" /f >/dev/null 2>&1
    # Wine 8.0 reads the scale only when its server starts: this one ends and saves it first.
    wineserver -w
fi
wineserver -p
wine64 wineboot >/dev/null 2>&1 # the desktop up before the program's first window
status=0
wine64 "$@" || status=$?
exit "$status"
