#!/usr/bin/env bash
# Runs the viewer on a virtual display with the accessibility bus on, and checks through AT-SPI
# what a screen reader sees of it (atspi_tree.py). The viewer runs from a temporary copy of its
# folder with a demo log, and keeps its settings there, so the build's own files stay as they are.
# Usage: atspi_check.sh VIEWER MDBWRITER
# Exit status 77 (a skip for CTest) with a line that says why when the display, the D-Bus
# session or AT-SPI (at-spi2-core, python3-pyatspi) is missing.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
viewer="$1" mdbwriter="$2"

skip() {
    echo "SKIP: $* (scripts/install-deps.sh installs it)"
    exit 77
}
command -v xvfb-run >/dev/null 2>&1 || skip "xvfb-run is missing"
command -v dbus-run-session >/dev/null 2>&1 || skip "dbus-run-session is missing"
[ -x /usr/libexec/at-spi-bus-launcher ] || skip "at-spi2-core is missing"
# Debian's own Python, which python3-pyatspi installs into, whatever python3 is first on PATH.
python=/usr/bin/python3
[ -x "$python" ] || python=python3
"$python" -c 'import pyatspi' >/dev/null 2>&1 || skip "python3-pyatspi is missing"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/program" "$work/home" "$work/config" "$work/runtime"
chmod 700 "$work/runtime"
cp "$viewer" "$work/program/KorvelViewer"
"$mdbwriter" create "$work/program/checkedout.mdb" --rows 300 --seed 7 >/dev/null

# A user of its own: the user's settings file, caches and the session's sockets stay in $work.
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
export LC_ALL=C.UTF-8 NO_AT_BRIDGE=0
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
xvfb-run -a -s '-screen 0 1280x800x24' \
    dbus-run-session -- "$python" "$here/atspi_tree.py" "$work/program/KorvelViewer"
