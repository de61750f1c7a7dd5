#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# morvane-cli's progress on a real terminal (tmux), against receivers at the
# real line speed: on 1 and 3 ports at 60 and 200 columns and after a
# narrowing, every bar fits on its row and each port has exactly one bar on
# screen and in the history; TERM=dumb gets no escape codes; Ctrl-C ends with
# 130, no file, and the terminal as it was; an upgrade stopped at 40 columns
# ends with its whole message.
# Usage: progress-in-tmux.sh MORVANE_CLI MORVANE_RECEIVER
set -euo pipefail
cli="$1"
receiver="$2"
export LC_ALL=C.UTF-8
work=$(mktemp -d)
runs=0
socket="$work/tmux0.sock"
pids=()
cleanup() {
  tmux -S "$socket" kill-server 2>/dev/null || true
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Paced receivers, new for each run (an interrupted read leaves a block on
# its way); long by-id style names, to be shortened.
mkdir -p "$work/out"
ports=()
start_receivers() {
  local n link
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  runs=$((runs + 1))
  mkdir -p "$work/by-id$runs"
  ports=()
  for n in 1 2 3; do
    link="$work/by-id$runs/usb-Morvane_Test_Serial_Adapter_00000${n}-if00-port0"
    "$receiver" --link "$link" >"$work/receiver$runs-$n.log" 2>&1 &
    pids+=($!)
    ports+=("$link")
  done
  for link in "${ports[@]}"; do
    for _ in $(seq 100); do [[ -e "$link" ]] && break; sleep 0.05; done
    [[ -e "$link" ]] || { echo "FAIL: no receiver at $link"; exit 1; }
  done
}

# Waits (at most $2 s) until the pane shows text matching $1.
source "$(dirname "$0")/../../../scripts/lib/poll.sh"
pane_shows() { tmux -S "$socket" capture-pane -p -J -t run | grep -q -- "$1"; }
wait_for() { poll "$2" pane_shows "$1"; }

# The screen's rows fit the width and hold one bar for each port ($1 width, $2 ports).
screen_settled() {
  local screen row
  screen=$(tmux -S "$socket" capture-pane -p -J -t run)
  while IFS= read -r row; do ((${#row} < $1)) || return 1; done <<<"$screen"
  [[ "$(grep -c -- '  read  ' <<<"$screen")" == "$2" ]]
}

# The bars scrolled off into tmux's history: a narrowing's reflow pushes some
# there once, a redraw never.
bars_in_history() {
  local all visible
  all=$(tmux -S "$socket" capture-pane -p -J -S - -t run | grep -c -- '  read  ' || true)
  visible=$(tmux -S "$socket" capture-pane -p -J -t run | grep -c -- '  read  ' || true)
  echo $((all - visible))
}
pane_changed() { [[ "$(tmux -S "$socket" capture-pane -p -J -t run)" != "$1" ]]; }
# Waits until the pane has been redrawn $1 times (each within 10 s).
wait_redraws() {
  local i screen
  for ((i = 0; i < $1; i++)); do
    screen=$(tmux -S "$socket" capture-pane -p -J -t run)
    poll 10 pane_changed "$screen" || return 1
  done
}

# Redraws leave the history as it was ($1: bars there now, $2: label).
check_history() {
  local before="$1" label="$2" screen
  screen=$(tmux -S "$socket" capture-pane -p -J -t run)
  poll 10 pane_changed "$screen" || fail "$label: no redraw"
  [[ "$(bars_in_history)" == "$before" ]] ||
    fail "$label: redraws left bars in the history: $(tmux -S "$socket" capture-pane -p -J -S - -t run)"
}

# Every joined row fits the width, and each port has one bar on screen.
check_screen() {
  local width="$1" count="$2" label="$3" screen row bars
  screen=$(tmux -S "$socket" capture-pane -p -J -t run)
  while IFS= read -r row; do
    ((${#row} < width)) || fail "$label: a row of ${#row} columns at $width: $row"
  done <<<"$screen"
  bars=$(grep -c -- '  read  ' <<<"$screen" || true)
  [[ "$bars" == "$count" ]] || fail "$label: $bars bars for $count ports:
$screen"
}

# Runs a read on $2 ports in a $1-column pane; $3: extra environment; $4: the
# command and its file, for another command than the read.
start_read() {
  local width="$1" count="$2" environment="${3:-}" command="${4:-read '$work/out/rom-{port}.bin'}" args=() i
  start_receivers
  for ((i = 0; i < count; i++)); do args+=(-p "${ports[$i]}"); done
  rm -f "$work/exit" "$work/stty-before" "$work/stty-after" "$work/pane.log"
  tmux -S "$socket" kill-server 2>/dev/null || true
  # A server of its own for each run: a stopping server keeps its socket a while.
  runs=$((runs + 1))
  socket="$work/tmux$runs.sock"
  # The pane's shell is bash whatever the user's login shell: a plain sh (a build
  # daemon's user) ends with the Ctrl-C meant for the program, before the exit
  # status is written.
  SHELL=/bin/bash tmux -S "$socket" -f /dev/null new-session -d -s run -x "$width" -y 20 \
    "stty -g >'$work/stty-before'; $environment '$cli' $command ${args[*]}; \
     echo \$? >'$work/exit'; stty -g >'$work/stty-after'; sleep 60"
  tmux -S "$socket" pipe-pane -t run "cat >>'$work/pane.log'"
}

# Ctrl-C: exit 130, no image, the terminal's settings unchanged.
interrupt() {
  local label="$1" i
  tmux -S "$socket" send-keys -t run C-c
  for ((i = 0; i < 100; i++)); do [[ -s "$work/stty-after" ]] && break; sleep 0.1; done
  [[ "$(cat "$work/exit" 2>/dev/null)" == 130 ]] || fail "$label: exit $(cat "$work/exit" 2>/dev/null)"
  [[ -z "$(ls -A "$work/out")" ]] || fail "$label: files left: $(ls -A "$work/out")"
  cmp -s "$work/stty-before" "$work/stty-after" || fail "$label: the terminal's settings changed"
}

for case in "60 1" "200 3" "60 3"; do
  read -r width count <<<"$case"
  label="$count port(s) at $width columns"
  start_read "$width" "$count"
  wait_for 'blocks\|%' 20 || fail "$label: no progress shown"
  wait_redraws 3 || fail "$label: the bars are not redrawn"
  check_screen "$width" "$count" "$label"
  check_history 0 "$label"
  if [[ "$width" == 200 ]]; then
    tmux -S "$socket" resize-window -t run -x 70
    poll 10 screen_settled 70 "$count" || fail "$label: no redraw at 70 columns"
    check_screen 70 "$count" "$label, narrowed to 70"
    check_history "$(bars_in_history)" "$label, narrowed to 70"
  fi
  interrupt "$label"
done

# A dumb terminal gets plain lines and not one escape code.
start_read 60 1 "TERM=dumb"
wait_for 'read of 256 blocks' 20 || fail "TERM=dumb: no start line"
# The first progress line comes at a tenth of the way.
wait_for '/256 blocks 10% ' 30 || fail "TERM=dumb: no progress line"
interrupt "TERM=dumb"
if grep -q $'\x1b' "$work/pane.log"; then fail "TERM=dumb: escape codes were sent"; fi

# An upgrade stopped at 40 columns: its message, which says what the receiver
# now holds, is on screen whole, however its rows are broken.
{ printf 'QD_RomFtaAMD1'; head -c $((256 * 4096)) /dev/zero; } >"$work/new.bin"
start_read 40 1 "" "upgrade '$work/new.bin'"
# At 1% a few blocks are in the receiver, whose message is the long one.
wait_for ' [1-9][0-9]*%' 20 || fail "upgrade at 40 columns: no progress shown"
tmux -S "$socket" send-keys -t run C-c
poll 10 test -s "$work/stty-after" || fail "upgrade at 40 columns: did not end"
said=$(tmux -S "$socket" capture-pane -p -J -t run | tr -s ' \n' '  ')
grep -Eq 'interrupted\. [0-9]+/256 blocks written: the receiver now holds incomplete software; upgrade it again before you switch it off\.' <<<"$said" ||
  fail "upgrade at 40 columns: the message is not whole: $said"

if ((failures > 0)); then
  echo "0 passed, $failures failed"
  exit 1
fi
echo "1 passed, 0 failed"
