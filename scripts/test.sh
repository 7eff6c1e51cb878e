#!/usr/bin/env bash
# Installs what is missing, cross-builds with the mingw preset and runs every test with ctest
# under Wine on a virtual X display. Arguments go to ctest: -L quick leaves out the tests labelled
# long (the long reliability cases, installed_gtest and package_reproducible; ctest -N -L long
# lists them).
set -euo pipefail
# Every process of the run, the X servers and Wine's among them, lives in a PID namespace whose
# first process is this script, so that however the run ends, killed included, none outlives it.
# Where no namespace can be made (an unprivileged container) the run goes on without one, and
# each script's own trap ends what it started.
if [ -z "${PIMBREL_RUN_NAMESPACE:-}" ] && unshare --pid --fork --mount-proc true 2>/dev/null; then
    export PIMBREL_RUN_NAMESPACE=1
    exec setpriv --pdeathsig KILL unshare --pid --fork --kill-child --mount-proc -- "$0" "$@"
fi
cd "$(dirname "$0")/.."
. scripts/virtual-screen.sh
# Wine's own error reports (err:) reach the output of a failing test; its fixme notes would drown
# them. A start that Wine gives up on silently (CreateProcessW error 1359, seen twice) then says why.
export WINEDEBUG="${WINEDEBUG:-fixme-all}"

scripts/setup.sh
# Which system and Wine ran the tests, for logs that hold runs on more than one.
echo "Testing on Debian $(cat /etc/debian_version) with $(PATH="/usr/lib/wine:$PATH" wine64 --version)"
cmake --preset mingw >/dev/null
cmake --build --preset mingw
on_virtual_screen ctest --preset mingw "$@"
