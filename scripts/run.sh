#!/usr/bin/env bash
# Installs what is missing, builds, makes a demo log when none is there, and starts the viewer.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KORVEL_BUILD_DIR:-$here/build}"
KORVEL_WITH_NPM=0 "$here/scripts/install-deps.sh"
# The viewer, its tools and the benchmarks (build/bench/), with a line for each stage built.
KORVEL_BUILD_PROGRESS=1 "$here/scripts/build.sh" -DKORVEL_BUILD_TESTS=OFF -DKORVEL_BUILD_BENCH=ON

# On Linux the viewer's data folder is its program folder unless Kalibrix is installed.
if [ -x "$build/mdbwriter" ] && [ ! -e "$build/checkedout.mdb" ]; then
    "$build/mdbwriter" create "$build/checkedout.mdb" --rows 3000 --seed 7 >/dev/null
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    viewer="$build/KorvelViewer"
    screen="-s '-screen 0 1600x900x24'"
    {
        echo "No display found. To run the viewer on a virtual display (-a picks a free one):"
        echo "    xvfb-run -a $screen $viewer &"
        echo "It runs until it is stopped: kill %1 (or Ctrl+C when started without the &)."
        echo "To see it, start it with a screenshot taken on the same display after 3 seconds"
        echo "(import is in the imagemagick package); this stops it afterwards:"
        echo "    xvfb-run -a $screen sh -c '$viewer & sleep 3; import -window root viewer.png; kill \$!'"
    } >&2
    exit 1
fi
exec "$build/KorvelViewer"
