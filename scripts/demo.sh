#!/usr/bin/env bash
# Installs what is missing, builds, and runs the monitor beside the stand-in CAD application.
# With DISPLAY set both open on that display: press R, B, D, C, H or Q in the stand-in's window
# (ready, busy, disable, cover, hang, quit) and close the monitor to end. Without DISPLAY they
# run on a virtual display: the stand-in is switched between ready and busy, a screenshot of
# each state is saved in build/demo/, and what the monitor shows is printed.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/virtual-screen.sh

scripts/setup.sh
if [ -z "${DISPLAY:-}" ] && ! command -v import >/dev/null; then
    apt-get update -qq # the package lists may be empty where everything else was installed
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends imagemagick >/dev/null
fi
cmake --preset mingw >/dev/null
cmake --build --preset mingw --target Pimbrel StandIn DemoCtl >/dev/null

if [ -n "${DISPLAY:-}" ]; then
    exec scripts/in-wine.sh scripts/demo-run.sh interactive
fi
on_virtual_screen scripts/demo-run.sh headless
