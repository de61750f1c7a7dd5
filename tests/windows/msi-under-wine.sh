#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The installer under Wine, in a prefix of its own: msiexec /i /qn installs
# silently into Program Files\Morvane the programs (morvane.exe with its
# manifest, morvane-cli.exe with its version), README.txt, LICENSE.txt and
# THIRD-PARTY-NOTICES.txt,
# with a Start-menu shortcut, the folder on the system PATH and one Add/Remove
# Programs entry with its install location; the File table holds the
# programs' versions; the shortcut starts the
# program in the Documents folder of whoever starts it, where it writes
# Tovel.cfg; a rebuild of the same version and a later version each install
# over it in place; msiexec /x leaves no installed file and takes the folder
# off PATH, which is then the same string as before; installed into a
# folder of the user's choice, an upgrade and a repair stay there and keep
# the Add/Remove Programs entry whole, and the uninstall leaves nothing;
# without /qn the installer shows its licence, folder and finish windows and
# installs through them, and run again offers to repair or remove. Needs an
# X display with a window manager (on_desktop.sh).
# Usage: msi-under-wine.sh WINE_RUN MSI WXS STAGE WORK_DIR
set -euo pipefail
wine_run=$1 msi=$2 wxs=$3 stage=$4 work=$5
build_msi=$(dirname "$0")/../../windows/build-msi.sh

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
source "$(dirname "$0")/../../scripts/lib/poll.sh"
wait_until() {
  local seconds=$1 what=$2
  shift 2
  poll "$seconds" "$@" || fail "timed out waiting for $what"
}

rm -rf "$work"
mkdir -p "$work/home"
# Wine links the prefix's Documents to $HOME's: a home of its own keeps it inside.
export HOME=$work/home
prefix=$work/prefix
program=
cleanup() {
  [[ -n "$program" ]] && kill "$program" 2>/dev/null
  WINEPREFIX=$prefix "$(dirname "${MORVANE_WINE64:-/usr/lib/wine/wine64}")/wineserver" -k 2>/dev/null || true
}
trap cleanup EXIT
wine() { "$wine_run" "$prefix" "$@"; }
windows_path() { echo "Z:${1//\//\\}"; }

installed=$prefix/drive_c/Program\ Files/Morvane
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
entries() { wine reg query "$uninstall_key" /s | tr -d '\r' | grep -cE 'DisplayName +REG_SZ +Morvane$' || true; }
entry_version() { wine reg query "$uninstall_key" /s | tr -d '\r' | grep -A30 -E 'DisplayName +REG_SZ +Morvane$' |
  sed -n 's/^ *DisplayVersion *REG_SZ *//p' | head -n 1; }
entry_value() { wine reg query "$uninstall_key" /s | tr -d '\r' | grep -A30 -E 'DisplayName +REG_SZ +Morvane$' |
  sed -n "s/^ *$1 *REG_SZ *//p" | head -n 1; }
shortcut() { find "$prefix/drive_c" -name 'Morvane.lnk' 2>/dev/null | head -n 1; }
system_path() { wine reg query 'HKLM\System\CurrentControlSet\Control\Session Manager\Environment' /v Path |
  tr -d '\r' | sed -n 's/^ *Path *REG[A-Z_]* *//p'; }
# The system PATH as it must be: the folder ($1) first, then what it held
# before the first install; without $1, just that.
path_with() { if [[ -n "${1:-}" ]]; then echo "$1;$path_before"; else echo "$path_before"; fi; }
check_path() {
  [[ "$(system_path)" == "$(path_with "${1:-}")" ]] || fail "$2: the system PATH is '$(system_path)', not '$(path_with "${1:-}")'"
}
# The entry's values a repair or an upgrade must keep: its folder, and no
# help or about link (they are for URLs; Wine writes them empty).
check_entry() {
  [[ "$(entry_value InstallLocation)" == "$1" ]] || fail "$2: the entry's InstallLocation is '$(entry_value InstallLocation)'"
  local link
  for link in HelpLink URLInfoAbout; do
    [[ -z "$(entry_value "$link")" ]] || fail "$2: the entry's $link is '$(entry_value "$link")', no URL"
  done
}
# The control panel is up: close it with Escape (again while it is still
# there: a search can meet a window that is just being mapped).
panel_closed() {
  local window
  window=$(xdotool search --onlyvisible --name '^Morvane 1\.0$' 2>/dev/null | tail -n 1)
  [[ -z "$window" ]] && return 0
  xdotool windowactivate --sync "$window" key Escape 2>/dev/null
  sleep 0.5
  [[ -z "$(xdotool search --onlyvisible --name '^Morvane 1\.0$' 2>/dev/null)" ]]
}
# Starts the Start-menu shortcut and closes the program once its panel is up.
start_shortcut() {
  (exec "$wine_run" "$prefix" start /unix "$lnk") >"$work/start.log" 2>&1 &
  program=$!
  wait_until 60 "the control panel" xdotool search --onlyvisible --name '^Morvane 1\.0$'
  wait_until 30 "the panel to close" panel_closed
}

