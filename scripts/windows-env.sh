# Sourced by the Windows scripts: Wine in a prefix of its own inside the build cache, quiet,
# without the .NET and browser add-ons it would offer to download.
# scripts/wine-run.sh, which runs each test program, takes Wine from KORVEL_WINE too.
export KORVEL_WINE="$(command -v wine64 || echo /usr/lib/wine/wine64)"
export WINEPREFIX="$cache/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64

# Makes the prefix on the first run, and keeps one wine server up for the whole run, so that
# each test program does not pay for starting Wine anew.
windows_wine_session() {
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        "$KORVEL_WINE" wineboot -i >/dev/null 2>&1 || true
    fi
    # Wine's own Tahoma and friends, which a Windows program expects as its dialog font; without
    # them "MS Shell Dlg" falls back to whatever the host has, at odd metrics.
    if [ -d /usr/share/wine/fonts ] && [ -d "$WINEPREFIX/drive_c/windows/Fonts" ]; then
        cp -n /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
    fi
    local server
    server="$(dirname "$(readlink -f "$KORVEL_WINE")")/wineserver"
    [ -x "$server" ] || server="$(command -v wineserver)"
    "$server" -p 30 >/dev/null 2>&1 || true
}
