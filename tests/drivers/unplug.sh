# SPDX-License-Identifier: GPL-3.0-or-later
# The USB adapter pulled out mid-read and mid-upgrade: morvane-cli ends with
# the step's failure message within the 3 s bound of a silent receiver, exit
# 1, no file and no temporary file, little CPU while it waits; plugged in
# again, the adapter is listed and a new read succeeds.
source "$(dirname "$0")/lib.sh"

work=$RUN/unplug
rm -rf "$work"
mkdir -p "$work/read" "$work/upgrade"
{ printf 'QD_RomFtaSST2'; head -c $((512 * 4096)) /dev/urandom; } >"$work/new.bin"

# $1: read|upgrade, $2: the command in the guest, $3: the receiver's event to
# unplug at, $4: the message a receiver falling silent there gives.
unplug_during() {
  local step=$1 command=$2 event=$3 message=$4 start elapsed
  : >"$RUN/usb.log"
  guest "cd $work/$step && exec /usr/bin/time -f 'cpu %U %S' $command" >"$work/$step.out" 2>&1 &
  local job=$!
  wait_for_event usb "$event" 30 || fail "$step: the transfer did not start"
  "$RIG" unplug "$RUN"
  start=$(now_ms)
  local rc=0
  wait "$job" || rc=$?
  elapsed=$(($(now_ms) - start))
  cat "$work/$step.out"
  echo "$step: ended $elapsed ms after the unplug"
  ((rc == 1)) || fail "$step: exit code $rc, not 1"
  # The rig polls the guest every 100 ms each way.
  ((elapsed < 3500)) || fail "$step: ended $elapsed ms after the unplug"
  grep -q "^morvane-cli: /dev/ttyUSB0: $message" "$work/$step.out" || fail "$step: not the step's failure message"
  local cpu
  cpu=$(sed -n 's/^cpu \([0-9.]*\) \([0-9.]*\)$/\1 + \2/p' "$work/$step.out")
  # A wait that spun through the 3 s of silence would use more than 2.5 s on
  # that alone; the transfer before it takes up to about 1.6 s in a guest on a
  # busy host.
  [[ -n $cpu ]] && awk "BEGIN { exit !($cpu < 2.5) }" || fail "$step: used $cpu s of CPU (a busy wait?)"
  [[ -z $(ls -A "$work/$step") ]] || { ls -la "$work/$step"; fail "$step: left files behind"; }
  replug
}

unplug_during read "$CLI read rom.bin -p /dev/ttyUSB0" "block-sent 201" "no answer！"
guest "$CLI ports" | grep -q $'^COM3\t/dev/ttyUSB0\tQEMU USB SERIAL' || fail "the adapter is not listed again"
guest "$CLI read $work/again.bin -p COM3" || fail "read after plugging in again"
cmp "$work/again.bin" "$RUN/usb-rom.bin" || fail "the read after plugging in again differs"

unplug_during upgrade "$CLI upgrade $work/new.bin -p /dev/ttyUSB0" "block-received 201 bytes=4096" "no answer1！"
guest "$CLI connect -p COM3" || fail "connect after the upgrade's unplug"
rm -rf "$work"
finish
