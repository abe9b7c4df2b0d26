#!/usr/bin/env bash
# Installs whatever Debian packages (and the npm cross-check readers) are missing.
# Idempotent and silent when everything is already there.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

packages=(
    cmake make g++ pkg-config
    clang-format-14
    qt6-base-dev qt6-base-dev-tools libgl-dev
    libsqlite3-dev sqlite3
    libicu-dev
    mdbtools
    xvfb xauth
    # The accessibility bus and registry, a D-Bus session of its own and the Python client that
    # reads the running window as a screen reader does (tests/a11y).
    at-spi2-core dbus dbus-daemon python3-pyatspi
    # A font with Chinese, Japanese and Korean letters; a minimal system has none and shows
    # such names as boxes. WenQuanYi Micro Hei is the smallest in Debian (5 MB).
    fonts-wqy-microhei
    # The Debian package and its checks (scripts/pack-deb.sh): file and dpkg-shlibdeps find
    # what the program links, the validators check its desktop entry and metainfo.
    file dpkg-dev desktop-file-utils appstream
)
if [ "${KORVEL_WITH_WINDOWS:-0}" = 1 ]; then
    # The cross compilers, Wine to run the result, wixl for the MSI, and what building Qt and
    # SQLite from Debian's sources needs.
    packages+=(ccache g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
               wine64 fonts-wine wixl ninja-build tcl perl xz-utils)
fi
if [ "${KORVEL_WITH_LINTIAN:-0}" = 1 ]; then
    # Debian's checker of packages, for scripts/package.sh (too slow for the test command).
    packages+=(lintian)
fi
if [ "${KORVEL_WITH_FUZZ:-0}" = 1 ]; then
    packages+=(clang-14 libfuzzer-14-dev libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
# Node.js may come from elsewhere than Debian (its own npm included): look for the commands.
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)
if [ "${#missing[@]}" -gt 0 ]; then
    sudo_cmd=()
    if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
    echo "Installing: ${missing[*]}"
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
        "${missing[@]}" >/dev/null
fi

# Readers of Access files that we did not write, for the cross-check tests only.
if [ "${KORVEL_WITH_NPM:-1}" = 1 ] && [ ! -d "$here/tools/npm/node_modules/mdb-reader" ]; then
    (cd "$here/tools/npm" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
fi
