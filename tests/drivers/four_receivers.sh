# SPDX-License-Identifier: GPL-3.0-or-later
# Four receivers read at once by one morvane-cli: one through each driver and
# two on pseudo-terminals in the guest (QEMU gives the guest no more ports of
# each kind here); every file equals its receiver's software.
source "$(dirname "$0")/lib.sh"

work=$RUN/four
rm -rf "$work"
mkdir -p "$work/out"
guest "cd $work
  $RECEIVER --fast --rom $RUN/s1-rom.bin --link $work/pty-a >/dev/null 2>&1 & a=\$!
  $RECEIVER --fast --rom $RUN/usb-rom.bin --link $work/pty-b >/dev/null 2>&1 & b=\$!
  for i in \$(seq 50); do [ -e pty-a ] && [ -e pty-b ] && break; sleep 0.1; done
  $CLI --quiet read out -p /dev/ttyS1 -p /dev/ttyUSB0 -p $work/pty-a -p $work/pty-b; rc=\$?
  kill \$a \$b
  exit \$rc" || fail "the read of four receivers at once failed"

count=0
for f in "$work"/out/*; do
  count=$((count + 1))
  if cmp -s "$f" "$RUN/s1-rom.bin" || cmp -s "$f" "$RUN/usb-rom.bin"; then continue; fi
  fail "$(basename "$f") is no receiver's software"
done
((count == 4)) || fail "$count files, not 4"
ls -l "$work/out"
rm -rf "$work"
finish
