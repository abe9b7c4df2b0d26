#!/usr/bin/env bash
# Makes the Debian package of a Linux build that is already built (CPack's settings are in
# package/CMakeLists.txt) into <build>/dist/, checks it and prints its path. The checks: it
# holds exactly the program, its menu entry, icons, metainfo, manual page, copyright,
# changelog and lintian overrides, with Debian's modes (nothing from the tests or tools); its
# version is the project's; it depends on Qt 6 (Print Support too), SQLite and ICU; the
# stripped program keeps its version values; its desktop entry and metainfo validate. Used by
# scripts/package.sh and scripts/test.sh:
#   scripts/pack-deb.sh build-package
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:?usage: pack-deb.sh BUILD_DIR}" && pwd)"
name=korvel-viewer
id=com.tervane.KorvelViewer

fail() {
    echo "pack-deb: $*" >&2
    exit 1
}
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# Only this run's package is left in dist/, so the one found there is the one just made.
rm -f "$build/dist/"*.deb
if ! cpack --config "$build/CPackConfig.cmake" -B "$build/dist" >"$tmp/cpack.log" 2>&1; then
    cat "$tmp/cpack.log" >&2
    fail "cpack failed"
fi
debs=("$build/dist/"*.deb)
if [ "${#debs[@]}" -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    fail "expected one .deb in $build/dist"
fi
deb="${debs[0]}"

# Every file (folders aside) with its mode and owner, as dpkg-deb lists them.
dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $1, $2, $6 }' | sort -k3 >"$tmp/files"
{
    echo "-rwxr-xr-x root/root ./usr/bin/KorvelViewer"
    echo "-rw-r--r-- root/root ./usr/share/applications/$id.desktop"
    echo "-rw-r--r-- root/root ./usr/share/doc/$name/changelog.Debian.gz"
    echo "-rw-r--r-- root/root ./usr/share/doc/$name/copyright"
    for size in 16 24 256 32 48 64; do
        echo "-rw-r--r-- root/root ./usr/share/icons/hicolor/${size}x$size/apps/$id.png"
    done
    echo "-rw-r--r-- root/root ./usr/share/lintian/overrides/$name"
    echo "-rw-r--r-- root/root ./usr/share/man/man1/KorvelViewer.1.gz"
    echo "-rw-r--r-- root/root ./usr/share/metainfo/$id.metainfo.xml"
} | sort -k3 >"$tmp/expected"
diff -u "$tmp/expected" "$tmp/files" >&2 || fail "the package's files differ from the list above (-expected +packed)"
# Folders as Debian wants them, whatever the umask of whoever built.
odd_dirs="$(dpkg-deb --contents "$deb" | awk '$1 ~ /^d/ && $1 != "drwxr-xr-x" { print $1, $6 }')"
[ -z "$odd_dirs" ] || fail "folders with another mode than 755: $odd_dirs"

version="$(sed -n 's/^set(KORVEL_FILE_VERSION "\(.*\)")$/\1/p' "$here/cmake/VersionInfo.cmake")"
[ "$(dpkg-deb -f "$deb" Package)" = "$name" ] || fail "package name is not $name"
case "$(dpkg-deb -f "$deb" Version)" in
    "$version"-*) ;;
    *) fail "version $(dpkg-deb -f "$deb" Version) is not the project's $version" ;;
esac
depends="$(dpkg-deb -f "$deb" Depends)"
for lib in libqt6core6 libqt6gui6 libqt6widgets6 libqt6printsupport6 libsqlite3-0 'libicu[0-9]+'; do
    grep -Eq "(^|, )$lib( |,|$)" <<<"$depends" || fail "Depends lacks $lib: $depends"
done

dpkg-deb -x "$deb" "$tmp/root"
# The About box and the data folder's registry step read these from the program file itself.
readelf -p .korvel_verinfo "$tmp/root/usr/bin/KorvelViewer" 2>/dev/null | grep -qF "$version" ||
    fail "the packed program lost its version values (.korvel_verinfo)"
desktop="$tmp/root/usr/share/applications/$id.desktop"
report="$(desktop-file-validate "$desktop" 2>&1)" || fail "desktop-file-validate: $report"
[ -z "$report" ] || fail "desktop-file-validate: $report"
# The metainfo as installed, with the desktop entry its launchable names; --strict fails on
# warnings and infos too, only pedantic hints pass.
appstreamcli validate-tree --no-net --strict "$tmp/root" >"$tmp/appstream.log" 2>&1 || {
    cat "$tmp/appstream.log" >&2
    fail "appstreamcli validate failed"
}
echo "$deb"
