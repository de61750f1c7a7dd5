#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The bench loop's lines on a real terminal (tmux) at 80 and 40 columns: one
# line per port, redrawn in place (never repeated on screen or left in the
# history), every row within the width and the results whole; units come and
# go as receivers started and stopped on each slot's link; the summary at the
# end; exit 0 and one file per unit.
# Usage: bench-in-tmux.sh MORVANE_CLI MORVANE_RECEIVER
set -euo pipefail
cli="$1"
receiver="$2"
export LC_ALL=C.UTF-8
work=$(mktemp -d)
socket="$work/tmux.sock"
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

source "$(dirname "$0")/../../../scripts/lib/poll.sh"
screen() { tmux -S "$socket" capture-pane -p -t run; }
# The screen with each port's line joined again (its further rows start with four spaces).
joined() { screen | sed -z 's/\n    / /g'; }
pane_shows() { joined | grep -q -- "$1"; }
wait_for() { poll "$2" pane_shows "$1"; }

# Every row fits, and each slot's line is on screen once (its first row starts with the slot's path).
check_screen() {
  local width="$1" label="$2" rows row slot lines
  rows=$(screen)
  while IFS= read -r row; do
    ((${#row} < width)) || fail "$label: a row of ${#row} columns at $width: $row"
  done <<<"$rows"
  for slot in ./s1 ./s2; do
    lines=$(grep -c -- "^$slot: " <<<"$rows" || true)
    [[ "$lines" == 1 ]] || fail "$label: $lines lines for $slot:
$rows"
  done
}

# A unit on slot $1: a receiver until the bench is done with it ($2: the pane's text for that).
unit() {
  local slot="$1" done="$2" label="$3" pid
  "$receiver" --link "$work/$slot" --fast >>"$work/receiver.log" 2>&1 &
  pid=$!
  pids+=("$pid")
  wait_for "$done" 30 || fail "$label: never showed $done:
$(screen)"
  check_screen "$width" "$label"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
}

for width in 80 40; do
  rm -rf "$work/out" "$work/exit"
  mkdir -p "$work/out"
  tmux -S "$socket" kill-server 2>/dev/null || true
  # A server of its own for each run: a stopping server keeps its socket a while.
  socket="$work/tmux$width.sock"
  tmux -S "$socket" -f /dev/null new-session -d -s run -x "$width" -y 30 \
    "cd '$work' && '$cli' bench -p ./s1 -p ./s2 --count 2 --no-record -- read 'out/{port}-{n}.bin'; \
     echo \$? >'$work/exit'; sleep 60"
  label="bench at $width columns"
  wait_for "waiting for the receiver on \./s2" 10 || fail "$label: no waiting line: $(screen)"
  check_screen "$width" "$label, waiting"
  unit ./s1 "^\./s1: .*; 1 unit, 1 ok" "$label, s1 unit 1"
  unit ./s2 "^\./s2: .*; 1 unit, 1 ok" "$label, s2 unit 1"
  unit ./s1 "^\./s1: .*; 2 units, 2 ok" "$label, s1 unit 2"
  unit ./s2 "summary:" "$label, s2 unit 2"
  poll 10 test -s "$work/exit" || fail "$label: did not end"
  [[ "$(cat "$work/exit" 2>/dev/null)" == 0 ]] || fail "$label: exit $(cat "$work/exit" 2>/dev/null)"
  [[ "$(ls "$work/out" | wc -l)" == 4 ]] || fail "$label: files: $(ls "$work/out")"
  # The summary is whole, a slot to a line (or more, broken at spaces), and the
  # port lines were redrawn in place: none of them in the history.
  said=$(screen | tr -s ' \n' '  ')
  grep -q "summary: \./s1: 2 units, 2 ok, 0 failed; --count reached \./s2: 2 units, 2 ok, 0 failed; --count reached" <<<"$said" ||
    fail "$label: summary not whole: $said"
  all=$(tmux -S "$socket" capture-pane -p -S - -t run | grep -c -- "^\./s1: " || true)
  [[ "$all" == 1 ]] || fail "$label: $all lines for ./s1 on screen and in the history:
$(tmux -S "$socket" capture-pane -p -S - -t run)"
done

if ((failures > 0)); then
  echo "0 passed, $failures failed"
  exit 1
fi
echo "1 passed, 0 failed"
