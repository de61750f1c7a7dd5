#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The installer under Wine, in a prefix of its own: msiexec /i installs into
# Program Files\Morvane with a Start-menu shortcut and an Add/Remove Programs
# entry; the shortcut starts the program in Documents, where it writes
# Tovel.cfg; a later version installs over it in place; msiexec /x leaves no
# installed file. Needs an X display with a window manager (on_desktop.sh).
# Usage: msi-under-wine.sh WINE_RUN MSI WXS STAGE WORK_DIR
set -euo pipefail
wine_run=$1 msi=$2 wxs=$3 stage=$4 work=$5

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
shortcut() { find "$prefix/drive_c" -name 'Morvane.lnk' 2>/dev/null | head -n 1; }

echo "install"
wine msiexec /i "$(windows_path "$msi")" /qn || fail "msiexec /i exited $?"
for file in morvane.exe morvane-cli.exe README.txt; do
  [[ -f "$installed/$file" ]] || fail "no $file in Program Files\\Morvane"
done
lnk=$(shortcut)
[[ -n "$lnk" && "$lnk" == *"/Start Menu/Programs/Morvane.lnk" ]] || fail "no Start-menu shortcut (found: '$lnk')"
(($(entries) == 1)) || fail "$(entries) Add/Remove Programs entries named Morvane, not 1"

echo "start from the shortcut"
(exec "$wine_run" "$prefix" start /unix "$lnk") >"$work/start.log" 2>&1 &
program=$!
wait_until 60 "the control panel" xdotool search --onlyvisible --name '^Morvane 1\.0$'
# Escape on the panel, again while it is still there (a search can meet a
# window that is just being mapped).
panel_closed() {
  local window
  window=$(xdotool search --onlyvisible --name '^Morvane 1\.0$' 2>/dev/null | tail -n 1)
  [[ -z "$window" ]] && return 0
  xdotool windowactivate --sync "$window" key Escape 2>/dev/null
  sleep 0.5
  [[ -z "$(xdotool search --onlyvisible --name '^Morvane 1\.0$' 2>/dev/null)" ]]
}
wait_until 30 "the panel to close" panel_closed
# Documents may be a link (to $HOME): looked up by path, not searched for.
settings() { ls "$prefix"/drive_c/users/*/Documents/Tovel.cfg 2>/dev/null | head -n 1; }
wait_until 30 "Tovel.cfg in Documents" test -n "$(settings)"
wait "$program" || true
program=
[[ ! -e "$installed/Tovel.cfg" ]] || fail "Tovel.cfg was written in Program Files"

echo "upgrade in place"
newer_version=$(basename "$msi" | sed -E 's/^morvane-([0-9.]+)-x64\.msi$/\1/').1
(cd "$stage" && wixl -a x64 -D Version="$newer_version" -o "$work/newer.msi" "$wxs") || fail "wixl could not build $newer_version"
wine msiexec /i "$(windows_path "$work/newer.msi")" /qn || fail "msiexec /i of $newer_version exited $?"
(($(entries) == 1)) || fail "$(entries) Add/Remove Programs entries after the upgrade, not 1"
[[ "$(entry_version)" == "$newer_version" ]] || fail "the entry shows version '$(entry_version)', not $newer_version"
[[ -f "$installed/morvane.exe" ]] || fail "no morvane.exe after the upgrade"

echo "uninstall"
wine msiexec /x "$(windows_path "$work/newer.msi")" /qn || fail "msiexec /x exited $?"
[[ ! -e "$installed" ]] || fail "left behind: $(find "$installed" | tr '\n' ' ')"
[[ -z "$(shortcut)" ]] || fail "the Start-menu shortcut is still there"
(($(entries) == 0)) || fail "the Add/Remove Programs entry is still there"
if wine reg query 'HKLM\Software\Morvane' >/dev/null 2>&1; then fail "HKLM\\Software\\Morvane is still there"; fi
echo "PASS"
