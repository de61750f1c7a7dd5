# SPDX-License-Identifier: GPL-3.0-or-later
# The service bench through both drivers: one morvane-cli bench backs up three
# units on ttyS1 and three behind the USB adapter, named by its by-id name.
# Between units the ttyS1 receiver is powered off and on, and the adapter is
# pulled out and plugged back in while ttyS1 is in the middle of a backup. The
# loop sees each unit go, picks up the re-added adapter and its next unit, and
# the other slot never notices: six backups, each its receiver's software, and
# every unit ok in the summary and the service record. Then a unit whose reboot
# outlasts a minute is upgraded once, and waited for as the same unit.
source "$(dirname "$0")/lib.sh"

work=$RUN/bench
rm -rf "$work"
mkdir -p "$work/out"
events=$work/events.jsonl
s1_pid=$(cat "$RUN/s1.pid")
adapter=$(guest 'ls /dev/serial/by-id/')
[[ $adapter == usb-*-port0 ]] || fail "no by-id name for the adapter: $adapter"

# Waits (up to $2 s) until the bench reported an event with all of the
# fragments that follow, e.g. '"state":"waiting"' '"unit":2'.
seen() {
  local fragment
  while IFS= read -r line; do
    for fragment in "$@"; do [[ $line == *"$fragment"* ]] || continue 2; done
    return 0
  done <"$events"
  return 1
}
wait_for_bench() {
  local seconds=$1
  shift
  poll "$seconds" seen "$@" || fail "the bench did not report: $*"
}
s1='"port":"/dev/ttyS1"'
usb="\"port\":\"$adapter\""

: >"$RUN/s1.log"
guest "$CLI bench --json --count 3 --record $work/record.jsonl -p /dev/ttyS1 -p $adapter \
  -- read $work/out/{port}-{n}.bin >$events 2>$work/stderr" &
bench=$!

for unit in 1 2 3; do
  if ((unit > 1)); then
    # The next unit on ttyS1 comes on; the adapter leaves and comes back
    # while its backup is under way.
    : >"$RUN/s1.log"
    kill -USR2 "$s1_pid"
    wait_for_event s1 "block-sent 31" 60 || fail "unit $unit on ttyS1 did not start"
    "$RIG" unplug "$RUN"
    wait_for_bench 30 "$usb" "\"unit\":$unit" '"state":"waiting"'
    "$RIG" plug "$RUN" >/dev/null
  fi
  wait_for_bench 120 "$usb" "\"unit\":$unit" '"event":"unit"'
  wait_for_bench 120 "$s1" "\"unit\":$unit" '"event":"unit"'
  if ((unit < 3)); then
    # Powered off: two checks go unanswered, and the slot waits for the next.
    kill -USR1 "$s1_pid"
    wait_for_bench 30 "$s1" "\"unit\":$((unit + 1))" '"state":"waiting"'
  fi
done
rc=0
wait "$bench" || rc=$?
cat "$work/stderr"
((rc == 0)) || fail "the bench ended with $rc"

grep -v '"state"' "$events" | cut -c1-300
grep -F '"event":"unit"' "$events" | grep -vF '"ok":true' && fail "a unit failed"
grep -qF "{\"port\":\"/dev/ttyS1\",\"units\":3,\"ok\":3,\"failed\":0,\"exit_codes\":[0,0,0],\"ended\":\"--count reached\"}" "$events" ||
  fail "the summary for ttyS1 is not three units ok"
grep -qF "{\"port\":\"$adapter\",\"units\":3,\"ok\":3,\"failed\":0,\"exit_codes\":[0,0,0],\"ended\":\"--count reached\"}" "$events" ||
  fail "the summary for the adapter is not three units ok"

ls -l "$work/out"
for n in 1 2 3; do
  cmp "$work/out/dev_ttyS1-$n.bin" "$RUN/s1-rom.bin" || fail "unit $n on ttyS1: not the receiver's software"
  cmp "$work/out/$adapter-$n.bin" "$RUN/usb-rom.bin" || fail "unit $n on the adapter: not the receiver's software"
done
(($(ls "$work/out" | wc -l) == 6)) || fail "not six files"
ended=$(grep -c '"event":"ended".*"result":"ok"' "$work/record.jsonl" || true)
((ended == 6)) || fail "the service record holds $ended units ended ok, not 6"

kill -USR2 "$s1_pid"
guest "$CLI connect -p /dev/ttyS1 && $CLI connect -p $adapter" || fail "the receivers do not answer after the bench"

# A unit whose reboot takes longer than a minute (75 s): the bench leaves it
# alone, takes its silence for saving, never for its going, and with --count 2
# never backs it up or upgrades it a second time. Stopped (SIGINT) while the
# next unit is awaited, it has served that one unit once.
"$RIG" receiver "$RUN" s1 --reboot-time 75000
s1_pid=$(cat "$RUN/s1.pid")
: >"$RUN/s1.log"
cp "$RUN/s1-rom.bin" "$work/new.bin"
events=$work/upgrade.jsonl
: >"$events"
guest "$CLI bench --json --count 2 --no-record -p /dev/ttyS1 -- upgrade $work/new.bin --backup $work/bk-{n}.bin \
  >$events 2>$work/stderr2 & echo \$! >$work/bench.pid; wait \$!" &
bench=$!
wait_for_bench 120 "$s1" '"unit":1' '"state":"saving"'
wait_for_bench 240 "$s1" '"unit":1' '"state":"leaving"'
grep -q '^rebooted' "$RUN/s1.log" || fail "unit 1 was taken as back before its reboot ended"
kill -USR1 "$s1_pid"
wait_for_bench 30 "$s1" '"unit":2' '"state":"waiting"'
guest "kill -INT \$(cat $work/bench.pid)"
rc=0
wait "$bench" || rc=$?
cat "$work/stderr2"
grep -v '"state"' "$events" | cut -c1-300
((rc == 130)) || fail "the bench stopped with $rc, not 130"
(($(grep -c '"event":"unit"' "$events") == 1)) || fail "not one unit served"
(($(grep -c '^upgrade-complete' "$RUN/s1.log") == 1)) || fail "the receiver was not upgraded exactly once"
[[ -e $work/bk-1.bin && ! -e $work/bk-2.bin ]] || fail "not one backup"
grep -qF '"state":"needs-attention"' "$events" && fail "a reboot of 75 s was taken for one that needs attention"
kill -USR2 "$s1_pid"
rm -rf "$work"
finish
