#!/usr/bin/env bash
# Says in one line how many checks were skipped because the real Access files (nwind.mdb,
# ASampleDatabase.accdb) are missing, and how to give them; says nothing when none was.
# Reads the CTest logs of the runs (Testing/Temporary/LastTest.log in each build folder);
# scripts/test.sh calls it after its suites.
#
#   scripts/real-files-skips.sh [RUN=]LOG...    RUN names the run in the line ("on Linux")
set -euo pipefail

[ $# -gt 0 ] || {
    awk 'NR == 1 { next } !/^#/ { exit } { sub(/^# ?/, ""); print }' "${BASH_SOURCE[0]}"
    exit 2
}

total=0
runs=()
missing=""
for arg in "$@"; do
    run="" log="$arg"
    if [[ "$arg" == *=* && "${arg%%=*}" != */* ]]; then
        run="${arg%%=*}" log="${arg#*=}"
    fi
    [ -f "$log" ] || continue
    # Qt Test's line of a skipped check: "SKIP   : Class::function(row) MESSAGE". A check run
    # twice (a repeated suite) counts once.
    read -r count where < <(awk '
        { sub(/\r$/, "") }
        /^SKIP   : / && (at = index($0, " real Access files missing: ")) > 0 {
            checks[substr($0, 10, at - 10)] = 1
            where = substr($0, at + 28)
            sub(/ \(set KORVEL_SHARED_DATA.*$/, "", where)
        }
        END { n = 0; for (c in checks) ++n; print n, where }' "$log")
    [ "$count" -gt 0 ] || continue
    total=$((total + count))
    runs+=("$count${run:+ $run}")
    missing="$where"
done
[ "$total" -gt 0 ] || exit 0

detail=""
if [ "${#runs[@]}" -gt 1 ]; then
    detail=" ($(printf '%s, ' "${runs[@]}" | sed 's/, $//'))"
fi
echo "test: $total checks skipped$detail: real Access files missing: $missing;" \
    "to run them, KORVEL_SHARED_DATA=FOLDER ./scripts/test.sh with nwind.mdb and" \
    "ASampleDatabase.accdb in FOLDER (README: Real Access files)."
