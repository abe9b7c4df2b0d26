#!/usr/bin/env bash
# The Windows build: installs what is missing, builds the static cross Qt and SQLite once
# (scripts/windows-qt.sh, cached outside the clone), then KorvelViewer.exe as one static file
# and its MSI installer. With --test, also the Windows test suites, run under Wine on Xvfb.
#
#   scripts/windows.sh            build the program and the installer
#   scripts/windows.sh --test     the same, then run the Windows suites under Wine
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KORVEL_WIN_BUILD_DIR:-$here/build-win}"
run_tests=OFF
case "${1:-}" in
--test) run_tests=ON ;;
"") ;;
*)
    # The comment block at the top of this file.
    awk 'NR == 1 { next } !/^#/ { exit } { sub(/^# ?/, ""); print }' "${BASH_SOURCE[0]}"
    exit 2
    ;;
esac

KORVEL_WITH_WINDOWS=1 KORVEL_WITH_NPM=0 "$here/scripts/install-deps.sh"
cache="$("$here/scripts/windows-qt.sh" | tail -n 1)"
source "$here/scripts/windows-env.sh"

# A build folder configured against the Qt of an older cache starts afresh: its cache would
# keep looking for that Qt's files.
qt_prefix="$(readlink -f "$cache/qt")"
if [ -f "$build/CMakeCache.txt" ] && ! grep -q "$qt_prefix/lib" "$build/CMakeCache.txt"; then
    rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi

log="$build.log"
# ccache, when there, makes a rebuild in a fresh clone take minutes less; paths inside the
# clone count relative to it, so a clone elsewhere finds the same entries.
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    export CCACHE_BASEDIR="$here"
fi
echo "windows: building KorvelViewer.exe and its installer (log: $log)"
if ! { "$cache/qt/bin/qt-cmake" -S "$here" -B "$build" -G Ninja \
           -DQT_CHAINLOAD_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" \
           -DCMAKE_BUILD_TYPE=Release \
           -DKORVEL_SQLITE_AMALGAMATION="$cache/sqlite" \
           -DCMAKE_CROSSCOMPILING_EMULATOR="$here/scripts/wine-run.sh" \
           -DKORVEL_BUILD_TESTS="$run_tests" -DKORVEL_BUILD_BENCH=OFF \
           ${launcher[@]+"${launcher[@]}"} &&
       cmake --build "$build" --parallel "$(nproc)"; } >"$log" 2>&1; then
    grep -E -B2 -A8 'error|Error|FAILED' "$log" | tail -n 80 || tail -n 40 "$log"
    echo "Windows build failed: $log" >&2
    exit 1
fi
# The build's warnings, if any, are shown.
grep -A4 'warning:' "$log" | grep -v '^--$' | head -n 60 || true

if [ "$run_tests" = ON ]; then
    echo "windows: running the Windows suites under Wine"
    # One suite at a time: Wine's X11 driver now and then stops a program with an X error
    # (BadWindow) when several draw on one display. A suite stopped that way runs once more; one
    # that fails twice fails the run. The Wine prefix is made on the same virtual display.
    (cd "$build" && xvfb-run -a -s '-screen 0 1600x900x24' "$here/scripts/wine-session.sh" \
        ctest --output-on-failure --timeout 600 --repeat until-pass:2)
fi
echo "Program:   $build/dist/KorvelViewer.exe"
echo "Installer: $(ls "$build"/dist/KorvelViewer-*.msi)"
