# SPDX-License-Identifier: GPL-3.0-or-later
# Through each driver, a receiver that puts one stray byte behind block 100
# and pauses before its very last byte: the last block is complete one byte
# early, and the real last byte comes as late as a block may pause. The read
# is a receive data error with no file, and an upgrade whose backup failed
# this way sends nothing.
source "$(dirname "$0")/lib.sh"

work=$RUN/late
{ printf 'QD_RomFtaAMD1'; head -c $((256 * 4096)) /dev/urandom; } >"$RUN/late-new-s1.bin"
{ printf 'QD_RomFtaSST2'; head -c $((512 * 4096)) /dev/urandom; } >"$RUN/late-new-usb.bin"
for case in "s1 /dev/ttyS1 read 1000" "s1 /dev/ttyS1 backup 2900" "usb /dev/ttyUSB0 read 200" "usb /dev/ttyUSB0 backup 2900"; do
  read -r name device how pause <<<"$case"
  rm -rf "$work"
  mkdir -p "$work"
  : >"$RUN/$name.log"
  "$RIG" receiver "$RUN" "$name" --stray-after 100 --pause-before-last "$pause" || fail "$name: no receiver with a late last byte"
  if [[ $how == read ]]; then
    command="$CLI read $work/rom.bin -p $device"
  else
    command="$CLI upgrade $RUN/late-new-$name.bin -p $device --backup $work/rom.bin"
  fi
  rc=0
  guest "$command" >"$work.out" 2>&1 || rc=$?
  grep -v blocks "$work.out" || true
  ((rc == 1)) || fail "$device $how ($pause ms): exit code $rc, not 1"
  grep -q "receive data error！" "$work.out" || fail "$device $how ($pause ms): no receive data error"
  [[ ! -e $work/rom.bin ]] || fail "$device $how ($pause ms): a shifted image was saved"
  grep -qx "pause $pause" "$RUN/$name.log" || fail "$device $how: the receiver did not pause"
  ! grep -q "frame CMD_UPGRADE\|block-received" "$RUN/$name.log" || fail "$device $how: the upgrade went on"
done
"$RIG" receiver "$RUN" s1 && "$RIG" receiver "$RUN" usb || fail "the rig's receivers did not come back"
rm -rf "$work" "$work.out" "$RUN"/late-new-*.bin
finish
