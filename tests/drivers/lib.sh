# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the driver rig's tests: RIG, RUN, CLI, PORT_TEST and
# CATALOGUE_TEST come from ctest (tests/drivers/CMakeLists.txt).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/poll.sh"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
finish() {
  ((failures == 0)) || { echo "$failures check(s) failed" >&2; exit 1; }
  echo "all checks passed"
}

# Runs a shell command in the guest; prints its output, returns its exit code.
guest() { "$RIG" run "$RUN" "$@"; }

# Waits (up to $3 s) until receiver log $1 (s1 or usb) has a line $2.
wait_for_event() { poll "${3:-30}" grep -qx -- "$2" "$RUN/$1.log"; }

# Waits (up to $2 s) until file $1 exists.
wait_for_file() { poll "$2" test -e "$1"; }

# The blocks of a ROM image file: all but its 13-byte signature.
blocks_of() { tail -c +14 "$1"; }

# Puts the USB adapter back and waits until udev has named it again.
replug() {
  "$RIG" plug "$RUN" >/dev/null
  guest 'for i in $(seq 100); do [ -e /dev/ttyUSB0 ] && break; sleep 0.1; done; udevadm settle' >/dev/null
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }
