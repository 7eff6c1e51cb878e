# Sourced by the scripts: a private Wine prefix inside the build tree, quiet Wine, and helpers to
# start and stop one persistent wineserver (each Wine process then starts in a fraction of a second).
# On a virtual display there is no window manager: WINE_UNMANAGED=1 tells Wine not to wait for
# one (it would wait two seconds for every window that closes).
WINE_DIR=/usr/lib/wine
if [ "${WINE_UNMANAGED:-0}" = 1 ]; then
    export WINEPREFIX="${WINEPREFIX:-$PWD/build/wine-xvfb}"
else
    export WINEPREFIX="${WINEPREFIX:-$PWD/build/wine-display}"
fi
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export PATH="$WINE_DIR:$PATH"

wine_start() {
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        mkdir -p "$WINEPREFIX"
        wine64 wineboot -i >/dev/null 2>&1
        if [ "${WINE_UNMANAGED:-0}" = 1 ]; then
            wine64 reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
        fi
    fi
    wineserver -p
    wine64 wineboot >/dev/null 2>&1 # warm the prefix once
}

wine_stop() {
    wineserver -k 2>/dev/null || true
}
