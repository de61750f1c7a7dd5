#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The steps around a unit under Wine, against receivers switched on and off on
# the prefix's COM3 as at a bench slot: identify, --wait for a receiver that
# is off, the bench loop serving one unit after another (waiting for each to
# go), and the verify after the restart of an upgrade on COM1.
# Usage: with-receivers.sh RECEIVER PREFIX engine-under-wine.sh WINE_RUN PREFIX MORVANE_CLI_EXE RECEIVER
set -euo pipefail
export LC_ALL=C.UTF-8
wine_run=$1
prefix=$2
cli=$3
receiver=$4
ports=$prefix/ports
output=$ports/engine-output
events=$ports/slot.events

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
run() {
  status=0
  "$wine_run" "$prefix" "$cli" "$@" >"$output" 2>&1 || status=$?
  cat "$output"
}

# A unit at the slot: a receiver of variant 0 that starts switched off, taking
# COM3 over from the silent one. SIGUSR2 switches it on, SIGUSR1 off.
slot=
stop_slot() { [[ -z "$slot" ]] || { kill "$slot" 2>/dev/null || true; wait "$slot" 2>/dev/null || true; }; }
trap stop_slot EXIT
"$receiver" --fast --variant 0 --off --link "$ports/com3" --replace-link >"$events" 2>&1 &
slot=$!
# Waits (at most 60 s) until the slot's events hold `count` lines matching `pattern`.
await_events() {
  local pattern=$1 count=$2
  for _ in $(seq 1200); do
    (($(grep -c -- "$pattern" "$events" || true) >= count)) && return 0
    sleep 0.05
  done
  fail "the slot never showed $count lines '$pattern'"
  cat "$events" >&2
  return 1
}
await_events '^link ' 1

# identify names the variant and writes nothing.
run identify -p COM1 --no-record
[[ $status == 0 ]] || fail "identify -p COM1 exited $status, not 0"
grep -q '(variant 1)' "$output" || fail "identify -p COM1 does not name variant 1"

# --wait: the program asks the switched-off unit until it is switched on.
"$wine_run" "$prefix" "$cli" identify --wait=120 -p COM3 --no-record >"$output" 2>&1 &
waiting=$!
# A frame the unit ignored while off: the program is asking.
await_events '^ignored ' 1 && kill -USR2 "$slot"
status=0
wait "$waiting" || status=$?
cat "$output"
[[ $status == 0 ]] || fail "identify --wait -p COM3 exited $status, not 0"
grep -q '(variant 0)' "$output" || fail "identify --wait -p COM3 does not name variant 0 once it is on"
grep -q 'waiting for the receiver on COM3' "$output" || fail "identify --wait -p COM3 did not wait for the unit"
kill -USR1 "$slot"
await_events '^power off' 2

# The bench loop: two units one after the other, each waited for while it is
# off and, once served, until it has gone.
ignored_before=$(grep -c '^ignored ' "$events" || true)
"$wine_run" "$prefix" "$cli" bench -p COM3 --count 2 --no-record -- identify >"$output" 2>&1 &
bench=$!
await_events '^ignored ' $((ignored_before + 1)) && kill -USR2 "$slot"
await_events '^reply VARIANT 0' 2 && kill -USR1 "$slot"
# Three checks unanswered: the unit has gone for the bench, and the next may come.
ignored_before=$(grep -c '^ignored ' "$events" || true)
await_events '^ignored ' $((ignored_before + 3)) && kill -USR2 "$slot"
status=0
wait "$bench" || status=$?
cat "$output"
[[ $status == 0 ]] || fail "bench -p COM3 --count 2 -- identify exited $status, not 0"
grep -q '2 units, 2 ok, 0 failed; --count reached' "$output" || fail "the bench did not serve two units"
(($(grep -c '^reply VARIANT 0' "$events") == 3)) || fail "the bench did not identify each unit once"

# upgrade --verify: the receiver saves, restarts (silent meanwhile), and is read back.
run upgrade "${MORVANE_TEST_PORTS}\\receiver1.rom" -p COM1 --verify --reboot-delay 0 --no-record
[[ $status == 0 ]] || fail "upgrade --verify -p COM1 exited $status, not 0"
grep -q 'verified after the restart: the receiver holds the image, 512/512 blocks equal' "$output" ||
  fail "upgrade --verify -p COM1 did not verify after the restart"
grep -q '^rebooted ' "$ports/receiver1.events" || fail "the receiver on COM1 never restarted"

rm -f "$output"
exit $((failures > 0))
