#!/usr/bin/env bash
# Configures and builds into build/ (or $KORVEL_BUILD_DIR); its arguments go to CMake. Prints
# the compiler's warnings, and the whole log when the build fails; nothing else, unless
# KORVEL_BUILD_PROGRESS=1, which adds a line for each stage that has work to do (configuring,
# each program or library built). Warnings stop the build only when the arguments ask for it
# (-DKORVEL_WERROR=ON, as scripts/test.sh does), whatever the build folder was configured with.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KORVEL_BUILD_DIR:-$here/build}"
progress="${KORVEL_BUILD_PROGRESS:-0}"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT

# Passes the build's output on to the log; with progress on, tells of each target that was
# compiled ("[ 42%] Built target korvel_data" after compile lines).
stages() {
    if [ "$progress" != 1 ]; then
        cat >"$log"
        return
    fi
    tee "$log" | awk -v dir="$build" '
        /Building (C|CXX) object|Linking / {
            if (!started) {
                printf "Building in %s (a first build takes several minutes on 2 cores)\n", dir
                fflush()
                started = 1
            }
            work = 1
        }
        /Built target / {
            if (work && match($0, /[0-9]+%/)) {
                printf "  %4s  built %s\n", substr($0, RSTART, RLENGTH), $NF
                fflush()
            }
            work = 0
        }'
}

# KORVEL_WERROR stays in CMake's cache: a build folder that once had it on would keep it.
werror=(-DKORVEL_WERROR=OFF)
for arg in "$@"; do
    case "$arg" in -DKORVEL_WERROR=* | -DKORVEL_WERROR:BOOL=*) werror=() ;; esac
done

if [ "$progress" = 1 ] && [ ! -f "$build/CMakeCache.txt" ]; then
    echo "Configuring the build in $build"
fi
if ! { cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
           ${werror[@]+"${werror[@]}"} "$@" &&
       cmake --build "$build" -j "$(nproc)"; } 2>&1 | stages; then
    cat "$log"
    echo "Build failed." >&2
    exit 1
fi
# What is left once the progress lines are taken out: the compiler's and CMake's warnings,
# each with the lines that place it.
warnings="$(grep -vE '^\[ *[0-9]+%\]|^\[[0-9]+/[0-9]+\]|^-- |^(Scanning|Consolidate) |^g?make(\[[0-9]+\])?: ' "$log" || true)"
if [ -n "$warnings" ]; then
    printf '%s\n' "$warnings" >&2
    echo "Built with warnings (above)." >&2
fi
