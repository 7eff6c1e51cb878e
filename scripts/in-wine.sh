#!/usr/bin/env bash
# Runs a command with the project's Wine prefix and a persistent wineserver, and stops the
# wineserver afterwards whatever the command's outcome.
set -uo pipefail
cd "$(dirname "$0")/.."
. scripts/wine-env.sh
wine_start
trap wine_stop EXIT
"$@"
