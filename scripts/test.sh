#!/usr/bin/env bash
# Installs what is missing, cross-builds with the mingw preset and runs every test with ctest under
# Wine, several at once, each in a session of its own (scripts/wine-session.sh: its own virtual X
# display, copy of the Wine prefix and wineserver). Arguments go to ctest. Without -L or -LE the
# entries labelled release (the full forms of the archive checks, for a release: docs/release.md)
# are left out; -L release runs only those, -L quick only the quick ones (ctest -N -L long lists
# the others), -LE 'release|once' leaves out too what .ci/run runs on one system only.
# PIMBREL_TEST_JOBS sets how many entries run at once (default: a quarter of the cores, at least
# three): an entry spends most of its time waiting on Wine and on the monitor's period, so even on
# two cores three at once end sooner than two, and no more than a quarter of many leaves the
# monitor's timed promises room on a busy machine.
set -euo pipefail
# Every process of the run, the X servers and Wine's among them, lives in a PID namespace whose
# first process is this script, so that however the run ends, killed included, none outlives it.
# Where no namespace can be made (an unprivileged container) the run goes on without one, and
# each script's own trap ends what it started.
if [ -z "${PIMBREL_RUN_NAMESPACE:-}" ] && unshare --pid --fork --mount-proc true 2>/dev/null; then
    export PIMBREL_RUN_NAMESPACE=1
    exec setpriv --pdeathsig KILL unshare --pid --fork --kill-child --mount-proc -- "$0" "$@"
fi
# Wine's preloader lies just below the address of Windows' shared user data (0x7ffe0000), and the
# kernel begins a process's heap at a random place in the gigabyte above the program: now and then
# the heap takes that address and the new process ends before it starts ("failed to map the shared
# user data", CreateProcess error 1359). Without address randomization the heap begins below it,
# every time. Where randomization cannot be turned off (a container's seccomp) the run goes on.
if [ -z "${PIMBREL_NO_RANDOMIZE:-}" ] && setarch "$(uname -m)" -R true 2>/dev/null; then
    export PIMBREL_NO_RANDOMIZE=1
    exec setarch "$(uname -m)" -R "$0" "$@"
fi
cd "$(dirname "$0")/.."
# Wine's own error reports (err:) reach the output of a failing test; its fixme notes would drown
# them. A start that Wine gives up on (CreateProcessW error 1359) then says why.
export WINEDEBUG="${WINEDEBUG:-fixme-all}"

labels=(-LE release)
for arg in "$@"; do
    case "$arg" in -L | -LE | --label-regex* | --label-exclude*) labels=() ;; esac
done
cores=$(nproc)
jobs=${PIMBREL_TEST_JOBS:-$((cores / 4 > 3 ? cores / 4 : 3))}

scripts/setup.sh
# Which system and Wine ran the tests, for logs that hold runs on more than one.
echo "Testing on Debian $(cat /etc/debian_version) with $(PATH="/usr/lib/wine:$PATH" wine64 --version), $jobs entries at once on $cores cores"
# The prefix every session copies, made (once per build tree) and settled before any test starts;
# made while the build runs, as it mostly waits on Wine.
WINE_UNMANAGED=1 scripts/in-wine.sh true &
prefix=$!
cmake --preset mingw >/dev/null
cmake --build --preset mingw --parallel "$cores"
wait "$prefix"
ctest --preset mingw --parallel "$jobs" "${labels[@]}" "$@"
