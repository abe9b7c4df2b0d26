#!/usr/bin/env bash
# The libFuzzer targets (fuzz/): build them with clang, write their seed files, run one.
#
#   scripts/fuzz.sh build                      configure + build build-fuzz/, write seeds
#   scripts/fuzz.sh run TARGET SECONDS [ARGS]  fuzz TARGET for SECONDS (extra libFuzzer ARGS)
#   scripts/fuzz.sh list                       the targets
#
# Targets: fuzz_jet_reader (no Qt), fuzz_profile, fuzz_column_states, fuzz_query_builder.
# Findings land in build-fuzz/artifacts/TARGET/; the growing corpus in build-fuzz/corpus/TARGET/.
# Runs at low priority (nice 10), so other work on the machine goes on.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KORVEL_FUZZ_DIR:-$here/build-fuzz}"
shared="${KORVEL_SHARED_DATA:-$here/../shared/data}"
targets=(fuzz_jet_reader fuzz_profile fuzz_column_states fuzz_query_builder)

# Prints the comment block at the top of this file.
usage() {
    awk 'NR == 1 { next } !/^#/ { exit } { sub(/^# ?/, ""); print }' "${BASH_SOURCE[0]}"
    exit 2
}

# Small Access files from our writer: plain and compressed texts, deleted and moved rows,
# every extra column type with long values inline, on one page and on a chain of pages.
write_jet_seeds() {
    local out="$build/seeds/fuzz_jet_reader" w="$build/mdbwriter"
    mkdir -p "$out"
    "$w" create "$out/plain.mdb" --rows 4 --seed 1 --plain-text >/dev/null
    "$w" create "$out/compressed.mdb" --rows 6 --seed 2 --nasty-texts >/dev/null
    "$w" create "$out/deleted-moved.mdb" --rows 24 --seed 3 --deleted 5 --moved 5 >/dev/null
    "$w" create "$out/extra.mdb" --rows 8 --seed 4 --extra-columns --nasty-texts >/dev/null
    "$w" create "$out/long-values.mdb" --rows 100 --seed 5 --extra-columns --deleted 3 --moved 3 \
        >/dev/null
    cp "$out/plain.mdb" "$out/appended.mdb"
    "$w" append "$out/appended.mdb" --rows 3 --seed 6 --deleted 1 --moved 1 >/dev/null
}

case "${1:-}" in
build)
    cxx="${CXX_FUZZ:-clang++-14}"
    cc="${CC_FUZZ:-clang-14}"
    cmake -S "$here/fuzz" -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_C_COMPILER="$cc" >/dev/null
    cmake --build "$build" -j "$(nproc)"
    write_jet_seeds
    echo "Built ${targets[*]} in $build"
    ;;
run)
    [ $# -ge 3 ] || usage
    target="$2" seconds="$3"
    shift 3
    [ -x "$build/$target" ] || { echo "no $build/$target: run '$0 build' first" >&2; exit 1; }
    corpus="$build/corpus/$target"
    artifacts="$build/artifacts/$target"
    mkdir -p "$corpus" "$artifacts"
    seeds=()
    [ -d "$build/seeds/$target" ] && seeds+=("$build/seeds/$target")
    [ -d "$here/fuzz/seeds/$target" ] && seeds+=("$here/fuzz/seeds/$target")
    options=(-max_total_time="$seconds" -timeout=10 -malloc_limit_mb=512 -rss_limit_mb=2048
             -print_final_stats=1 -artifact_prefix="$artifacts/")
    if [ "$target" = fuzz_jet_reader ]; then
        # The real files are read where they lie; inputs up to the size of the smaller one.
        [ -d "$shared" ] && seeds+=("$shared")
        options+=(-max_len=600000)
    else
        options+=(-max_len=4096)
        [ -f "$here/fuzz/seeds/$target.dict" ] && options+=(-dict="$here/fuzz/seeds/$target.dict")
    fi
    export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
    export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
    cd "$build"
    exec nice -n 10 "$build/$target" "${options[@]}" "$@" "$corpus" "${seeds[@]}"
    ;;
list)
    printf '%s\n' "${targets[@]}"
    ;;
*)
    usage
    ;;
esac
