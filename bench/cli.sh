#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times morvane-cli against morvane-receiver at the real line speed (115200
# baud, 11520 bytes a second) and prints, for each run, the wall time, the
# line time (bytes on the wire / 11520), their ratio and the CLI's CPU time.
# Runs: read upgrade read4 upgrade4 read16 (default: all; about 95 s each).
#   read, upgrade     one receiver, 256 blocks
#   read4, upgrade4   four receivers at once; also the total throughput
#                     against the single run of the same operation, when it ran
#   read16            sixteen receivers at once
# For a read it also prints how long the line waited on the CLI: the time from
# each block's last byte leaving the receiver to the CLI's acknowledgement
# reaching it, summed over the blocks (the mean over the receivers).
# MORVANE_BENCH_RECEIVER_RT=1 runs the receivers at a real-time priority
# (chrt, as root): the emulator makes up a late wake-up within a block, but
# on a heavily loaded machine a descheduled emulator can still start a block
# late, and the read then measures the machine.
set -euo pipefail
# Benchmark runs are no service: they add nothing to the service record.
export MORVANE_RECORD=
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${MORVANE_BENCH_BUILD:-$root/build/bench}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVANE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target morvane-cli morvane-receiver -j2 >/dev/null
cli="$build/cli/morvane-cli"
receiver="$build/emulator/morvane-receiver"
priority=()
[[ "${MORVANE_BENCH_RECEIVER_RT:-}" == 1 ]] && priority=(chrt -f 10)

source "$root/scripts/lib/work_dir.sh"

# Both directions of one 256-block read or upgrade, frames included:
# 3 commands or replies + 256 blocks of 4096 bytes + 256 frames of 12 bytes.
wire_bytes=$((3 * 12 + 256 * (4096 + 12)))

# Each receiver event with the time it was seen.
stamp() { while IFS= read -r line; do printf '%s %s\n' "$EPOCHREALTIME" "$line"; done; }

start_receivers() {  # count
  pids=()
  ports=()
  rm -f "$work"/receiver*.log
  for i in $(seq "$1"); do
    "${priority[@]}" "$receiver" --variant 0 --link "$work/com$i" > >(stamp >"$work/receiver$i.log") &
    pids+=($!)
    ports+=(-p "$work/com$i")
  done
  for i in $(seq "$1"); do
    for _ in $(seq 100); do [[ -e "$work/com$i" ]] && break; sleep 0.05; done
  done
}

stop_receivers() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait "${pids[@]}" 2>/dev/null || true
  pids=()
  sleep 0.2  # the time stamps of the last events reach their logs
}

declare -A single_wall
run() {  # name operation count
  local name=$1 operation=$2 count=$3
  rm -f "$work"/*.bin
  # The image an upgrade sends: the software of an unpaced receiver, read first.
  if [[ $operation == upgrade ]]; then
    "$receiver" --fast --variant 0 --link "$work/fast" >/dev/null &
    local fast=$!
    for _ in $(seq 100); do [[ -e "$work/fast" ]] && break; sleep 0.05; done
    "$cli" --quiet read "$work/image.rom" -p "$work/fast" --force
    kill "$fast"; wait "$fast" 2>/dev/null || true
  fi
  start_receivers "$count"
  local args=(--quiet read "$work/{port}.bin" "${ports[@]}")
  [[ $operation == upgrade ]] && args=(--quiet upgrade "$work/image.rom" "${ports[@]}")
  local times
  times=$( { /usr/bin/time -f "%e %U %S" "$cli" "${args[@]}" 2>&1 >/dev/null; } | tail -1)
  stop_receivers
  local waited=""
  if [[ $operation == read ]]; then
    waited=$(cat "$work"/receiver*.log | awk -v n="$count" '
      / block-sent / { sent = $1 }
      / frame VARIANT / && sent { total += $1 - sent; sent = 0 }
      END { printf "%.3f", total / n }')
  fi
  read -r wall user sys <<<"$times"
  awk -v name="$name" -v wall="$wall" -v user="$user" -v sys="$sys" -v bytes="$wire_bytes" -v n="$count" \
      -v single="${single_wall[$operation]:-}" -v waited="$waited" 'BEGIN {
    line = bytes / 11520
    printf "%-9s receivers %d  wall %.2f s  line %.2f s  line/wall %.4f  cpu %.2f s = %.3f %% of a core per receiver",
           name, n, wall, line, line / wall, user + sys, (user + sys) / wall * 100 / n
    if (n > 1 && single != "") printf "  throughput %.2f x one receiver", n * single / wall
    if (waited != "") printf "  line waited on the CLI %.3f s (%.3f %% of wall)", waited, waited / wall * 100
    printf "\n"
  }'
  [[ $count == 1 ]] && single_wall[$operation]=$wall
  return 0
}

runs=("$@")
((${#runs[@]})) || runs=(read upgrade read4 upgrade4 read16)
for r in "${runs[@]}"; do
  case $r in
    read) run read read 1 ;;
    upgrade) run upgrade upgrade 1 ;;
    read4) run read4 read 4 ;;
    upgrade4) run upgrade4 upgrade 4 ;;
    read16) run read16 read 16 ;;
    *) echo "unknown run: $r" >&2; exit 2 ;;
  esac
done
