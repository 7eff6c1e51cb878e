#!/usr/bin/env bash
# A second system to test on beside the Debian 12 host: Debian 13 (trixie) with its Wine 10.0, as a
# root made with debootstrap from Debian's own packages, holding what scripts/setup.sh installs,
# and entered with chroot. Made once per machine, when first needed, and reused. Run as root.
#
#   scripts/debian13.sh test [CTEST ARGS...]  the whole suite there: scripts/test.sh ARGS
#   scripts/debian13.sh run -- CMD [ARGS...]  any command there, in the current directory when it
#                                             lies in the project (else in the project's root)
#   scripts/debian13.sh make                  only make the root (the two above make it if missing)
#   scripts/debian13.sh remove                remove the root
#
# The root lies at /var/lib/pimbrel/debian13, or where PIMBREL_DEBIAN13_ROOT says, and never inside
# a clone of the project (scripts/test-repeatedly.sh removes its clones). It is made in ROOT.partial
# and renamed when complete, so a making that was interrupted is found and done again.
#
# Nothing is ever mounted in the root as the host sees it: /proc, /sys, /dev, /tmp and the project
# are mounted in a private mount namespace with its own PID namespace, whose processes all end when
# the command ends or this script is killed, and its mounts with them. The project is mounted at
# its own path, with its build/debian13 over its build/, so that scripts/test.sh runs unchanged and
# the Debian 12 build and Wine prefixes under build/ stay as they are. /tmp is the host's, so that
# the X servers of either system see the other's displays: X's abstract sockets are shared anyway.
set -euo pipefail
project=$(cd "$(dirname "$0")/.." && pwd -P)
root=${PIMBREL_DEBIAN13_ROOT:-/var/lib/pimbrel/debian13}
# The commit's time for the release archive, read here: a git worktree's .git names a repository
# outside the project, which the root cannot see, and without the time the package step stops.
# A SOURCE_DATE_EPOCH already set is kept, as the package step would keep it.
if [ -z "${SOURCE_DATE_EPOCH:-}" ] && command -v git >/dev/null &&
    [ "$(git -C "$project" rev-parse --show-toplevel 2>/dev/null)" = "$project" ]; then
    SOURCE_DATE_EPOCH=$(git -C "$project" log -1 --format=%ct)
    export SOURCE_DATE_EPOCH
fi
usage="usage: scripts/debian13.sh test [CTEST ARGS...] | run -- CMD [ARGS...] | make | remove"

fail() {
    echo "scripts/debian13.sh: $*" >&2
    exit 1
}

