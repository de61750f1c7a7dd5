#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The bench loop's lines on a real terminal (tmux) at 80 and 40 columns: one
# line per port, redrawn in place (never repeated on screen or left in the
# history), led by its state's word (in colour, none with NO_COLOR), every row
# within the width and the results whole; units come and go as receivers
# started and stopped on each slot's link; the summary at the end; exit 0 and
# one file per unit. Then a failed slot beside a saving one: FAILED with every
# line of its reason, DO NOT REMOVE with the time to the first check, and the
# failed unit listed at the end.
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

# A slot's first row: its state's word, then its path.
marker='(WAITING|WORKING|DO NOT REMOVE|NEEDS ATTENTION|OK|FAILED|ENDED)'

# Every row fits, and each slot's line is on screen once (its first row starts with the slot's path).
check_screen() {
  local width="$1" label="$2" rows row slot lines
  rows=$(screen)
  while IFS= read -r row; do
    ((${#row} < width)) || fail "$label: a row of ${#row} columns at $width: $row"
  done <<<"$rows"
  for slot in ./s1 ./s2; do
    lines=$(grep -cE -- "^$marker $slot: " <<<"$rows" || true)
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
  # Colour at 80 columns; at 40, NO_COLOR asks for none.
  no_colour=""
  [[ "$width" == 40 ]] && no_colour="NO_COLOR=1"
  tmux -S "$socket" -f /dev/null new-session -d -s run -x "$width" -y 30 \
    "cd '$work' && $no_colour '$cli' bench -p ./s1 -p ./s2 --count 2 --no-record -- read 'out/{port}-{n}.bin'; \
     echo \$? >'$work/exit'; sleep 60"
  label="bench at $width columns"
  # No emulator has made the slots' links yet: their adapters are missing.
  wait_for "^WAITING \./s2: waiting on \./s2: the adapter is missing" 10 || fail "$label: no waiting line: $(screen)"
  check_screen "$width" "$label, waiting"
  unit ./s1 "^OK \./s1: .*; 1 unit, 1 ok" "$label, s1 unit 1"
  coloured=$(tmux -S "$socket" capture-pane -p -e -t run | grep -F "./s1: " || true)
  if [[ -z "$no_colour" ]]; then
    grep -q $'\e\\[[0-9;]*32[0-9;]*m' <<<"$coloured" || fail "$label: OK not in green: $(cat -v <<<"$coloured")"
  else
    grep -q $'\e' <<<"$coloured" && fail "$label: colour with NO_COLOR: $(cat -v <<<"$coloured")"
  fi
  unit ./s2 "^OK \./s2: .*; 1 unit, 1 ok" "$label, s2 unit 1"
  unit ./s1 "^OK \./s1: .*; 2 units, 2 ok" "$label, s1 unit 2"
  unit ./s2 "summary:" "$label, s2 unit 2"
  poll 10 test -s "$work/exit" || fail "$label: did not end"
  [[ "$(cat "$work/exit" 2>/dev/null)" == 0 ]] || fail "$label: exit $(cat "$work/exit" 2>/dev/null)"
  [[ "$(ls "$work/out" | wc -l)" == 4 ]] || fail "$label: files: $(ls "$work/out")"
  # The summary is whole, a slot to a line (or more, broken at spaces), and the
  # port lines were redrawn in place: none of them in the history.
  said=$(screen | tr -s ' \n' '  ')
  grep -q "summary: \./s1: 2 units, 2 ok, 0 failed; --count reached \./s2: 2 units, 2 ok, 0 failed; --count reached" <<<"$said" ||
    fail "$label: summary not whole: $said"
  all=$(tmux -S "$socket" capture-pane -p -S - -t run | grep -cE -- "^$marker \./s1: " || true)
  [[ "$all" == 1 ]] || fail "$label: $all lines for ./s1 on screen and in the history:
$(tmux -S "$socket" capture-pane -p -S - -t run)"
done

# A unit of another variant on s1 fails; the unit on s2 is upgraded and saves
# while its verify waits 5 s: the frame that shows both.
cp "$(ls "$work"/out/*-1.bin | head -n 1)" "$work/new.bin"
for width in 80 40; do
  rm -rf "$work/out" "$work/exit"
  mkdir -p "$work/out"
  socket="$work/tmux-failed$width.sock"
  tmux -S "$socket" -f /dev/null new-session -d -s run -x "$width" -y 40 \
    "cd '$work' && '$cli' bench -p ./s1 -p ./s2 --count 1 --no-record -- upgrade new.bin \
     --backup 'out/{port}-{n}.bin' --verify --reboot-delay 5; echo \$? >'$work/exit'; sleep 60"
  label="failed and saving slots at $width columns"
  wait_for "^WAITING \./s2: " 10 || fail "$label: no waiting line: $(screen)"
  "$receiver" --link "$work/s1" --fast --answer-variant 2 >>"$work/receiver.log" 2>&1 &
  pids+=("$!")
  "$receiver" --link "$work/s2" --fast --reboot-time 3000 >>"$work/receiver.log" 2>&1 &
  pids+=("$!")
  wait_for "^DO NOT REMOVE \./s2: unit 1: saving and rebooting: leave it on (0:0[0-9]; first check in 0:0[0-9])" 60 ||
    fail "$label: no saving line: $(screen)"
  wait_for "^FAILED \./s1: " 30 || fail "$label: no failed line: $(screen)"
  frame=$(screen)
  check_screen "$width" "$label"
  said=$(joined)
  for words in "last: failed - software version incorrect！ pls send below information to your provider！" \
    '"error version <' "The receiver was not written." "Dont' power off during Saving Data"; do
    grep -qF -- "$words" <<<"$said" || fail "$label: \"$words\" not on screen:
$frame"
  done
  [[ "$width" == 80 ]] && printf 'The bench at 80 columns, a failed slot and a saving one:\n%s\n' "$frame"
  poll 60 test -s "$work/exit" || fail "$label: did not end"
  [[ "$(cat "$work/exit" 2>/dev/null)" == 1 ]] || fail "$label: exit $(cat "$work/exit" 2>/dev/null)"
  said=$(screen | tr -s ' \n' '  ')
  grep -qF "units that need attention: ./s1 unit 1 (" <<<"$said" || fail "$label: the failed unit not listed: $said"
  grep -qF "The receiver was not written. summary: ./s1: 1 unit, 0 ok, 1 failed; --count reached ./s2: 1 unit, 1 ok, 0 failed; --count reached" <<<"$said" ||
    fail "$label: summary: $said"
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  poll 10 test ! -e "$work/s1" || true
  poll 10 test ! -e "$work/s2" || true
  tmux -S "$socket" kill-server 2>/dev/null || true
done

if ((failures > 0)); then
  echo "0 passed, $failures failed"
  exit 1
fi
echo "1 passed, 0 failed"
