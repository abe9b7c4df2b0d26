#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds everything with warnings as errors and
# runs every test suite headless, then makes and checks the Debian package (KORVEL_PACKAGE=0
# skips that). The checks that read the real Access files skip when they are missing
# (KORVEL_SHARED_DATA names their folder, ../shared/data by default); a line at the end says
# how many.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# A build folder of its own, so that the plain build in build/ never inherits -Werror and
# neither build recompiles everything after the other.
build="${KORVEL_TEST_BUILD_DIR:-$here/build-test}"

# The CTest logs of the runs made so far, for the line about skipped checks, printed however
# the command ends.
logs=()
skipped_checks() {
    [ "${#logs[@]}" -eq 0 ] || "$here/scripts/real-files-skips.sh" "${logs[@]}" || true
}
trap skipped_checks EXIT

"$here/scripts/install-deps.sh"
# Every C++ file as .clang-format lays it out, before anything is built.
"$here/scripts/check-format.sh"
# Both builds treat a compiler warning as an error.
KORVEL_BUILD_DIR="$build" "$here/scripts/build.sh" -DKORVEL_BUILD_TESTS=ON -DKORVEL_BUILD_BENCH=ON \
    -DKORVEL_WERROR=ON
cd "$build"
logs+=("on Linux=$build/Testing/Temporary/LastTest.log")
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)"

# The Debian package of the build just tested, made and checked in a few seconds
# (scripts/pack-deb.sh; lintian, slower, is scripts/package.sh's). KORVEL_PACKAGE=0 skips it.
if [ "${KORVEL_PACKAGE:-1}" = 1 ]; then
    deb="$("$here/scripts/pack-deb.sh" "$build")"
    echo "test: Debian package made and checked: $deb"
fi

# The suite once more under AddressSanitizer and UndefinedBehaviorSanitizer, benchmarks off
# (KORVEL_SANITIZERS=0 skips this). Leaks inside Qt's and the system's libraries, which are
# not instrumented, are listed in tests/lsan.supp; leaks in our code still fail.
if [ "${KORVEL_SANITIZERS:-1}" = 1 ]; then
    asan="${KORVEL_ASAN_BUILD_DIR:-$here/build-asan}"
    KORVEL_BUILD_DIR="$asan" "$here/scripts/build.sh" -DKORVEL_SANITIZE=ON -DKORVEL_BUILD_BENCH=OFF \
        -DKORVEL_WERROR=ON
    cd "$asan"
    logs+=("under the sanitizers=$asan/Testing/Temporary/LastTest.log")
    QT_QPA_PLATFORM=offscreen \
        ASAN_OPTIONS="detect_leaks=1" \
        LSAN_OPTIONS="suppressions=$here/tests/lsan.supp:print_suppressions=0" \
        UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
        ctest --output-on-failure -j "$(nproc)"
fi

# The Windows program and its suites under Wine, once the cross-built Qt is in its cache (a cold
# build of it takes about an hour, too long for this command; ./scripts/windows.sh makes it).
# KORVEL_WINDOWS=0 skips them.
if [ "${KORVEL_WINDOWS:-1}" = 1 ]; then
    if "$here/scripts/windows-qt.sh" --check; then
        win_log="${KORVEL_WIN_BUILD_DIR:-$here/build-win}/Testing/Temporary/LastTest.log"
        rm -f "$win_log"
        logs+=("under Wine=$win_log")
        "$here/scripts/windows.sh" --test
    else
        echo "test: Windows suites skipped: no cross-built Qt in its cache;" \
            "./scripts/windows.sh builds it (about an hour), then this command runs them."
    fi
fi
