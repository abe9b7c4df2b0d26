#!/usr/bin/env bash
# Installs what is missing, builds the Linux program in build-package/ (or
# $KORVEL_PACKAGE_BUILD_DIR; no tests, no benchmarks) with Debian's hardening flags, makes its
# Debian package, checks it (scripts/pack-deb.sh) and runs lintian on it. Its arguments go to
# CMake. The last line printed is the package's path:
#   ./scripts/package.sh
#   sudo apt-get install ./build-package/dist/korvel-viewer_<version>-1_amd64.deb
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KORVEL_PACKAGE_BUILD_DIR:-$here/build-package}"
cd "$here"

KORVEL_WITH_NPM=0 KORVEL_WITH_LINTIAN=1 "$here/scripts/install-deps.sh"
# The changelog's and the release's date is the last commit's, not the day of the build.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH="$(git log -1 --format=%ct 2>/dev/null || date +%s)"
fi
export SOURCE_DATE_EPOCH
# The flags Debian builds its own packages with: stack protector, fortified libc calls, a
# read-only GOT (relro, bind now), and source paths relative to the project folder.
export DEB_BUILD_MAINT_OPTIONS="${DEB_BUILD_MAINT_OPTIONS:-hardening=+all}"
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"
KORVEL_BUILD_PROGRESS=1 KORVEL_BUILD_DIR="$build" "$here/scripts/build.sh" \
    -DKORVEL_BUILD_TESTS=OFF -DKORVEL_BUILD_BENCH=OFF \
    "-DCMAKE_CXX_FLAGS=$cxxflags" "-DCMAKE_EXE_LINKER_FLAGS=$ldflags" "$@"
deb="$("$here/scripts/pack-deb.sh" "$build")"
# Lintian's errors and warnings fail the command; its informational tags are shown too.
lintian --fail-on error,warning --display-info "$deb"
echo "$deb"
