#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# CI: builds the Debian package, installs it with apt-get, starts the installed
# program (through its desktop entry) and the installed emulator once under a
# virtual X server, checks the connection with the keyboard, then removes the
# package again. Run as root on a machine where the package may be installed.
# Usage: scripts/ci-package.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

if [[ "${1:-}" != "--inside-x" ]]; then
  source "$root/scripts/packages.sh"
  "$root/scripts/deps.sh" "${BUILD_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"
  # The suite has run in the earlier stages: the package build skips it here.
  DEB_BUILD_OPTIONS="nocheck parallel=2" "$root/scripts/package.sh"
  deb=$(ls "$root"/build/package/morvane_*.deb)
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y -qq "$deb"
  trap 'apt-get remove -y -qq --purge morvane' EXIT
  [[ -z "$(desktop-file-validate /usr/share/applications/org.morvane.morvane.desktop)" ]] ||
    { desktop-file-validate /usr/share/applications/org.morvane.morvane.desktop; exit 1; }
  appstream=$(appstreamcli validate --pedantic --no-net /usr/share/metainfo/org.morvane.morvane.metainfo.xml) ||
    { echo "$appstream"; exit 1; }
  [[ "$appstream" == "✔ Validation was successful." ]] || { echo "$appstream"; exit 1; }
  for program in morvane morvane-cli morvane-receiver; do
    [[ "$("$program" --version)" == "$program $(dpkg-query -W -f '${Version}' morvane)" ]] ||
      { echo "ci-package: $program --version does not give the package's version" >&2; exit 1; }
  done
  # A session bus of its own carries the accessibility bus that shows the texts.
  dbus-run-session -- xvfb-run -a -s "-screen 0 1024x768x24" "$0" --inside-x
  echo "ci-package: the installed program said \"connect ok!\""
  exit 0
fi

# From here on: inside xvfb-run, DISPLAY set, every program the installed one.
source "$root/scripts/lib/work_dir.sh"

fail() { echo "ci-package: $*" >&2; exit 1; }
# Runs a command until it succeeds, for at most 30 s.
await() {
  local deadline=$((SECONDS + 30))
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}
# The id of the only visible window titled exactly $1, other than $2.
window_titled() {
  local id
  for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
    [[ "$id" != "${2:-}" ]] && { echo "$id"; return 0; }
  done
  return 1
}
await_window() {
  local deadline=$((SECONDS + 30)) id
  until id=$(window_titled "$@"); do
    ((SECONDS < deadline)) || fail "no window \"$1\" appeared"
    sleep 0.1
  done
  echo "$id"
}

openbox & pids+=($!)
await sh -c "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'" || fail "openbox did not start"

home=$work/home
mkdir -p "$home"
morvane-receiver --fast --variant 0 --link "$work/com1" >"$work/receiver.log" & pids+=($!)
await test -e "$work/com1" || fail "the emulator made no link"

# Start the program the way the desktop menu does: the entry's Exec line, from
# another working directory; it must keep "Tovel.cfg" in the home folder.
exec_line=$(sed -n 's/^Exec=//p' /usr/share/applications/org.morvane.morvane.desktop)
(cd / && export HOME=$home MORVANE_COM1=$work/com1 QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 &&
  eval "exec $exec_line") &
app=$!
pids+=($app)

panel=$(await_window "Morvane 1.0")
xdotool windowactivate --sync "$panel"
xdotool key --clearmodifiers alt+s
setup=$(await_window "Communication Setup")
xdotool windowactivate --sync "$setup"
xdotool key --clearmodifiers Return  # OK on the checked "Com 1"
box=$(await_window "Morvane 1.0" "$panel")
"$root/scripts/wait_for_text.py" morvane "connect ok!" || fail "the message box does not say \"connect ok!\""
grep -q "reply PLAIN_ACK" "$work/receiver.log" || fail "the emulator did not acknowledge"
xdotool windowactivate --sync "$box"
xdotool key --clearmodifiers Return
await sh -c "! xdotool search --onlyvisible --name '^Communication Setup\$'" || fail "the setup dialog stayed open"

xdotool windowactivate --sync "$panel"
xdotool key --clearmodifiers alt+e
await sh -c "! kill -0 $app" || fail "the program did not end on Exit"
wait "$app" || true
[[ $(od -An -tx1 "$home/Tovel.cfg" 2>/dev/null | tr -d ' \n') == 00000000 ]] ||
  fail "Tovel.cfg is not in the home folder with port index 0"
