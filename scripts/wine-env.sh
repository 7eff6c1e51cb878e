# Sourced by the scripts: a private Wine prefix inside the build tree, quiet Wine, and helpers to
# start and stop one persistent wineserver (each Wine process then starts in a fraction of a second).
# On a virtual display there is no window manager: WINE_UNMANAGED=1 tells Wine not to wait for
# one (it would wait two seconds for every window that closes). WINE_LOGPIXELS=N makes a new
# prefix with its display scaled to N dots per inch.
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
        if [ -n "${WINE_LOGPIXELS:-}" ]; then
            wine64 reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD \
                /d "$WINE_LOGPIXELS" /f >/dev/null 2>&1
            wine64 reg add 'HKCU\Software\Wine\Fonts' /v LogPixels /t REG_DWORD \
                /d "$WINE_LOGPIXELS" /f >/dev/null 2>&1
        fi
        # wineboot -i returns while the new prefix still settles (a second services.exe, more
        # device processes); a test started then runs several times slower. Wait until all of
        # it has ended and the server has saved the registry, which Wine 8.0 reads (the scale
        # among it) only when its server starts.
        wineserver -w
    fi
    wineserver -p
    wine64 wineboot >/dev/null 2>&1 # warm the prefix once
}

wine_stop() {
    wineserver -k 2>/dev/null || true
}