# The root's path: plain, absolute, and neither inside a work tree nor holding the project.
[[ $root =~ ^/[A-Za-z0-9._/-]+$ ]] || fail "PIMBREL_DEBIAN13_ROOT must be a plain absolute path"
root=$(realpath -m "$root")
case "$root/" in "$project"/*) fail "$root lies inside the project" ;; esac
case "$project/" in "$root"/*) fail "$root holds the project" ;; esac
above=$(dirname "$root")
while [ ! -d "$above" ]; do above=$(dirname "$above"); done
if command -v git >/dev/null && git -C "$above" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    fail "$root lies inside a git work tree"
fi

# The address of the archive that this machine's apt takes SUITE from (empty when none), read
# from apt's own configuration, so the root's packages come from where the host's do.
apt_archive() {
    apt-get indextargets --format '$(REPO_URI) $(CODENAME) $(SUITE)' 2>/dev/null |
        awk -v suite="$1" '$2 == suite || $3 == suite { sub("/$", "", $1); print $1; exit }'
}

# Removes a tree only when nothing is mounted in it, and never crosses into another file system.
remove_tree() {
    local under="${1//./\\.}(/.*)?"
    if findmnt -rn -o TARGET | grep -qxE "$under"; then
        findmnt -rn -o TARGET | grep -xE "$under" >&2
        fail "not removing $1: something is mounted in it"
    fi
    rm -rf --one-file-system "$1"
}

# enter TREE DIR CMD [ARGS...]: runs CMD in TREE from DIR, the mounts above made in namespaces of
# its own. setpriv kills unshare if this script dies, and --kill-child then kills the namespace's
# first process, which ends every process in it.
enter() {
    setpriv --pdeathsig KILL unshare --mount --propagation private --pid --fork --kill-child -- \
        bash -c '
            set -euo pipefail
            tree=$1 project=$2 dir=$3
            shift 3
            mount -t proc proc "$tree/proc"
            mount --rbind /sys "$tree/sys"
            mount --rbind /dev "$tree/dev"
            mount --bind /tmp "$tree/tmp"
            [ -e "$tree/etc/resolv.conf" ] || touch "$tree/etc/resolv.conf"
            mount --bind /etc/resolv.conf "$tree/etc/resolv.conf"
            mkdir -p "$tree$project" "$project/build/debian13"
            mount --bind "$project" "$tree$project"
            mount --bind "$project/build/debian13" "$tree$project/build"
            status=0
            PIMBREL_RUN_NAMESPACE=1 HOME=/root \
                PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
                chroot "$tree" /bin/sh -c "cd \"\$0\" && exec \"\$@\"" "$dir" "$@" || status=$?
            exit "$status"
        ' enter "$1" "$project" "$2" "${@:3}"
}

make_root() {
    [ -d "$root" ] && return
    local partial=$root.partial
    if [ -e "$partial" ]; then
        echo "Removing the half-made root $partial"
        remove_tree "$partial"
    fi
    local codename mirror security
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    mirror=$(apt_archive "$codename")
    security=$(apt_archive "$codename-security")
    [ -n "$mirror" ] || fail "this machine's apt sources name no archive for '$codename'"
    echo "Making the Debian 13 root $root (debootstrap from $mirror)"
    if ! command -v debootstrap >/dev/null; then
        echo "Installing: debootstrap"
        apt-get update -qq
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap >/dev/null
    fi
    mkdir -p "$(dirname "$root")"
    # debootstrap mounts /proc and /sys in the new root while it works: in namespaces of its own too.
    setpriv --pdeathsig KILL unshare --mount --propagation private --pid --fork --kill-child -- \
        debootstrap --variant=minbase trixie "$partial" "$mirror" >"$partial.log" 2>&1 ||
        { tail -n 30 "$partial.log" >&2; fail "debootstrap failed, log in $partial.log"; }
    rm -f "$partial/etc/apt/sources.list"
    {
        printf 'Types: deb\nURIs: %s\nSuites: trixie trixie-updates\nComponents: main\n' "$mirror"
        printf 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n'
        if [ -n "$security" ]; then
            printf '\nTypes: deb\nURIs: %s\nSuites: trixie-security\nComponents: main\n' "$security"
            printf 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n'
        fi
    } >"$partial/etc/apt/sources.list.d/debian.sources"
    # Packages start no services in a root.
    printf '#!/bin/sh\nexit 101\n' >"$partial/usr/sbin/policy-rc.d"
    chmod +x "$partial/usr/sbin/policy-rc.d"
    enter "$partial" "$project" scripts/setup.sh
    enter "$partial" "$project" apt-get clean
    rm -f "$partial.log"
    mv "$partial" "$root"
    echo "Made the Debian 13 root $root"
}

# Making and removing the root wait for every run in it to end; runs share it.
mkdir -p "$(dirname "$root")"
exec 9>"$root.lock"
made() {
    if [ ! -d "$root" ]; then
        flock -x 9
        make_root
    fi
    flock -s 9
}

case "${1:-}" in
    test)
        shift
        made
        enter "$root" "$project" scripts/test.sh "$@"
        ;;
    run)
        [ "${2:-}" = -- ] && [ $# -ge 3 ] || fail "$usage"
        shift 2
        made
        dir=$(pwd -P)
        case "$dir/" in "$project"/*) ;; *) dir=$project ;; esac
        enter "$root" "$dir" "$@"
        ;;
    make)
        made
        ;;
    remove)
        flock -x 9
        [ -e "$root.partial" ] && remove_tree "$root.partial"
        [ -e "$root" ] && remove_tree "$root"
        echo "Removed $root"
        ;;
    *) fail "$usage" ;;
esac
