# Sourced by the Windows scripts: Wine in a prefix of its own inside the build cache, quiet,
# without the .NET and browser add-ons it would offer to download.
# scripts/wine-session.sh (which makes the prefix and keeps a wine server up for the suites)
# and scripts/wine-run.sh (which runs each test program) take Wine from KORVEL_WINE too.
export KORVEL_WINE="$(command -v wine64 || echo /usr/lib/wine/wine64)"
export WINEPREFIX="$cache/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
