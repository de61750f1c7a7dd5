#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# CI: builds the Debian packages the README's way (scripts/package.sh, tests
# and lintian included) in a clean Debian 12 chroot whose only additions are
# the Build-Depends (apt-get build-dep) and the packaging tools, as a normal
# user, as a build daemon does (root only installs those). In a second
# clean chroot it installs morvane-cli alone, checks that it brought no Qt and
# reads a receiver's software with it from the installed emulator. Then it
# installs both packages here, checks the desktop entry and metainfo, starts
# the installed program (through its desktop entry) and the installed
# emulator under a virtual X server, checks the connection with the keyboard,
# and purges the packages again. Run as root on a machine where the packages
# may be installed. The packages land in build/package/.
# Usage: scripts/ci-package.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

if [[ "${1:-}" != "--inside-x" ]]; then
  source "$root/scripts/packages.sh"
  "$root/scripts/deps.sh" "${CI_PACKAGE_PACKAGES[@]}"
  source "$root/scripts/lib/chroot.sh"
  trap chroot_cleanup EXIT
  stage() { echo "ci-package: $1 ($((SECONDS - stage_start)) s)"; stage_start=$SECONDS; }
  stage_start=$SECONDS
  chroot_ensure_tarball
  stage "minbase tarball ready"

  # The build: a fresh copy of the tracked files, built as a fresh clone is,
  # by a normal user as a build daemon builds; root only installs the
  # packaging tools and the Build-Depends first.
  chroot_new
  build=$chroot_dir
  mkdir -p "$build/src/morvane"
  (cd "$root" && git ls-files -z --cached --others --exclude-standard |
     while IFS= read -r -d '' f; do [[ -e "$f" ]] && printf '%s\0' "$f"; done |
     tar --null -T - -cf -) | tar -xf - -C "$build/src/morvane"
  options=${DEB_BUILD_OPTIONS:-parallel=2}
  status=0
  chroot_run "$build" env DEB_BUILD_OPTIONS="$options" /src/morvane/scripts/package.sh --install-deps || status=$?
  ((status == 0)) || { echo "ci-package: installing the build dependencies in the clean chroot failed (exit $status)" >&2; exit "$status"; }
  stage "Build-Depends installed in a clean chroot"
  chroot_run "$build" useradd --create-home --shell /bin/sh builder
  chroot_run "$build" chown -R builder:builder /src
  chroot_run_as builder "$build" env DEB_BUILD_OPTIONS="$options" /src/morvane/scripts/package.sh || status=$?
  rm -rf "$root/build/package"
  mkdir -p "$root/build/package"
  cp -a "$build/src/morvane/build/package/." "$root/build/package/" 2>/dev/null || true
  ((status == 0)) || { echo "ci-package: the package build in the clean chroot failed (exit $status)" >&2; exit "$status"; }
  stage "built, tested and checked with lintian in a clean chroot, as a normal user"

  version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
  cli_deb=$root/build/package/morvane-cli_${version}_amd64.deb
  gui_deb=$root/build/package/morvane_${version}_amd64.deb

  # morvane-cli alone on a clean system: no desktop comes with it, and it
  # reads a receiver's software from the installed emulator.
  chroot_new
  install=$chroot_dir
  cp "$cli_deb" "$install/tmp/"
  chroot_run "$install" apt-get update -qq
  chroot_run "$install" apt-get install -y -qq "/tmp/${cli_deb##*/}" >/dev/null
  qt=$(chroot_run "$install" dpkg-query -W -f '${db:Status-Abbrev} ${Package}\n' | awk '$1 == "ii" && $2 ~ /qt|libgl|mesa|gtk/ {print $2}')
  [[ -z "$qt" ]] || { echo "ci-package: installing morvane-cli alone brought in: $qt" >&2; exit 1; }
  chroot_run "$install" sh -ec '
    cd /tmp
    morvane-receiver --fast --variant 3 --link /tmp/com1 >/tmp/receiver.log 2>&1 &
    i=0; while [ ! -e /tmp/com1 ]; do i=$((i + 1)); [ $i -lt 300 ] || exit 1; sleep 0.1; done
    MORVANE_COM1=/tmp/com1 morvane-cli read rom.bin -p COM1
    kill $!
    [ "$(stat -c %s rom.bin)" -eq 2097165 ]'
  chroot_run "$install" apt-get purge -y -qq morvane-cli >/dev/null
  left=$(chroot_run "$install" dpkg-query -W -f '${db:Status-Abbrev} ${Package}\n' morvane-cli 2>/dev/null || true)
  [[ -z "$left" ]] || { echo "ci-package: purging morvane-cli left: $left" >&2; exit 1; }
  stage "morvane-cli installed alone in a clean chroot: no Qt, read 2097165 bytes from morvane-receiver, purged"

  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y -qq "$gui_deb" "$cli_deb"
  trap 'apt-get remove -y -qq --purge morvane morvane-cli; chroot_cleanup' EXIT
  [[ -z "$(desktop-file-validate /usr/share/applications/org.morvane.morvane.desktop)" ]] ||
    { desktop-file-validate /usr/share/applications/org.morvane.morvane.desktop; exit 1; }
  appstream=$(appstreamcli validate --pedantic --no-net /usr/share/metainfo/org.morvane.morvane.metainfo.xml) ||
    { echo "$appstream"; exit 1; }
  [[ "$appstream" == "✔ Validation was successful." ]] || { echo "$appstream"; exit 1; }
  for program in morvane morvane-cli morvane-receiver; do
    [[ "$("$program" --version)" == "$program $version" ]] ||
      { echo "ci-package: $program --version does not give the package's version" >&2; exit 1; }
  done
  # A session bus of its own carries the accessibility bus that shows the texts.
  dbus-run-session -- xvfb-run -a -s "-screen 0 1024x768x24" "$0" --inside-x
  echo "ci-package: the installed program said \"connect ok!\""
  stage "installed here and tried under Xvfb"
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
exec_line=$(sed -n '/^\[Desktop Entry\]/,/^\[/s/^Exec=//p' /usr/share/applications/org.morvane.morvane.desktop)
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
