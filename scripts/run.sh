#!/usr/bin/env bash
# Installs what is missing, builds, makes a demo log when none is there, and starts the viewer.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KORVEL_BUILD_DIR:-$here/build}"
KORVEL_WITH_NPM=0 "$here/scripts/install-deps.sh"
"$here/scripts/build.sh" -DKORVEL_BUILD_TESTS=OFF -DKORVEL_BUILD_BENCH=OFF

# On Linux the viewer's data folder is its program folder unless Kalibrix is installed.
if [ -x "$build/mdbwriter" ] && [ ! -e "$build/checkedout.mdb" ]; then
    "$build/mdbwriter" create "$build/checkedout.mdb" --rows 3000 --seed 7 >/dev/null
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found. To run the viewer on a virtual display:" >&2
    echo "    xvfb-run -s '-screen 0 1600x900x24' $build/KorvelViewer" >&2
    exit 1
fi
exec "$build/KorvelViewer"
