#!/usr/bin/env bash
# Builds the Windows program's libraries once into a cache folder outside the clone:
# a static, release Qt (Core, Gui, Widgets, PrintSupport, Test) and the SQLite amalgamation, both from
# Debian's own source packages. Prints the cache folder. A second run reuses what is there.
#
#   scripts/windows-qt.sh            build what is missing, print the cache folder
#   scripts/windows-qt.sh --check    exit 0 when everything is built, 1 otherwise
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
qt_version=6.4.2
sqlite_version=3.40.1
cache="${KORVEL_WIN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/korvel-windows}"
# The folder name changes with the set of modules, so an older cache is built anew.
qt_prefix="$cache/qt-$qt_version-mingw64-static-print"
sqlite_dir="$cache/sqlite-$sqlite_version"

case "${1:-}" in
--check)
    [ -f "$qt_prefix/.complete" ] && [ -f "$sqlite_dir/sqlite3.c" ]
    exit
    ;;
"") ;;
*)
    # The comment block at the top of this file.
    awk 'NR == 1 { next } !/^#/ { exit } { sub(/^# ?/, ""); print }' "${BASH_SOURCE[0]}"
    exit 2
    ;;
esac

mkdir -p "$cache/src"
cd "$cache/src"

# Debian's source packages, through a private sources list that reuses the machine's own
# Debian mirror, so nothing outside the package archive is contacted.
fetch_sources() {
    local package="$1" uri lists="$cache/src/apt"
    mkdir -p "$lists/lists/partial"
    uri=$(awk '/^URIs:/ { u = $2 }
               /^Suites:/ && / bookworm( |$)/ && u !~ /security/ { print u; exit }' \
              /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
    if [ -z "$uri" ]; then
        uri=$(awk '$1 == "deb" && $3 == "bookworm" { print $2; exit }' \
                  /etc/apt/sources.list 2>/dev/null || true)
    fi
    [ -n "$uri" ] || { echo "No Debian bookworm archive in the apt sources." >&2; exit 1; }
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $uri bookworm main" \
        >"$lists/sources.list"
    local options=(-o "Dir::Etc::sourcelist=$lists/sources.list" -o Dir::Etc::sourceparts=/nonexistent
                   -o "Dir::State::Lists=$lists/lists" -o APT::Sandbox::User=root)
    apt-get "${options[@]}" update -qq
    apt-get "${options[@]}" source --download-only -qq "$package" >/dev/null
}

build_sqlite() {
    [ -f "$sqlite_dir/sqlite3.c" ] && return
    echo "windows: SQLite $sqlite_version amalgamation"
    ls sqlite3_"$sqlite_version"*.orig.tar.xz >/dev/null 2>&1 || fetch_sources sqlite3
    rm -rf "sqlite3-$sqlite_version" "$sqlite_dir"
    tar xf sqlite3_"$sqlite_version".orig.tar.xz
    (cd "sqlite3-$sqlite_version" && ./configure >/dev/null && make sqlite3.c >/dev/null)
    mkdir -p "$sqlite_dir"
    cp "sqlite3-$sqlite_version"/sqlite3.{c,h} "$sqlite_dir/"
}

build_qt() {
    [ -f "$qt_prefix/.complete" ] && return
    echo "windows: static Qt $qt_version for x86_64-w64-mingw32 (about an hour on 2 cores)"
    ls qt6-base_"$qt_version"*.orig.tar.xz >/dev/null 2>&1 || fetch_sources qt6-base
    local src="qtbase-$qt_version" build="$cache/src/qt-build"
    if [ ! -f "$src/.unpacked" ]; then
        rm -rf "$src" && mkdir "$src"
        tar xf qt6-base_"$qt_version"*.orig.tar.xz -C "$src" --strip-components=1
        touch "$src/.unpacked"
    fi
    rm -rf "$build" "$qt_prefix" && mkdir -p "$build"
    # Only what the viewer and its tests use. Debian's tarball has no wintab headers, so
    # tablet events go too. Without Direct2D, Qt 6.4 leaves the DirectWrite 3 font database
    # out of Gui while the Windows plugin still refers to it, so that goes as well (fonts
    # come from the GDI font database, Qt's default).
    (cd "$build" && "$cache/src/$src/configure" -prefix "$qt_prefix" \
        -release -static -static-runtime -opensource -confirm-license \
        -xplatform win32-g++ -qt-host-path /usr \
        -nomake examples -nomake tests \
        -no-opengl -no-dbus -no-icu -no-feature-tabletevent -no-feature-vulkan \
        -no-feature-sql -no-feature-network -no-feature-xml \
        -no-feature-concurrent -no-feature-direct2d -no-feature-directwrite3 -no-feature-sessionmanager \
        -qt-zlib -qt-libpng -no-libjpeg -qt-pcre -qt-harfbuzz -qt-freetype \
        -- -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" \
        -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake) >"$cache/qt-configure.log" 2>&1 ||
        { tail -40 "$cache/qt-configure.log"; echo "Qt configure failed: $cache/qt-configure.log" >&2; exit 1; }
    cmake --build "$build" --parallel "$(nproc)" >"$cache/qt-build.log" 2>&1 ||
        { tail -40 "$cache/qt-build.log"; echo "Qt build failed: $cache/qt-build.log" >&2; exit 1; }
    cmake --install "$build" >/dev/null
    touch "$qt_prefix/.complete"
    rm -rf "$build"
}

build_sqlite
build_qt
# Stable names for the build scripts.
ln -sfn "$(basename "$qt_prefix")" "$cache/qt"
ln -sfn "$(basename "$sqlite_dir")" "$cache/sqlite"
echo "$cache"
