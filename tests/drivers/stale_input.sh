# SPDX-License-Identifier: GPL-3.0-or-later
# Bytes a driver took in before the port was opened are never read as a reply.
source "$(dirname "$0")/lib.sh"

for device in /dev/ttyS1 /dev/ttyUSB0; do
  guest "MORVANE_RIG_DEVICE=$device $PORT_TEST --gtest_filter='*BeforeTheOpen*'" || fail "stale input on $device"
done
finish
