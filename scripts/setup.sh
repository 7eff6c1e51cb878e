#!/usr/bin/env bash
# Installs what building and testing need on a Debian 12 or 13 machine (the Debian 13 root of
# scripts/debian13.sh too), as root; installs nothing that is already there.
set -euo pipefail

# fonts-wine brings the Tahoma the monitor asks for; ninja-build is both presets' generator; git
# gives the release archive the commit's time; Xorg's dummy video driver and xrandr make the
# display of two monitors that Xvfb cannot (scripts/two-monitors.sh). clang and its sanitizer and
# libFuzzer runtimes (libclang-rt-dev: Debian 12's version 14, Debian 13's 19) build the pure code's
# tests natively (native/).
packages=(cmake ninja-build g++-mingw-w64-x86-64-posix wine64 fonts-wine xvfb xauth googletest
    python3 git xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils clang libclang-rt-dev)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