path_before=$(system_path)
[[ -n "$path_before" ]] || fail "the new prefix has no system PATH"
echo "install"
wine msiexec /i "$(windows_path "$msi")" /qn || fail "msiexec /i exited $?"
for file in morvane.exe morvane-cli.exe README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt; do
  [[ -f "$installed/$file" ]] || fail "no $file in Program Files\\Morvane"
done
grep -q 'GNU GENERAL PUBLIC LICENSE' "$installed/LICENSE.txt" || fail "LICENSE.txt is not the GPL's text"
if grep -q $'[^\r]$' "$installed/LICENSE.txt"; then fail "LICENSE.txt has a line without CR"; fi
lnk=$(shortcut)
[[ -n "$lnk" && "$lnk" == *"/Start Menu/Programs/Morvane.lnk" ]] || fail "no Start-menu shortcut (found: '$lnk')"
(($(entries) == 1)) || fail "$(entries) Add/Remove Programs entries named Morvane, not 1"
check_entry 'C:\Program Files\Morvane\' "install"

echo "manifest, version, icon"
# The manifest is UTF-8 text in the resources: its three settings are there.
for setting in 'level="asInvoker"' 'PerMonitorV2' 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"'; do
  grep -qF "$setting" "$installed/morvane.exe" || fail "morvane.exe's manifest lacks $setting"
done
grep -qF 'level="asInvoker"' "$installed/morvane-cli.exe" || fail "morvane-cli.exe has no manifest"
# Version strings are UTF-16.
strings -el "$installed/morvane-cli.exe" | grep -qx 'Morvane command line' || fail "morvane-cli.exe has no version resource"
strings -el "$installed/morvane-cli.exe" | grep -qx 'ProductVersion' || fail "morvane-cli.exe has no product version"
# The File table gives the programs' versions (major.minor.0.0, as their
# resources have them), so that Windows Installer compares them by version.
msi_version=$(basename "$msi" | sed -E 's/^morvane-([0-9]+)\.([0-9]+).*$/\1.\2.0.0/')
file_versions=$(msiinfo export "$msi" File | tr -d '\r' | awk -F '\t' 'NR > 3 && $3 ~ /\.exe$/ { print $3 "=" $5 }' | sort | tr '\n' ' ')
[[ "$file_versions" == "morvane-cli.exe=$msi_version morvane.exe=$msi_version " ]] ||
  fail "the File table's versions are '$file_versions', not $msi_version for both programs"

echo "PATH"
check_path 'C:\Program Files\Morvane\' "install"
# A new command prompt finds morvane-cli by its name.
version=$(wine cmd /c morvane-cli --version | tr -d '\r')
[[ "$version" == "morvane-cli $(basename "$msi" | sed -E 's/^morvane-([0-9.]+)-x64\.msi$/\1/')" ]] ||
  fail "morvane-cli --version from PATH said '$version'"

