#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# morvane.exe end to end under Wine, driven from outside through X like a
# user, against the Linux receiver emulator on COM1: the panel comes up with
# its caption, a connection check and a full read run over the line, and the
# settings file is written at exit. Needs an X display with a window manager
# (on_desktop.sh). Every wait is for a window, an emulator line or a file.
# Usage: program_e2e.sh WINE_RUN PREFIX MORVANE_EXE RECEIVER WORK_DIR
set -euo pipefail
wine_run=$1 prefix=$2 exe=$3 receiver=$4 work=$5

fail() {
  echo "FAIL: $*" >&2
  if command -v import >/dev/null; then
    import -window root "$work/failure.png" 2>/dev/null && echo "the screen at that moment: $work/failure.png" >&2
  fi
  echo "--- windows" >&2
  xdotool search --onlyvisible --name . getwindowname %@ >&2 2>/dev/null || true
  echo "--- the active window" >&2
  xdotool getactivewindow getwindowname >&2 2>/dev/null || echo "(none)" >&2
  echo "--- emulator lines" >&2
  tail -n 20 "$work/events.log" >&2 || true
  echo "--- program output" >&2
  cat "$work/program.log" >&2 || true
  exit 1
}

source "$(dirname "$0")/../../../scripts/lib/poll.sh"
# Runs its arguments every 0.1 s until they succeed; fails after $1 seconds.
wait_until() {
  local seconds=$1 what=$2
  shift 2
  poll "$seconds" "$@" || fail "timed out waiting for $what"
}

windows_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | wc -l; }
has_windows() { (($(windows_named "$1") == $2)); }
event_seen() { grep -qxF "$1" "$work/events.log"; }
file_of_size() { [[ -f "$1" && $(stat -c %s "$1") -eq $2 ]]; }

# A person types into whatever has the focus: the keys go only once the
# window named $1 is the active one by itself, never after activating it.
press_once() {
  focus_on "$1" || return 1
  shift
  xdotool key --clearmodifiers "$@"
}
focus_on() {
  local active name
  active=$(xdotool getactivewindow 2>/dev/null) || return 1
  name=$(xdotool getwindowname "$active" 2>/dev/null) || return 1
  [[ "$name" =~ ^$1$ ]]
}
# The keys that follow, once a window named $1 has the focus.
press() { wait_until 20 "the focus on '$1' for keys $*" press_once "$@"; }

emulator= program=
cleanup() {
  [[ -n "$program" ]] && kill "$program" 2>/dev/null
  [[ -n "$emulator" ]] && kill "$emulator" 2>/dev/null
  WINEPREFIX=$prefix "$(dirname "${MORVANE_WINE64:-/usr/lib/wine/wine64}")/wineserver" -k 2>/dev/null || true
}
trap cleanup EXIT

[[ -x "$receiver" ]] || fail "no emulator at $receiver: build morvane-receiver in the default (Linux) preset first"
rm -rf "$work"
mkdir -p "$work/run"
: >"$work/events.log"

# The receiver's flash: variant 0's signature, then 256 blocks of random bytes.
{ printf 'QD_RomFtaAMD1'; head -c $((256 * 4096)) /dev/urandom; } >"$work/flash.bin"
"$receiver" --variant 0 --rom "$work/flash.bin" --fast --link "$work/com1" >"$work/events.log" 2>&1 &
emulator=$!
wait_until 10 "the emulator's line" test -e "$work/com1"

# COM1 of the prefix is the emulator's line. Wine's mount manager remakes
# dosdevices/com1 when Wine starts, from this registry value.
"$wine_run" "$prefix" reg add 'HKLM\Software\Wine\Ports' /v COM1 /d "$work/com1" /f >/dev/null
WINEPREFIX=$prefix "$(dirname "${MORVANE_WINE64:-/usr/lib/wine/wine64}")/wineserver" -k 2>/dev/null || true

(cd "$work/run" && exec "$wine_run" "$prefix" "$exe") >"$work/program.log" 2>&1 &
program=$!

echo "panel"
wait_until 60 "the control panel" has_windows "Morvane 1.0" 1

echo "connection check"
press "Morvane 1.0" Return  # the focus is on Setup Comm
wait_until 20 "Communication Setup" has_windows "Communication Setup" 1
press "Communication Setup" Return  # OK, with Com 1 checked
wait_until 20 "the connect frame" event_seen "frame CMD_CONNECT"
wait_until 20 "the acknowledgement" event_seen "reply PLAIN_ACK"
wait_until 20 "the connect ok box" has_windows "Morvane 1.0" 2
press "Morvane 1.0" Return
wait_until 20 "the end of the setup" has_windows "Communication Setup" 0

echo "read"
press "Morvane 1.0" alt+r
wait_until 20 "the save-as dialog" has_windows "save as rom\(\*\.bin\) file" 1
target="Z:${work//\//\\}\\read.bin"
press "save as rom\(\*\.bin\) file" ctrl+a
xdotool type --delay 5 "$target"
xdotool key Return
wait_until 120 "the end of the read" event_seen "read-complete blocks=256"
wait_until 20 "the ROM image file" file_of_size "$work/read.bin" $((13 + 256 * 4096))
wait_until 20 "the read dialog to close" has_windows "Read Receiver Software" 0
cmp "$work/flash.bin" "$work/read.bin" || fail "the ROM image file differs from the receiver's flash"

# The frames of both exchanges, in order.
expected=("frame CMD_CONNECT" "reply PLAIN_ACK" "frame CMD_READ" "reply VARIANT 0" "block-sent 1"
          "frame VARIANT 0" "block-sent 256" "frame VARIANT 0" "frame CMD_READ_DONE" "read-complete blocks=256")
line=0
for wanted in "${expected[@]}"; do
  found=$(grep -nxF "$wanted" "$work/events.log" | cut -d: -f1 | awk -v after="$line" '$1 > after' | head -n 1 || true)
  [[ -n "$found" ]] || fail "no '$wanted' after line $line of the emulator's output"
  line=$found
done
blocks_acked=$(grep -cxF "frame VARIANT 0" "$work/events.log" || true)
((blocks_acked == 256)) || fail "256 blocks acknowledged expected, saw $blocks_acked"

echo "exit"
press "Morvane 1.0" Escape
for _ in $(seq 300); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
kill -0 "$program" 2>/dev/null && fail "the program did not end after Escape"
wait "$program" || true
program=
[[ "$(od -An -tx1 "$work/run/Tovel.cfg" | tr -d ' \n')" == 00000000 ]] || fail "Tovel.cfg is not 00 00 00 00"
# The save-as dialog's folder is not where the settings go: the path was fixed at start-up.
[[ ! -e "$work/Tovel.cfg" ]] || fail "Tovel.cfg was written in the folder browsed to"
echo "PASS"
