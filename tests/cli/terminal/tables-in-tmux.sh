#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What a person reads on a real terminal (tmux) at 80 and 40 columns: history
# and ports fit the width (no row wraps into the next, no word split across
# rows, a message's line breaks as line breaks, never as codes), and a read
# leaves its result on screen without "checking the line" above it.
# Usage: tables-in-tmux.sh MORVANE_CLI MORVANE_RECEIVER
set -euo pipefail
cli="$1"
receiver="$2"
export LC_ALL=C.UTF-8
work=$(mktemp -d)
socket=
pids=()
cleanup() {
  [[ -n "$socket" ]] && tmux -S "$socket" kill-server 2>/dev/null || true
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

source "$(dirname "$0")/../../../scripts/lib/poll.sh"
# The screen with rows the terminal wrapped joined again (-J): a row longer
# than the width is one the program let wrap.
screen() { tmux -S "$socket" capture-pane -p -J -t run; }
ended() { [[ -s "$work/exit" ]]; }

"$receiver" --link "$work/com1" --fast >"$work/receiver.log" 2>&1 &
pids+=("$!")
poll 10 test -e "$work/com1" || { echo "FAIL: no receiver"; exit 1; }

# A record with a message of three lines, as the program's variant message has them.
printf '%s\n' \
  '{"time":"2026-11-03T09:00:00.000Z","program":"morvane-cli","operation":"upgrade","port":"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KX3YZ-if00-port0","variant":5,"file":"/shop/images/receiver-new.bin","blocks":12,"blocks_total":256,"result":"failed","message":"software version incorrect\uff01\r\npls send below information to your provider\uff01\r\n\r\nreceiver: Fta 29 1","label":"job 3"}' \
  '{"time":"2026-11-04T10:00:00.000Z","program":"morvane-cli","operation":"connect","port":"COM1","result":"ok","message":"connect ok!"}' \
  >"$work/record.jsonl"

# Every row within the width, unless it is one word longer than a row (a path, kept whole).
check_rows() {
  local width="$1" label="$2" row
  while IFS= read -r row; do
    local words
    words=$(wc -w <<<"$row")
    if ((words > 1 && ${#row} > width)); then fail "$label: a row of ${#row} columns at $width: $row"; fi
  done <<<"$(screen)"
}

run_in_tmux() {
  local width="$1" command="$2"
  rm -f "$work/exit"
  [[ -n "$socket" ]] && tmux -S "$socket" kill-server 2>/dev/null || true
  socket="$work/tmux$width-$RANDOM.sock"
  tmux -S "$socket" -f /dev/null new-session -d -s run -x "$width" -y 50 \
    "cd '$work' && MORVANE_COM1='$work/com1' MORVANE_COM2='$work/missing' $command; echo \$? >'$work/exit'; sleep 60"
  poll 30 ended || fail "$command at $width: did not end: $(screen)"
}

for width in 80 40; do
  run_in_tmux "$width" "'$cli' history --record record.jsonl"
  label="history at $width columns"
  check_rows "$width" "$label"
  said=$(screen)
  [[ "$(cat "$work/exit")" == 0 ]] || fail "$label: exit $(cat "$work/exit")"
  grep -q 'x0d\|x0a' <<<"$said" && fail "$label: line breaks as codes: $said"
  grep -q '^ *pls send below information to your' <<<"$said" || fail "$label: the message's second line is not a line: $said"
  words=$(tr -s ' \n' '  ' <<<"$said")
  for part in "software version incorrect！" "receiver: Fta 29 1" "[job 3] /shop/images/receiver-new.bin" \
    "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KX3YZ-if00-port0" "connect ok!"; do
    grep -qF -- "$part" <<<"$words" || fail "$label: lacks $part: $said"
  done

  run_in_tmux "$width" "'$cli' ports"
  label="ports at $width columns"
  check_rows "$width" "$label"
  said=$(screen)
  grep -q -- '\bf$' <<<"$said" && fail "$label: a word split across rows: $said"
  grep -q $'\t' <<<"$said" && fail "$label: tabs: $said"
  words=$(tr -s ' \n' '  ' <<<"$said")
  for part in "COM1" "named by MORVANE_COM1 free" "no serial port (No such file or directory): connect the receiver's cable or adapter"; do
    grep -qF -- "$part" <<<"$words" || fail "$label: lacks $part: $said"
  done
  ((width < 80)) || grep -q '^COM  *DEVICE  *DESCRIPTION  *STATE' <<<"$said" || fail "$label: no header: $said"

  run_in_tmux "$width" "'$cli' read out$width.bin -p COM1 --no-record"
  label="read at $width columns"
  said=$(screen)
  [[ "$(cat "$work/exit")" == 0 ]] || fail "$label: exit $(cat "$work/exit"): $said"
  tr -s ' \n' '  ' <<<"$said" | grep -q "256/256 blocks read into out$width.bin" || fail "$label: no result: $said"
  grep -q "checking the line" <<<"$said" && fail "$label: the passing state left on screen: $said"
done

if ((failures > 0)); then
  echo "0 passed, $failures failed"
  exit 1
fi
echo "1 passed, 0 failed"
