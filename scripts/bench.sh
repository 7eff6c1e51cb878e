#!/usr/bin/env bash
# Installs what is missing, cross-builds with the mingw preset and runs the benchmark under Wine
# on a virtual X display, beside the stand-in CAD application. Takes a few minutes; the real
# monitor's minute at rest is the longest part.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --preset mingw >/dev/null
cmake --build --preset mingw --target Benchmark >/dev/null
# The same 24-bit virtual screen as the tests.
WINE_UNMANAGED=1 xvfb-run -a -s "-screen 0 1280x1024x24" \
    scripts/in-wine.sh wine64 build/mingw/bin/Benchmark.exe "$@"
