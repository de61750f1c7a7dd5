#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command (a Windows test under Wine) with emulated receivers on the Wine
# prefix's COM ports, started fresh for the run and stopped after it:
#   COM1  variant 1 (2 MiB), serving ports/receiver1.rom: a signature and random blocks
#   COM2  variant 2, sending no faster than the line (115200 baud)
#   COM3  silent: answers nothing
#   COM4  puts a stray byte ahead of every reply
#   COM5  a line whose output stays stopped: a write on it never ends
# COM9 is left without a device. The command finds the ROM file and each
# receiver's event lines (ports/receiverN.events) in the Windows folder named by
# MORVANE_TEST_PORTS.
# Usage: with-receivers.sh RECEIVER PREFIX COMMAND...
set -euo pipefail
receiver=$1
prefix=$2
shift 2

# Listing the tests needs no receiver.
for arg in "$@"; do
  [[ "$arg" == --gtest_list_tests ]] && exec "$@"
done

if [[ ! -x "$receiver" ]]; then
  echo "with-receivers.sh: no receiver emulator at $receiver;" \
    "build the Linux one first: cmake --build build/default --target morvane-receiver" >&2
  exit 1
fi

ports=$prefix/ports
mkdir -p "$ports"
rm -f "$ports"/receiver*.events

pids=()
stop_receivers() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap stop_receivers EXIT

# Every receiver is --fast unless its options start with --paced.
start_receiver() {
  local n=$1 pace=(--fast)
  shift
  if [[ "${1-}" == --paced ]]; then
    pace=()
    shift
  fi
  "$receiver" "${pace[@]}" --link "$ports/com$n" "$@" >"$ports/receiver$n.events" 2>&1 &
  pids+=($!)
}

{ printf 'QD_RomFtaAMD2'; head -c $((512 * 4096)) /dev/urandom; } >"$ports/receiver1.rom"
start_receiver 1 --variant 1 --rom "$ports/receiver1.rom"
start_receiver 2 --paced --variant 2
start_receiver 3 --silent
start_receiver 4 --stray-byte
start_receiver 5 --stopped-line

# Each receiver says "link PATH" once its device is in place.
for n in 1 2 3 4 5; do
  for _ in $(seq 100); do
    grep -q '^link ' "$ports/receiver$n.events" 2>/dev/null && break
    sleep 0.05
  done
  if ! grep -q '^link ' "$ports/receiver$n.events"; then
    echo "with-receivers.sh: receiver on COM$n did not start:" >&2
    cat "$ports/receiver$n.events" >&2
    exit 1
  fi
done

export MORVANE_TEST_PORTS="Z:${ports//\//\\}"
status=0
"$@" || status=$?
exit "$status"
