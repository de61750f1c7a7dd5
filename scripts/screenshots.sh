#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Regenerates the dialog screenshots in docs/ under a virtual X display: the
# control panel's dialogs, then the service bench at work on four emulated
# receivers and the service record its run wrote.
# Usage: scripts/screenshots.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/packages.sh"
"$root/scripts/deps.sh" "${BUILD_PACKAGES[@]}" "${RUN_PACKAGES[@]}" xvfb xauth

cmake --preset default -S "$root" >/dev/null
cmake --build "$root/build/default" --target morvane morvane-screenshots morvane-cli morvane-receiver
build=$root/build/default

# The bench's receivers, in a folder of their own that goes with the script.
work=$(mktemp -d "${TMPDIR:-/tmp}/morvane-shots.XXXXXX")
pids=()
cleanup() {
  [[ ${#pids[@]} -eq 0 ]] || kill "${pids[@]}" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
receiver() {
  local link=$1
  shift
  "$build/emulator/morvane-receiver" --variant 0 --link "$work/$link" "$@" >>"$work/receivers.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [[ -e "$work/$link" ]] && return; sleep 0.1; done
  echo "screenshots.sh: the emulated receiver at $work/$link did not start (see $work/receivers.log)" >&2
  exit 1
}
# The image: the software of a receiver of the same variant, read at once.
receiver source --fast
"$build/cli/morvane-cli" read "$work/image.bin" -p "$work/source" --no-record >/dev/null
# COM1 is written at line speed (DO NOT REMOVE), COM2 is done (OK), COM3
# refuses a block of the upgrade (FAILED), COM4 is switched off (WAITING).
receiver com1
receiver com2 --fast --reboot-time 1000
receiver com3 --fast --bad-reply --fault-reply 20
receiver com4 --off
mkdir -p "$work/backups" "$work/config"
export MORVANE_COM1=$work/com1 MORVANE_COM2=$work/com2 MORVANE_COM3=$work/com3 MORVANE_COM4=$work/com4
export XDG_CONFIG_HOME=$work/config MORVANE_RECORD=$work/record.jsonl

mkdir -p "$root/docs"
# The real X platform, not offscreen, so the pictures show what a desktop shows.
env -u QT_QPA_PLATFORMTHEME QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1024x768x24" \
  "$build/app/morvane-screenshots" "$root/docs" "$work/image.bin" "$work/backups" "$work/record.jsonl"
