# SPDX-License-Identifier: GPL-3.0-or-later
# The USB adapter pulled out while the read dialog takes blocks: the dialog
# ends with "no answer！", leaves no file and no temporary file (the test
# program in the guest checks those), within the 3 s bound of a silent
# receiver (checked here, from the unplug).
source "$(dirname "$0")/lib.sh"

work=$RUN/gui_unplug
rm -rf "$work"
mkdir -p "$work"

: >"$RUN/usb.log"
guest "cd $work && MORVANE_COM1=/dev/ttyUSB0 QT_QPA_PLATFORM=offscreen QT_QPA_PLATFORMTHEME= exec $READ_DIALOG_TEST" \
  >"$work/test.out" 2>&1 &
job=$!
wait_for_event usb "block-sent 201" 60 || fail "the read did not reach block 201"
"$RIG" unplug "$RUN"
start=$(now_ms)
rc=0
wait "$job" || rc=$?
elapsed=$(($(now_ms) - start))
cat "$work/test.out"
echo "read dialog: ended $elapsed ms after the unplug"
((rc == 0)) || fail "the read dialog's test failed (exit code $rc)"
# The rig polls the guest every 100 ms each way.
((elapsed < 3500)) || fail "ended $elapsed ms after the unplug"
[[ -z $(ls -A "$work" | grep -vx test.out) ]] || { ls -la "$work"; fail "files left in the working folder"; }

replug
guest "$CLI connect -p COM3" >/dev/null || fail "connect after plugging the adapter in again"
rm -rf "$work"
finish
