# SPDX-License-Identifier: GPL-3.0-or-later
# The port list in the guest: the on-board UARTs by number, then the USB
# adapter with its description; a port given by its by-id name works.
source "$(dirname "$0")/lib.sh"

listed=$(guest "$CLI ports")
echo "$listed"
expected=$(printf 'COM1\t/dev/ttyS0\t16550A UART\tfree\nCOM2\t/dev/ttyS1\t16550A UART\tfree\nCOM3\t/dev/ttyUSB0\tQEMU USB SERIAL\tfree')
[[ $listed == "$expected" ]] || fail "the port list is not Com 1 = ttyS0, Com 2 = ttyS1, Com 3 = the adapter"

byid=$(guest 'ls /dev/serial/by-id/*')
[[ $byid == /dev/serial/by-id/usb-QEMU_QEMU_USB_SERIAL_* ]] || fail "no by-id name for the adapter: $byid"
guest "$CLI connect -p $byid" || fail "connect by the by-id name failed"
guest "$CLI connect -p COM2" || fail "connect on COM2 failed"
guest "$CLI connect -p COM3" || fail "connect on COM3 failed"
finish
