#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The bench window and the record window under Wine, driven from outside
# through X like a user, against the Linux receiver emulator on COM1: the
# bench window runs one unit through an upgrade with a backup and the verify
# after the restart (its choices from its own file in %APPDATA%, Start
# pressed by its mnemonic); the backup holds the receiver's software, the
# receiver the image, and the record the unit's lines; then the record
# window opens that record. Needs an X display with a window manager
# (on_desktop.sh). Every wait is for a window, an emulator line or a file.
# Usage: windows_e2e.sh WINE_RUN PREFIX RECEIVER WORK_DIR MORVANE_EXE
set -euo pipefail
# A step that fails outside the checks below still says which.
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND" >&2' ERR
wine_run=$1 prefix=$2 receiver=$3 work=$4 exe=$5

fail() {
  echo "FAIL: $*" >&2
  if command -v import >/dev/null; then
    import -window root "$work/failure.png" 2>/dev/null && echo "the screen at that moment: $work/failure.png" >&2
  fi
  echo "--- windows" >&2
  xdotool search --onlyvisible --name . getwindowname %@ >&2 2>/dev/null || true
  echo "--- emulator lines" >&2
  tail -n 20 "$work/events.log" >&2 || true
  echo "--- program output" >&2
  cat "$work/program.log" >&2 || true
  exit 1
}

source "$(dirname "$0")/../../../scripts/lib/poll.sh"
wait_until() {
  local seconds=$1 what=$2
  shift 2
  poll "$seconds" "$@" || fail "timed out waiting for $what"
}
has_window() { xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }
no_window() { ! has_window "$1"; }
event_seen() { grep -qxF "$1" "$work/events.log"; }
event_begins() { grep -q "^$1" "$work/events.log"; }
# Keys go only to the window named $1 once it is the active one.
press_once() {
  local active
  active=$(xdotool getactivewindow 2>/dev/null) || return 1
  [[ "$(xdotool getwindowname "$active" 2>/dev/null)" == "$1" ]] || return 1
  shift
  xdotool key --clearmodifiers "$@"
}
press() { wait_until 20 "the focus on '$1' for keys ${*:2}" press_once "$@"; }
winpath() { echo "Z:${1//\//\\}"; }

emulator= program=
wineserver="$(dirname "${MORVANE_WINE64:-/usr/lib/wine/wine64}")/wineserver"
cleanup() {
  [[ -n "$program" ]] && kill "$program" 2>/dev/null
  [[ -n "$emulator" ]] && kill "$emulator" 2>/dev/null
  WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null || true
}
trap cleanup EXIT

[[ -x "$receiver" ]] || fail "no emulator at $receiver: build morvane-receiver in the default (Linux) preset first"
rm -rf "$work"
mkdir -p "$work/run" "$work/backups"
: >"$work/events.log"

# The receiver's software and the image: variant 0's signature, then 256
# blocks each; the image's blocks differ from the receiver's.
{ printf 'QD_RomFtaAMD1'; head -c $((256 * 4096)) /dev/urandom; } >"$work/flash.bin"
{ printf 'QD_RomFtaAMD1'; head -c $((256 * 4096)) /dev/urandom; } >"$work/image.bin"
# A short reboot: the bench still leaves the unit alone for its 20 s first.
"$receiver" --variant 0 --rom "$work/flash.bin" --fast --reboot-time 2000 --save "$work/saved.bin" \
  --link "$work/com1" >"$work/events.log" 2>&1 &
emulator=$!
wait_until 10 "the emulator's line" test -e "$work/com1"
"$wine_run" "$prefix" reg add 'HKLM\Software\Wine\Ports' /v COM1 /d "$work/com1" /f >/dev/null
WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null || true

# The bench window's choices, where it keeps them: %APPDATA%\Morvane.
appdata=$("$wine_run" "$prefix" cmd /c 'echo %APPDATA%' 2>/dev/null | tr -d '\r')
[[ -n "$appdata" ]] || fail "no %APPDATA% in the prefix $prefix"
[[ "$appdata" == [Cc]:\\* ]] || fail "%APPDATA% is not on drive C: $appdata"
appdata=${appdata:3}
conf_dir="$prefix/drive_c/${appdata//\\//}/Morvane"
mkdir -p "$conf_dir"
printf 'job=upgrade-with-backup\nverify=yes\nimage=%s\nfolder=%s\nport=COM1\n' \
  "$(winpath "$work/image.bin")" "$(winpath "$work/backups")" >"$conf_dir/bench.conf"
record="$work/record.jsonl"

echo "bench window"
(cd "$work/run" && MORVANE_RECORD="$(winpath "$record")" exec "$wine_run" "$prefix" "$exe" --bench) \
  >"$work/program.log" 2>&1 &
program=$!
wait_until 60 "the bench window" has_window "Service bench"
press "Service bench" alt+s
wait_until 60 "the backup's read" event_seen "read-complete blocks=256"
wait_until 60 "the upgrade" event_begins "upgrade-complete blocks=256 "
# The verify after the restart reads the receiver again once it answers.
wait_until 120 "the verify's read" bash -c "[[ \$(grep -cxF 'read-complete blocks=256' '$work/events.log') -ge 2 ]]"
wait_until 30 "the unit's end in the record" grep -q '"operation":"upgrade","event":"ended"' "$record"

backup=("$work"/backups/COM1-1-*.bin)
[[ -f "${backup[0]}" ]] || fail "no backup COM1-1-*.bin in $work/backups: $(ls "$work/backups")"
cmp "$work/flash.bin" "${backup[0]}" || fail "the backup ${backup[0]} is not the receiver's software"
event_seen "saved $work/saved.bin" || fail "the emulator did not save the upgrade's blocks"
cmp <(tail -c +14 "$work/image.bin") "$work/saved.bin" || fail "the receiver does not hold the image's blocks"
grep '"operation":"upgrade","event":"ended"' "$record" | grep -q '"program":"morvane".*"result":"ok"' ||
  fail "the record's upgrade line: $(grep '"event":"ended"' "$record")"

echo "stop and close"
press "Service bench" alt+t
# With the unit served nothing is asked: the window closes on Esc.
press "Service bench" Escape
for _ in $(seq 300); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
kill -0 "$program" 2>/dev/null && fail "the program did not end after Escape"
wait "$program" || true
program=

echo "record window"
(cd "$work/run" && exec "$wine_run" "$prefix" "$exe" "--record=$(winpath "$record")") >"$work/record.log" 2>&1 &
program=$!
wait_until 60 "the record window" has_window "Service record"
# Under Wine a window is active for X a moment before it takes keys: an Esc
# sent in that moment is lost. Esc again after 5 s without an end, at most
# three times; how many it took is said.
presses=0
while ((presses < 3)) && kill -0 "$program" 2>/dev/null; do
  press "Service record" Escape
  presses=$((presses + 1))
  for _ in $(seq 50); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
done
kill -0 "$program" 2>/dev/null && fail "the record window did not close on Escape, pressed $presses times"
((presses == 1)) || echo "the record window closed on Esc number $presses"
wait "$program" || true
program=
echo "PASS"
