#!/usr/bin/env bash
# Installs the MSI for all users under Wine, checks the program file, its Start-menu entry and
# its Add/Remove Programs entry; then upgrades it with a package of a higher version made from
# the same source, checks that the newer package refuses to be replaced by the older one, and
# uninstalls, checking that nothing is left.
# Usage: installer_roundtrip.sh WINE MSI SHIPPED_EXE PRODUCT_NAME COMPANY_NAME STAGE_DIR
# (STAGE_DIR holds the package's .wxs source and the files it packs.)
set -euo pipefail
wine="$1" msi="$2" shipped="$3" product="$4" company="$5" stage="$6"
drive_c="$WINEPREFIX/drive_c"
program="$drive_c/Program Files/$company/$product/KorvelViewer.exe"
# The package asks for an installation for all users (ALLUSERS=1), whose Start-menu entry goes
# into the common Programs folder; Wine's msiexec puts it into the installing user's instead.
common_entry="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/$product.lnk"
user_entry="$(ls -d "$drive_c"/users/*/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs 2>/dev/null | head -n 1)/$product.lnk"
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
# msiexec takes Windows paths; a Unix one would read as an option.
package="$("$wine" winepath -w "$msi" | tr -d '\r')"

grep -q 'ALLUSERS1' <(strings "$msi") || fail "the package is not for all users"

# The Add/Remove Programs entries of the product, one product code a line.
installed_products() {
    "$wine" uninstaller --list 2>/dev/null | tr -d '\r' | grep -F "|||$product" | cut -d'|' -f1 || true
}
# The uninstall key's value NAME of the one installed product.
uninstall_value() {
    "$wine" reg query "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$(installed_products)" \
        /v "$1" 2>/dev/null | tr -d '\r' | awk -v name="$1" '$1 == name { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'
}

# Copies left by an interrupted earlier run go first.
for code in $(installed_products); do
    "$wine" msiexec /x "$code" /qn >/dev/null 2>&1 || true
done
[ ! -e "$program" ] || fail "an earlier copy could not be removed: $program"

"$wine" msiexec /i "$package" /qn >/dev/null 2>&1 || fail "msiexec /i failed"
[ -f "$program" ] || fail "not installed: $program"
cmp -s "$program" "$shipped" || fail "the installed program is not the shipped one"
if [ -f "$common_entry" ]; then
    entry="$common_entry"
elif [ -f "$user_entry" ]; then
    entry="$user_entry"
else
    fail "no Start-menu entry: $common_entry"
fi
echo "installed: $program"
echo "Start menu: $entry"
[ "$(installed_products | wc -l)" -eq 1 ] || fail "not one Add/Remove Programs entry: $(installed_products)"
echo "Add/Remove Programs: one entry"

# The same package at a higher version, packing a program file that differs from this one. A
# package compares the first three parts of its version, so the third goes up.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
IFS=. read -r major minor build _ < <(sed -n 's/.*<Product [^>]* Version="\([0-9.]*\)".*/\1/p' "$stage/KorvelViewer.wxs")
next="$major.$minor.$((build + 1)).0"
sed "/<Product / s/ Version=\"[0-9.]*\"/ Version=\"$next\"/" "$stage/KorvelViewer.wxs" >"$work/KorvelViewer.wxs"
cp "$stage/KorvelViewer.ico" "$work/"
cp "$shipped" "$work/KorvelViewer.exe"
printf 'version %s' "$next" >>"$work/KorvelViewer.exe"
(cd "$work" && wixl -a x64 -o next.msi KorvelViewer.wxs) || fail "wixl could not make version $next"
next_package="$("$wine" winepath -w "$work/next.msi" | tr -d '\r')"

"$wine" msiexec /i "$next_package" /qn >/dev/null 2>&1 || fail "the upgrade to $next failed"
cmp -s "$program" "$work/KorvelViewer.exe" || fail "the upgrade left the older program file"
[ "$(installed_products | wc -l)" -eq 1 ] || fail "after the upgrade not one entry: $(installed_products)"
[ "$(uninstall_value DisplayVersion)" = "$next" ] || fail "the entry is not the new version: $(uninstall_value DisplayVersion)"
echo "upgraded to $next: one entry, the new program file"

if "$wine" msiexec /i "$package" /qn >/dev/null 2>&1; then
    fail "the older package installed over the newer one"
fi
cmp -s "$program" "$work/KorvelViewer.exe" || fail "the refused downgrade changed the program file"
[ "$(installed_products | wc -l)" -eq 1 ] || fail "after the refused downgrade not one entry"
echo "downgrade refused"
package="$next_package"

"$wine" msiexec /x "$package" /qn >/dev/null 2>&1 || fail "msiexec /x failed"
[ ! -e "$program" ] || fail "left after uninstalling: $program"
[ ! -e "$entry" ] || fail "left after uninstalling: $entry"
maker_folder="$(dirname "$(dirname "$program")")"
[ ! -e "$maker_folder" ] || fail "folder left after uninstalling: $maker_folder"
[ -z "$(installed_products)" ] || fail "Add/Remove Programs entry left: $(installed_products)"
echo "uninstalled: nothing left"