echo "start from the shortcut"
start_shortcut
# Documents may be a link (to $HOME): looked up by path, not searched for.
user_profile=$(wine cmd /c echo %USERPROFILE% | tr -d '\r')
settings=$prefix/drive_c/users/${user_profile##*\\}/Documents/Tovel.cfg
wait_until 30 "Tovel.cfg in Documents" test -f "$settings"
wait "$program" || true
program=
[[ ! -e "$installed/Tovel.cfg" ]] || fail "Tovel.cfg was written in Program Files"

echo "another user starts it as the shortcut does"
# Wine takes the user's name from USER: another name is another user, with a
# profile of their own (C:\users\second, its Documents linked to their HOME).
# Wine opens the shortcut itself only for the user it was made for ("no
# program configured to open this type of file" for another), so the program
# is started as the shortcut starts it: its target, in its working folder,
# both read from the installer's Shortcut table.
msiinfo export "$msi" Shortcut | tr -d '\r' | awk -F '\t' 'NR > 3 { print $5 "|" $12 }' | grep -qx '\[INSTALLDIR\]morvane.exe|INSTALLDIR' ||
  fail "the shortcut does not start [INSTALLDIR]morvane.exe in INSTALLDIR: $(msiinfo export "$msi" Shortcut | tail -n 1)"
# The service bench has a shortcut of its own: the program with --bench, in the same folder.
[[ -f "$(dirname "$lnk")/Morvane service bench.lnk" ]] || fail "no Start-menu shortcut to the service bench beside $lnk"
msiinfo export "$msi" Shortcut | tr -d '\r' | awk -F '\t' 'NR > 3 { print $3 "|" $5 "|" $6 "|" $12 }' |
  grep -qx 'Morvane service bench|\[INSTALLDIR\]morvane.exe|--bench|INSTALLDIR' ||
  fail "the bench's shortcut does not start [INSTALLDIR]morvane.exe --bench in INSTALLDIR: $(msiinfo export "$msi" Shortcut | tr -d '\r' | tail -n 2)"
rm -f "$settings"
mkdir -p "$work/home2"
(exec env USER=second LOGNAME=second HOME="$work/home2" "$wine_run" "$prefix" start /d 'C:\Program Files\Morvane' \
  'C:\Program Files\Morvane\morvane.exe') >"$work/start.log" 2>&1 &
program=$!
wait_until 60 "the control panel" xdotool search --onlyvisible --name '^Morvane 1\.0$'
wait_until 30 "the panel to close" panel_closed
second=$prefix/drive_c/users/second/Documents/Tovel.cfg
wait_until 30 "Tovel.cfg in the second user's Documents" test -f "$second"
wait "$program" || true
program=
[[ ! -e "$settings" ]] || fail "the second user's Tovel.cfg went to the first user's Documents"
[[ ! -e "$installed/Tovel.cfg" ]] || fail "Tovel.cfg was written in Program Files"

echo "rebuild of the same version over it"
same_version=$(basename "$msi" | sed -E 's/^morvane-([0-9.]+)-x64\.msi$/\1/')
(cd "$stage" && "$build_msi" "$wxs" "$same_version" "$work/same.msi") || fail "build-msi.sh could not rebuild $same_version"
wine msiexec /i "$(windows_path "$work/same.msi")" /qn || fail "msiexec /i of the rebuilt $same_version exited $?"
(($(entries) == 1)) || fail "$(entries) Add/Remove Programs entries after the same-version rebuild, not 1"
check_path 'C:\Program Files\Morvane\' "rebuild"

echo "upgrade in place"
newer_version=$same_version.1
(cd "$stage" && "$build_msi" "$wxs" "$newer_version" "$work/newer.msi") || fail "build-msi.sh could not build $newer_version"
wine msiexec /i "$(windows_path "$work/newer.msi")" /qn || fail "msiexec /i of $newer_version exited $?"
(($(entries) == 1)) || fail "$(entries) Add/Remove Programs entries after the upgrade, not 1"
[[ "$(entry_version)" == "$newer_version" ]] || fail "the entry shows version '$(entry_version)', not $newer_version"
[[ -f "$installed/morvane.exe" ]] || fail "no morvane.exe after the upgrade"
check_entry 'C:\Program Files\Morvane\' "upgrade"
check_path 'C:\Program Files\Morvane\' "upgrade"

echo "uninstall"
wine msiexec /x "$(windows_path "$work/newer.msi")" /qn || fail "msiexec /x exited $?"
[[ ! -e "$installed" ]] || fail "left behind: $(find "$installed" | tr '\n' ' ')"
[[ -z "$(shortcut)" ]] || fail "the Start-menu shortcut is still there"
(($(entries) == 0)) || fail "the Add/Remove Programs entry is still there"
if wine reg query 'HKLM\Software\Morvane' >/dev/null 2>&1; then fail "HKLM\\Software\\Morvane is still there"; fi
check_path "" "uninstall"

echo "custom folder: install, upgrade, repair, uninstall"
custom=$prefix/drive_c/Tools/Morvane
wine msiexec /i "$(windows_path "$msi")" /qn 'INSTALLDIR=C:\Tools\Morvane\' || fail "msiexec /i into C:\\Tools\\Morvane exited $?"
[[ -f "$custom/morvane-cli.exe" && ! -e "$installed" ]] || fail "the install did not go to C:\\Tools\\Morvane alone"
check_entry 'C:\Tools\Morvane\' "custom-folder install"
check_path 'C:\Tools\Morvane\' "custom-folder install"
# A later version, given no folder, goes where the installed one is.
wine msiexec /i "$(windows_path "$work/newer.msi")" /qn || fail "msiexec /i of $newer_version over C:\\Tools\\Morvane exited $?"
[[ "$(entry_version)" == "$newer_version" ]] || fail "the entry shows version '$(entry_version)' after the upgrade"
[[ ! -e "$installed" ]] || fail "the upgrade went to Program Files: $(find "$installed" | tr '\n' ' ')"
[[ -f "$custom/morvane.exe" ]] || fail "no morvane.exe in C:\\Tools\\Morvane after the upgrade"
check_entry 'C:\Tools\Morvane\' "custom-folder upgrade"
check_path 'C:\Tools\Morvane\' "custom-folder upgrade"
# A repair (as the installer's Repair button asks for it) puts back a lost
# file in that folder and keeps the entry whole.
rm "$custom/README.txt"
wine msiexec /i "$(windows_path "$work/newer.msi")" /qn REINSTALL=ALL REINSTALLMODE=ecmus || fail "the repair exited $?"
[[ -f "$custom/README.txt" ]] || fail "the repair did not put README.txt back in C:\\Tools\\Morvane"
[[ ! -e "$installed" ]] || fail "the repair went to Program Files"
(($(entries) == 1)) || fail "$(entries) Add/Remove Programs entries after the repair, not 1"
check_entry 'C:\Tools\Morvane\' "repair"
check_path 'C:\Tools\Morvane\' "repair"
wine msiexec /x "$(windows_path "$work/newer.msi")" /qn || fail "msiexec /x of the custom-folder install exited $?"
[[ ! -e "$custom" ]] || fail "left behind: $(find "$custom" | tr '\n' ' ')"
(($(entries) == 0)) || fail "the Add/Remove Programs entry is still there after the custom-folder uninstall"
check_path "" "custom-folder uninstall"

echo "install through the installer's windows"
(exec "$wine_run" "$prefix" msiexec /i "$(windows_path "$msi")") >"$work/ui.log" 2>&1 &
installer=$!
# The windows share their title; each is driven by its buttons' mnemonics.
setup="^Morvane $same_version Setup\$"
wait_until 60 "the licence window" xdotool search --onlyvisible --name "$setup"
window=$(xdotool search --onlyvisible --name "$setup" | tail -n 1)
xdotool windowactivate --sync "$window"
# Next is disabled until the licence is accepted: its mnemonic does nothing,
# and Install (on the next window) cannot be reached.
xdotool key --clearmodifiers alt+n
sleep 1
xdotool key --clearmodifiers alt+i
sleep 1
[[ ! -d "$installed" ]] || fail "the installer went on with the licence not accepted"
xdotool key --clearmodifiers alt+a   # tick "I accept"
sleep 0.5
xdotool key --clearmodifiers alt+n   # Next: the folder window
sleep 1
xdotool key --clearmodifiers alt+i   # Install
wait_until 60 "the installation" test -f "$installed/morvane.exe"
sleep 1
window=$(xdotool search --onlyvisible --name "$setup" | tail -n 1)
xdotool windowactivate --sync "$window" key --clearmodifiers alt+f   # Finish
wait_until 30 "the installer to end" sh -c "! kill -0 $installer 2>/dev/null"
wait "$installer" || fail "msiexec /i through its windows exited $?"
(($(entries) == 1)) || fail "$(entries) Add/Remove Programs entries after the install through the windows, not 1"

echo "repair through the installer's windows"
# Run again on the installed version, the installer offers Repair and
# Remove; Repair puts back a lost file and keeps the entry whole. (Wine's
# msiexec does not carry out the Remove button's removal: msiexec /x below.)
rm "$installed/README.txt"
(exec "$wine_run" "$prefix" msiexec /i "$(windows_path "$msi")") >"$work/ui.log" 2>&1 &
installer=$!
wait_until 60 "the repair or remove window" xdotool search --onlyvisible --name "$setup"
window=$(xdotool search --onlyvisible --name "$setup" | tail -n 1)
xdotool windowactivate --sync "$window" key --clearmodifiers alt+r   # Repair
wait_until 60 "the repair" test -f "$installed/README.txt"
sleep 1
window=$(xdotool search --onlyvisible --name "$setup" | tail -n 1)
xdotool windowactivate --sync "$window" key --clearmodifiers alt+f   # Finish
wait_until 30 "the installer to end" sh -c "! kill -0 $installer 2>/dev/null"
wait "$installer" || fail "the repair through the windows exited $?"
(($(entries) == 1)) || fail "$(entries) Add/Remove Programs entries after the repair through the windows, not 1"
check_entry 'C:\Program Files\Morvane\' "repair through the windows"
check_path 'C:\Program Files\Morvane\' "repair through the windows"
wine msiexec /x "$(windows_path "$msi")" /qn || fail "msiexec /x exited $?"
check_path "" "uninstall after the repair"
[[ ! -e "$installed" ]] || fail "left behind: $(find "$installed" | tr '\n' ' ')"
echo "PASS"
