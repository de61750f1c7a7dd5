#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The built program started where there is no display: no DISPLAY at all, and
# a DISPLAY no X server answers. One line in the program's words on standard
# error and exit 1, never the toolkit's advice to reinstall and an abort.
# Usage: no-display.sh MORVANE
set -uo pipefail
program="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
said="morvane: no display to show its windows on: set DISPLAY, or run it on the desktop"

# A display number nobody serves: the first free one from 4000 up.
free=4000
while [[ -e "/tmp/.X11-unix/X$free" || -e "/tmp/.X$free-lock" ]]; do free=$((free + 1)); done

check() {
  local label="$1"
  shift
  (cd "$work" && env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" "$program" >"$work/out" 2>"$work/err")
  local code=$?
  [[ "$code" == 1 ]] || { echo "FAIL: $label: exit $code"; failures=$((failures + 1)); }
  [[ "$(cat "$work/err")" == "$said" ]] || {
    echo "FAIL: $label: standard error:"
    cat "$work/err"
    failures=$((failures + 1))
  }
  [[ ! -s "$work/out" ]] || { echo "FAIL: $label: standard output: $(cat "$work/out")"; failures=$((failures + 1)); }
  # Nothing written where it was started: no Tovel.cfg.
  [[ -z "$(ls -A "$work" | grep -v -x -e out -e err)" ]] || {
    echo "FAIL: $label: left $(ls -A "$work")"
    failures=$((failures + 1))
  }
}

check "no DISPLAY" -u DISPLAY
check "DISPLAY :$free with no X server" DISPLAY=":$free"

if ((failures > 0)); then
  echo "$failures failed"
  exit 1
fi
echo "2 passed"
