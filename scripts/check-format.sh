#!/usr/bin/env bash
# Fails when a C++ file of the project is not formatted as .clang-format says, and names the
# files. Fix them with: clang-format -i FILE...
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"

# The formatting is clang-format 14's (Debian 12); another version may format differently.
format="${KORVEL_CLANG_FORMAT:-}"
if [ -z "$format" ]; then
    format="$(command -v clang-format-14 || command -v clang-format || true)"
fi
if [ -z "$format" ]; then
    echo "check-format: clang-format not found (scripts/install-deps.sh installs it)" >&2
    exit 1
fi

# The files git tracks; outside a git checkout, every source file but the build folders'.
files=()
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    while IFS= read -r -d '' f; do files+=("$f"); done < <(git ls-files -z '*.cpp' '*.h')
else
    while IFS= read -r -d '' f; do files+=("${f#./}"); done < <(
        find . \( -path './build*' -o -path '*/node_modules' \) -prune -o \
            \( -name '*.cpp' -o -name '*.h' \) -type f -print0)
fi
[ "${#files[@]}" -gt 0 ] || exit 0

report="$(printf '%s\0' "${files[@]}" | xargs -0 "$format" --dry-run --Werror 2>&1 || true)"
unclean="$(printf '%s\n' "$report" |
    sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)"
if [ -n "$unclean" ]; then
    echo "Not formatted as .clang-format says (fix with: clang-format -i FILE...):" >&2
    printf '%s\n' "$unclean" | sed 's/^/  /' >&2
    exit 1
fi
# Anything else clang-format complained about (an unreadable file, a bad .clang-format).
if [ -n "$report" ]; then
    printf '%s\n' "$report" >&2
    exit 1
fi
