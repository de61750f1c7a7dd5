#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds and starts the program.
# Usage: scripts/run.sh [--emulator] [PROGRAM OPTIONS]
#   --emulator  also starts an emulated receiver and points COM1 at it, so every
#               operation can be tried without a receiver on a serial cable; its
#               events go to a log file the script names, not to this terminal.
#   The rest goes to the program: --bench opens the service bench, --record
#   the service record.
# The program starts in build/default/run/, where it keeps its Tovel.cfg: the
# source tree stays clean.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/packages.sh"
"$root/scripts/deps.sh" "${BUILD_PACKAGES[@]}" "${RUN_PACKAGES[@]}"

cmake --preset default -S "$root" >/dev/null
cmake --build "$root/build/default" --target morvane morvane-receiver

emulator_pid=
cleanup() { [[ -n "$emulator_pid" ]] && kill "$emulator_pid" 2>/dev/null || true; }
trap cleanup EXIT

work="$root/build/default/run"
mkdir -p "$work"

if [[ "${1:-}" == "--emulator" ]]; then
  shift
  link=${TMPDIR:-/tmp}/morvane-com1-$(id -un)
  log="$work/receiver.log"
  "$root/build/default/emulator/morvane-receiver" --variant 0 --link "$link" >"$log" 2>&1 &
  emulator_pid=$!
  for _ in $(seq 50); do [[ -e "$link" ]] && break; sleep 0.1; done
  export MORVANE_COM1=$link
  echo "Emulated receiver on COM1 ($link); its events in $log"
fi

# The settings file lives in the working directory the program starts in.
cd "$work"
"$root/build/default/app/morvane" "$@"
