#!/usr/bin/env bash
# Shows how stable the suite is: runs the whole suite N times, each time from a fresh clone of the
# current commit, so with a new build and new Wine prefixes, and prints each run's result, time and
# failing cases, then "runs: P passed, F failed". --on says on which system: debian12, this machine
# (scripts/test.sh, the default), debian13, the root of scripts/debian13.sh (scripts/debian13.sh
# test; the root lies outside the clones and is made once), or both, side by side (.ci/run).
# With --busy, another process keeps one core busy for the whole time; with --busy=K, K processes
# keep K cores busy, and --busy=all keeps every core busy (both, on a two-core machine), as when a
# new user's machine is wholly taken by other work. A tool for people, not part of CI.
# Usage: scripts/test-repeatedly.sh N [--busy[=K|all]] [--on debian12|debian13|both]
set -euo pipefail
cd "$(dirname "$0")/.."

usage="usage: scripts/test-repeatedly.sh N [--busy[=K|all]] [--on debian12|debian13|both]"
runs=${1:?$usage}
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "$usage" >&2; exit 2; }
shift
busy=0
on=debian12
while [ $# -gt 0 ]; do
    case "$1" in
        --busy) busy=1 ;;
        --busy=all) busy=$(nproc) ;;
        --busy=*)
            busy=${1#--busy=}
            [[ $busy =~ ^[1-9][0-9]*$ ]] || { echo "$usage" >&2; exit 2; }
            ;;
        --on)
            [ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }
            on=$2
            shift
            ;;
        *) echo "$usage" >&2; exit 2 ;;
    esac
    shift
done
case "$on" in
    # Each run is killed with this script, and takes every process of its run with it.
    debian12) suite=(setpriv --pdeathsig KILL scripts/test.sh) ;;
    debian13) suite=(setpriv --pdeathsig KILL scripts/debian13.sh test) ;;
    both) suite=(setpriv --pdeathsig KILL bash .ci/run) ;;
    *) echo "$usage" >&2; exit 2 ;;
esac

commit=$(git rev-parse HEAD)
if [ -n "$(git status --porcelain)" ]; then
    echo "note: changes not committed are not tested; every run clones $commit"
fi
# Once, so that the first run's time is the suite's own.
[ "$on" = debian13 ] || scripts/setup.sh
[ "$on" = debian12 ] || scripts/debian13.sh make

# A folder of its own, so that several of these can run side by side from one work tree, each on
# cores of its own (taskset -c 0,1 scripts/test-repeatedly.sh ...; nproc then counts those).
mkdir -p build/test-repeatedly
out=$(mktemp -d "$PWD/build/test-repeatedly/$(date +%Y%m%d-%H%M%S)-XXXX")
burners=()
stop_burners() {
    local pid
    for pid in "${burners[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
}
trap stop_burners EXIT
for _ in $(seq "$busy"); do
    setpriv --pdeathsig KILL bash -c 'while :; do :; done' &
    burners+=($!)
done
kept=
[ "$busy" = 0 ] || kept=", $busy of $(nproc) cores kept busy"
echo "$runs runs of $commit on $on$kept; logs in $out"

passed=0
failed=0
for i in $(seq "$runs"); do
    clone="$out/clone"
    rm -rf --one-file-system "$clone"
    git clone -q --no-hardlinks . "$clone"
    git -C "$clone" checkout -q --detach "$commit"
    log="$out/run-$i.log"
    start=$(date +%s)
    if (cd "$clone" && exec "${suite[@]}") >"$log" 2>&1; then
        result=passed
        passed=$((passed + 1))
    else
        result=FAILED
        failed=$((failed + 1))
    fi
    echo "run $i of $runs: $result in $(($(date +%s) - start)) s"
    if [ "$result" = FAILED ]; then
        # The failing system (with --on both), the failing ctest entries and, inside them, the
        # failing GoogleTest cases.
        grep -E '^=== Debian [0-9]+: FAILED' "$log" | sed 's/^/    /' || true
        grep -E '^[[:space:]]+[0-9]+ - .*\((Failed|Timeout|Not Run|Exception)' "$log" | sed 's/^/    /' || true
        grep -E '^\[  FAILED  \] [^ ]+ \(' "$log" | sed 's/^/    /' || true
        echo "    log: $log"
    fi
    rm -rf --one-file-system "$clone"
done
echo "runs: $passed passed, $failed failed"
[ "$failed" = 0 ]
