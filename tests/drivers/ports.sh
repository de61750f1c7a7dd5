# SPDX-License-Identifier: GPL-3.0-or-later
# The port list in the guest: the on-board UARTs by number, then the USB
# adapter with its description, and below it its serial number and by-id
# name; a port given by its by-id name, as a path or alone, works; --probe
# finds the receivers behind ttyS1 and the adapter; ttyS0, the guest's
# console, is listed as the console and never opened.
source "$(dirname "$0")/lib.sh"

byid=$(guest 'ls /dev/serial/by-id/*')
[[ $byid == /dev/serial/by-id/usb-QEMU_QEMU_USB_SERIAL_* ]] || fail "no by-id name for the adapter: $byid"
serial=$(guest 'udevadm info -q property -n /dev/ttyUSB0 | sed -n "s/^ID_SERIAL_SHORT=//p"')
[[ -n $serial ]] || fail "udev knows no serial number for the adapter"

# ttyS0 is the guest's console (console=ttyS0): listed as such, never opened.
console="the system's console (the kernel writes its messages there): choose the port the receiver's cable is on"
listed=$(guest "$CLI ports")
echo "$listed"
expected=$(printf 'COM1\t/dev/ttyS0\t16550A UART\t%s\nCOM2\t/dev/ttyS1\t16550A UART\tfree\nCOM3\t/dev/ttyUSB0\tQEMU USB SERIAL\tfree\n\tserial number %s\t%s' "$console" "$serial" "$byid")
[[ $listed == "$expected" ]] || fail "the port list is not Com 1 = ttyS0, Com 2 = ttyS1, Com 3 = the adapter with its names"

guest "$CLI connect -p $byid" || fail "connect by the by-id path failed"
guest "$CLI connect -p ${byid##*/}" || fail "connect by the by-id name alone failed"
guest "$CLI connect -p COM2" || fail "connect on COM2 failed"
guest "$CLI connect -p COM3" || fail "connect on COM3 failed"

said=$(guest "$CLI connect -p COM1 2>&1"; echo "exit $?")
[[ $said == *"$console)"*"exit 2" ]] ||
  fail "connect on the console was not refused with exit 2: $said"

probed=$(guest "$CLI ports --probe")
echo "$probed"
grep -qxF "$(printf 'COM1\t/dev/ttyS0\t16550A UART\t%s' "$console")" <<<"$probed" ||
  fail "--probe did not leave the console alone"
grep -qxF "$(printf 'COM2\t/dev/ttyS1\t16550A UART\tfree, a receiver answered')" <<<"$probed" ||
  fail "--probe did not find the receiver behind ttyS1"
grep -qxF "$(printf 'COM3\t/dev/ttyUSB0\tQEMU USB SERIAL\tfree, a receiver answered')" <<<"$probed" ||
  fail "--probe did not find the receiver behind the adapter"
finish
