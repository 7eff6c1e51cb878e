#!/usr/bin/env bash
# Installs what is missing, cross-builds with the mingw preset and runs the benchmark under Wine
# on a virtual X display, beside the stand-in CAD application. Takes about four minutes; the real
# monitor and its two floors at rest, one after the other, are the longest part.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/virtual-screen.sh

scripts/setup.sh
cmake --preset mingw >/dev/null
cmake --build --preset mingw --target Benchmark >/dev/null
# The same 24-bit virtual screen as the tests.
on_virtual_screen wine64 build/mingw/bin/Benchmark.exe "$@"
