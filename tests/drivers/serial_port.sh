# SPDX-License-Identifier: GPL-3.0-or-later
# The SerialPort contract and the cases that only a driver shows, through the 8250 and ftdi_sio,
# and Write's wait on the UART's output queue while the far end reads nothing.
source "$(dirname "$0")/lib.sh"

for device in /dev/ttyS1 /dev/ttyUSB0; do
  guest "MORVANE_RIG_DEVICE=$device $PORT_TEST --gtest_filter='-*BeforeTheOpen*'" || fail "SerialPort on $device"
done

pid=$(cat "$RUN/s1.pid")
kill -STOP "$pid"
guest "MORVANE_RIG_STALLED=1 MORVANE_RIG_DEVICE=/dev/ttyS1 $PORT_TEST --gtest_filter='*Stalled*'" ||
  fail "Write to a stalled reader on /dev/ttyS1"
kill -CONT "$pid"
# What the stall left on the line reaches the receiver as junk; it then answers again.
guest "for i in 1 2 3 4 5; do $CLI connect -p /dev/ttyS1 && exit 0; sleep 1; done; exit 1" ||
  fail "the receiver on /dev/ttyS1 does not answer after the stall"
finish
