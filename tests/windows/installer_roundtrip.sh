#!/usr/bin/env bash
# Installs the MSI for all users under Wine, checks the program file and its Start-menu entry,
# then uninstalls it and checks that both are gone.
# Usage: installer_roundtrip.sh WINE MSI SHIPPED_EXE PRODUCT_NAME COMPANY_NAME
set -euo pipefail
wine="$1" msi="$2" shipped="$3" product="$4" company="$5"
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

# A copy left by an interrupted earlier run goes first.
"$wine" msiexec /x "$package" /qn >/dev/null 2>&1 || true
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

"$wine" msiexec /x "$package" /qn >/dev/null 2>&1 || fail "msiexec /x failed"
[ ! -e "$program" ] || fail "left after uninstalling: $program"
[ ! -e "$entry" ] || fail "left after uninstalling: $entry"
maker_folder="$(dirname "$(dirname "$program")")"
[ ! -e "$maker_folder" ] || fail "folder left after uninstalling: $maker_folder"
echo "uninstalled: nothing left"
