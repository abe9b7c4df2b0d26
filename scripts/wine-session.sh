#!/usr/bin/env bash
# Runs a command (the Windows suites) with Wine ready on the display it is started on: makes
# the Wine prefix on the first run, and keeps one wine server up for the whole command, so that
# each test program does not pay for starting Wine anew. Takes Wine and its prefix from the
# environment scripts/windows-env.sh sets; scripts/windows.sh runs it inside xvfb-run.
#
#   scripts/wine-session.sh COMMAND [ARGS...]
set -euo pipefail
if [ $# -eq 0 ] || [ -z "${KORVEL_WINE:-}" ] || [ -z "${WINEPREFIX:-}" ]; then
    awk 'NR == 1 { next } !/^#/ { exit } { sub(/^# ?/, ""); print }' "${BASH_SOURCE[0]}"
    exit 2
fi
server="$(dirname "$(readlink -f "$KORVEL_WINE")")/wineserver"
[ -x "$server" ] || server="$(command -v wineserver)"

if [ ! -f "$WINEPREFIX/system.reg" ]; then
    # wineboot leaves its wine server running for a while, with the desktop it made. Made off
    # this display, that desktop would have none, and the first programs to meet it could not
    # open a window ("CreateWindowEx failed"). So the prefix is made here, and the suites start
    # only once that server has ended.
    "$KORVEL_WINE" wineboot -i >/dev/null 2>&1 || true
    timeout 60 "$server" -w || "$server" -k || true
fi
# Wine's own Tahoma and friends, which a Windows program expects as its dialog font; without
# them "MS Shell Dlg" falls back to whatever the host has, at odd metrics.
if [ -d /usr/share/wine/fonts ] && [ -d "$WINEPREFIX/drive_c/windows/Fonts" ]; then
    cp -n /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
fi
# A server that stays 30 seconds after its last program, so that it outlasts the gap between
# two suites ("-p 30", apart, would keep it for ever). When one is running already, this one
# gives way to it.
"$server" -p30 >/dev/null 2>&1 || true
exec "$@"
