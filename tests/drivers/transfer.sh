# SPDX-License-Identifier: GPL-3.0-or-later
# A full read and an upgrade through each driver, byte for byte.
source "$(dirname "$0")/lib.sh"

work=$RUN/transfer
rm -rf "$work"
mkdir -p "$work"
for case in "s1 /dev/ttyS1 QD_RomFtaAMD1 256" "usb /dev/ttyUSB0 QD_RomFtaSST2 512"; do
  read -r name device signature blocks <<<"$case"
  guest "$CLI read $work/$name-read.bin -p $device" || fail "read through $device"
  cmp "$work/$name-read.bin" "$RUN/$name-rom.bin" || fail "the read through $device differs from the receiver's software"

  { printf '%s' "$signature"; head -c $((blocks * 4096)) /dev/urandom; } >"$work/$name-new.bin"
  rm -f "$RUN/$name-upgraded.bin"
  guest "$CLI upgrade $work/$name-new.bin -p $device" || fail "upgrade through $device"
  wait_for_file "$RUN/$name-upgraded.bin" 10 || fail "the receiver on $device kept no upgrade"
  cmp <(blocks_of "$work/$name-new.bin") "$RUN/$name-upgraded.bin" || fail "the upgrade through $device arrived changed"
  # The receiver now holds the new software; the later tests read the old one.
  "$RIG" receiver "$RUN" "$name" || fail "the receiver on $device did not come back"
done
rm -rf "$work"
finish
