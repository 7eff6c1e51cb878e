#!/usr/bin/env bash
# Shows how stable the suite is: runs the whole suite (scripts/test.sh) N times, each time from a
# fresh clone of the current commit, so with a new build and new Wine prefixes, and prints each
# run's result, time and failing cases, then "runs: P passed, F failed". With --busy, another
# process keeps one core busy for the whole time. A tool for people, not part of CI.
# Usage: scripts/test-repeatedly.sh N [--busy]
set -euo pipefail
cd "$(dirname "$0")/.."

usage="usage: scripts/test-repeatedly.sh N [--busy]"
runs=${1:?$usage}
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "$usage" >&2; exit 2; }
busy=0
case "${2:-}" in
    "") ;;
    --busy) busy=1 ;;
    *) echo "$usage" >&2; exit 2 ;;
esac

commit=$(git rev-parse HEAD)
if [ -n "$(git status --porcelain)" ]; then
    echo "note: changes not committed are not tested; every run clones $commit"
fi
scripts/setup.sh # once, so that the first run's time is the suite's own

out="$PWD/build/test-repeatedly/$(date +%Y%m%d-%H%M%S)"
mkdir -p "$out"
burner=
stop_burner() {
    if [ -n "$burner" ]; then
        kill "$burner" 2>/dev/null || true
        wait "$burner" 2>/dev/null || true
    fi
}
trap stop_burner EXIT
if [ "$busy" = 1 ]; then
    bash -c 'while :; do :; done' &
    burner=$!
fi
echo "$runs runs of $commit$([ "$busy" = 1 ] && echo ", one core kept busy"); logs in $out"

passed=0
failed=0
for i in $(seq "$runs"); do
    clone="$out/clone"
    rm -rf "$clone"
    git clone -q --no-hardlinks . "$clone"
    git -C "$clone" checkout -q --detach "$commit"
    log="$out/run-$i.log"
    start=$(date +%s)
    if (cd "$clone" && scripts/test.sh) >"$log" 2>&1; then
        result=passed
        passed=$((passed + 1))
    else
        result=FAILED
        failed=$((failed + 1))
    fi
    echo "run $i of $runs: $result in $(($(date +%s) - start)) s"
    if [ "$result" = FAILED ]; then
        # The failing ctest entries and, inside them, the failing GoogleTest cases.
        grep -E '^[[:space:]]+[0-9]+ - .*\((Failed|Timeout|Not Run|Exception)' "$log" | sed 's/^/    /' || true
        grep -E '^\[  FAILED  \] [^ ]+ \(' "$log" | sed 's/^/    /' || true
        echo "    log: $log"
    fi
    rm -rf "$clone"
done
echo "runs: $passed passed, $failed failed"
[ "$failed" = 0 ]
