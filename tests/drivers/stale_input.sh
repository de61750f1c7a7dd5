# SPDX-License-Identifier: GPL-3.0-or-later
# Bytes the receiver sent before the port was opened are never read as a
# reply: those the driver already held, and the rest of a block still on its
# way when morvane-cli connect follows a read stopped by Ctrl-C at once.
source "$(dirname "$0")/lib.sh"

for device in /dev/ttyS1 /dev/ttyUSB0; do
  guest "MORVANE_RIG_DEVICE=$device $PORT_TEST --gtest_filter='*BeforeTheOpen*'" || fail "stale input on $device"
done

work=$RUN/stale
for case in "s1 /dev/ttyS1" "usb /dev/ttyUSB0"; do
  read -r name device <<<"$case"
  rm -rf "$work"
  mkdir -p "$work"
  : >"$RUN/$name.log"
  guest "cd $work && { $CLI read rom.bin -p $device & echo \$! >pid; wait \$!; echo read=\$?; $CLI connect -p $device; }" \
    >"$work.out" 2>&1 &
  job=$!
  wait_for_event "$name" "block-sent 21" 60 || fail "$device: the read did not start"
  guest "kill -INT \$(cat $work/pid)"
  rc=0
  wait "$job" || rc=$?
  grep -v blocks "$work.out"
  grep -qx "read=130" "$work.out" || fail "$device: the read was not interrupted"
  ((rc == 0)) && grep -qx "morvane-cli: $device: connect ok!" "$work.out" || fail "$device: connect right after the interrupted read failed"
  [[ ! -e $work/rom.bin ]] || fail "$device: the interrupted read left a file"
done
rm -rf "$work" "$work.out"
finish
