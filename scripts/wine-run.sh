#!/usr/bin/env bash
# Runs a Windows program under Wine for the test runner: wine-run.sh PROGRAM [ARGS...].
# The program's output goes through a file, not straight to the caller: the first program of a
# Wine session starts Wine's own services, they inherit its output, and a caller that reads to
# the end (CTest, a command substitution) would wait for them to end, minutes later.
set -u
wine="${KORVEL_WINE:-$(command -v wine64 || echo /usr/lib/wine/wine64)}"
# Without a console Qt sends a test's log to the debugger's output, where nobody sees it;
# QT_FORCE_STDERR_LOGGING keeps it on the output. Wine hands a program the host's QT_*
# variables only when they are named WINEQT_*.
export WINEQT_FORCE_STDERR_LOGGING=1
# QTest's watchdog in Qt 6.4 misses the end of a function when the next one starts at once,
# so its limit runs from the start of the suite, not of each function: it is a limit for the
# whole suite here. Four minutes is well over the longest suite under Wine (about 90 s) and
# still ends a suite that cannot go on (a window Wine cannot open, a modal dialog nobody ends)
# before CTest's ten; QTEST_* variables reach the program unchanged.
export QTEST_FUNCTION_TIMEOUT="${QTEST_FUNCTION_TIMEOUT:-240000}"
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
"$wine" "$@" >"$out" 2>&1 </dev/null
status=$?
cat "$out"
exit "$status"
