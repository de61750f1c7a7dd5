#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# morvane-receiver's power switch as a program: it starts switched off with
# --off, SIGUSR2 switches it on, SIGUSR1 off again, SIGTERM ends it with 0;
# morvane-cli's connection check fails while it is off and passes while on.
# Usage: power-switch.sh MORVANE_RECEIVER MORVANE_CLI
set -euo pipefail
receiver="$1"
cli="$2"
work=$(mktemp -d)
pid=
cleanup() {
  [[ -n $pid ]] && kill "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Waits up to $2 seconds for the emulator to report the $1-th line matching $3.
wait_for_event() {
  local count=$1 seconds=$2 pattern=$3
  for ((i = 0; i < seconds * 10; i++)); do
    (($(grep -cx "$pattern" "$work/events" || true) >= count)) && return 0
    sleep 0.1
  done
  return 1
}
connect() { "$cli" connect -p "$work/unit" --no-record >"$work/connect.out" 2>&1; }

"$receiver" --fast --off --link "$work/unit" >"$work/events" 2>&1 &
pid=$!
wait_for_event 1 10 "power off" || fail "no power off event at the start"
if connect; then fail "a unit started with --off answered"; fi
grep -q "ignored 12 off" "$work/events" || fail "the check did not meet a dead line: $(cat "$work/events")"

kill -USR2 "$pid"
wait_for_event 1 10 "power on" || fail "SIGUSR2 did not switch it on"
connect || fail "no answer once switched on: $(cat "$work/connect.out")"

kill -USR1 "$pid"
wait_for_event 2 10 "power off" || fail "SIGUSR1 did not switch it off"
if connect; then fail "a unit switched off answered"; fi

kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=
((status == 0)) || fail "SIGTERM ended it with $status"
((failures == 0)) || exit 1
echo "power switch: ok"
