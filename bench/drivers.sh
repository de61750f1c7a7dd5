#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# morvane-cli through the kernel's serial drivers in the driver rig's guest
# (scripts/drivers/rig.sh), against receivers paced at the real line speed
# (115200 baud, 11520 bytes a second). For each run it prints the wall time,
# the line time (bytes on the wire / 11520), the fraction of the line time the
# run took, the CLI's CPU time in the guest (emulated: inflated by TCG) and
# the receiver's CPU time on this machine.
# Runs: s1-read s1-upgrade usb-read usb-upgrade both-read (default: all)
#   s1-*      /dev/ttyS1 (8250), 256 blocks: about 95 s each
#   usb-*     /dev/ttyUSB0 (ftdi_sio), 512 blocks: about 185 s each
#   both-read both at once, one CLI with two ports
# Uses the build/default tree, as the rig's tests do.
set -euo pipefail
# Benchmark runs are no service: they add nothing to the service record.
export MORVANE_RECORD=
root="$(cd "$(dirname "$0")/.." && pwd)"
rig="$root/scripts/drivers/rig.sh"
cli="$root/build/default/cli/morvane-cli"
run="$root/build/drivers/bench-run"
source "$root/scripts/packages.sh"
"$root/scripts/deps.sh" "${DRIVER_PACKAGES[@]}"
cmake --preset default >/dev/null
cmake --build --preset default --target morvane-cli morvane-receiver >/dev/null

"$rig" up "$run" --paced
trap '"$rig" down "$run"' EXIT
work="$run/bench"
mkdir -p "$work"
tick=$(getconf CLK_TCK)

# CPU seconds a process of this machine has used.
cpu_of() { awk -v t="$tick" '{ printf "%.2f", ($14 + $15) / t }' "/proc/$1/stat"; }

# Both directions of one read or upgrade of N blocks, frames included.
wire_bytes() { echo $((3 * 12 + $1 * (4096 + 12))); }

bench() {  # name: receivers, guest arguments, blocks
  local name=$1 receivers=$2 args=$3 blocks=$4
  local before=() after=() r i
  for r in $receivers; do before+=("$(cpu_of "$(cat "$run/$r.pid")")"); done
  local times
  times=$("$rig" run "$run" "cd $work && rm -f *.read; /usr/bin/time -f '%e %U %S' $cli --quiet $args 2>&1 | tail -1")
  i=0
  local receiver_cpu=""
  for r in $receivers; do
    receiver_cpu+=" $r $(awk -v a="${before[$i]}" -v b="$(cpu_of "$(cat "$run/$r.pid")")" 'BEGIN { printf "%.2f s", b - a }')"
    i=$((i + 1))
  done
  read -r wall user sys <<<"$times"
  local line
  line=$(awk -v b="$(wire_bytes "$blocks")" 'BEGIN { printf "%.1f", b / 11520 }')
  printf '%-11s wall %6.1f s  line %6.1f s  line/wall %.3f  cli cpu %.2f s (guest)  receiver cpu%s\n' \
    "$name" "$wall" "$line" "$(awk -v l="$line" -v w="$wall" 'BEGIN { print l / w }')" \
    "$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')" "$receiver_cpu"
}

runs=("$@")
((${#runs[@]})) || runs=(s1-read s1-upgrade usb-read usb-upgrade both-read)
for r in "${runs[@]}"; do
  case $r in
    s1-read) bench "$r" s1 "read s1.read -p /dev/ttyS1" 256 ;;
    s1-upgrade) bench "$r" s1 "upgrade $run/s1-rom.bin -p /dev/ttyS1" 256 ;;
    usb-read) bench "$r" usb "read usb.read -p /dev/ttyUSB0" 512 ;;
    usb-upgrade) bench "$r" usb "upgrade $run/usb-rom.bin -p /dev/ttyUSB0" 512 ;;
    # The slower of the two sets the wall time: the 512-block adapter.
    both-read) bench "$r" "s1 usb" "read {port}.read -p /dev/ttyS1 -p /dev/ttyUSB0" 512 ;;
    *) echo "unknown run $r" >&2; exit 4 ;;
  esac
done
