#!/usr/bin/env bash
# Makes the README's pictures afresh, docs/ready.png and docs/busy.png: runs the demo on a virtual
# display and cuts from each of its screenshots the stand-in CAD application's window and the
# monitor's window, set side by side. Where to cut comes from the places of the windows that the
# demo records (build/demo/windows.txt), not from numbers kept here.
set -euo pipefail
cd "$(dirname "$0")/.."

env -u DISPLAY scripts/demo.sh
if ! dpkg-query -W -f='${Status}' imagemagick 2>/dev/null | grep -q 'install ok installed'; then
    apt-get update -qq # the package lists may be empty where everything else was installed
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends imagemagick >/dev/null
fi

place() {
    awk -v name="$1" '$1 == name { print $2 }' build/demo/windows.txt
}
standin=$(place standin)
monitor=$(place monitor)
if [ -z "$standin" ] || [ -z "$monitor" ]; then
    echo "build/demo/windows.txt does not say where both windows are" >&2
    exit 1
fi

mkdir -p docs
for state in ready busy; do
    # Without the date chunks, unchanged pixels give an unchanged file.
    convert "build/demo/$state.png" \
        \( -clone 0 -crop "$standin" +repage \) \
        \( -size 24x1 xc:black \) \
        \( -clone 0 -crop "$monitor" +repage \) \
        -delete 0 -background black -gravity center +append -bordercolor black -border 12 \
        -strip -define png:exclude-chunks=date,time "docs/$state.png"
    echo "picture: docs/$state.png"
done
