#!/usr/bin/env bash
# Configures and builds into build/ (or $KORVEL_BUILD_DIR). Prints the compiler's warnings,
# and the whole log when the build fails; nothing else.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KORVEL_BUILD_DIR:-$here/build}"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
if ! { cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" &&
       cmake --build "$build" -j "$(nproc)"; } >"$log" 2>&1; then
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
