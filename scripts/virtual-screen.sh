# Sourced by the scripts that run Wine programs without the user's display: on_virtual_screen
# runs a command inside the project's Wine environment (scripts/in-wine.sh) on a 24-bit Xvfb
# screen, so that copied pixels are exact. Run from the repository's root.
# WINE_UNMANAGED=1 reaches in-wine.sh, which then picks the prefix made for a display without a
# window manager (build/wine-xvfb). This file sets nothing in the caller: sourcing
# scripts/wine-env.sh here instead would fix WINEPREFIX before WINE_UNMANAGED is set.
on_virtual_screen() {
    WINE_UNMANAGED=1 xvfb-run -a -s "-screen 0 1280x1024x24" scripts/in-wine.sh "$@"
}
