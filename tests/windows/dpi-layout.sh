#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The dialogs at 96, 144 and 192 DPI under Wine (its LogPixels setting), in a
# prefix of its own: at each, the dialog layer's layout tests pass (every
# control where its dialog units put it, the Song font's base units those of
# the dialog manager, every text fits its control), and the program's
# control panel, which carries the program's manifest, grows with the DPI.
# Needs an X display with a window manager (on_desktop.sh).
# Usage: dpi-layout.sh WINE_RUN TEST_UI_WIN32 MORVANE_EXE WORK_DIR
set -euo pipefail
wine_run=$1 test_ui=$2 program=$3 work=$4

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
source "$(dirname "$0")/../../scripts/lib/poll.sh"

rm -rf "$work"
mkdir -p "$work/home" "$work/start"
export HOME=$work/home
prefix=$work/prefix
wineserver="$(dirname "${MORVANE_WINE64:-/usr/lib/wine/wine64}")/wineserver"
running=
cleanup() {
  [[ -n "$running" ]] && kill "$running" 2>/dev/null
  WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null || true
}
trap cleanup EXIT
wine() { "$wine_run" "$prefix" "$@"; }

layout_tests='Win32Dialog.TemplateBecomesARealDialogInDialogUnitsWithTheSongFont'
layout_tests+=':Win32Dialog.MeasuredBaseUnitsMatchTheDialogManagers:Win32Dialog.TextsFitTheirControls'
panel='^Morvane 1\.0$'
declare -A width height
for dpi in 96 144 192; do
  echo "$dpi DPI"
  # Read when Wine starts: the server goes down between two settings.
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
  wine reg add 'HKCC\Software\Fonts' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
  WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null || true
  WINEPREFIX=$prefix "$wineserver" --wait 2>/dev/null || true
  wine "$test_ui" --gtest_filter="$layout_tests" >"$work/layout-$dpi.log" 2>&1 ||
    { cat "$work/layout-$dpi.log" >&2; fail "the layout tests fail at $dpi DPI"; }
  grep -q "PASSED.* 3 tests" "$work/layout-$dpi.log" || { cat "$work/layout-$dpi.log" >&2; fail "not all 3 layout tests ran at $dpi DPI"; }

  (cd "$work/start" && exec "$wine_run" "$prefix" "$program") >"$work/program-$dpi.log" 2>&1 &
  running=$!
  poll 60 xdotool search --onlyvisible --name "$panel" || fail "no control panel at $dpi DPI"
  window=$(xdotool search --onlyvisible --name "$panel" | tail -n 1)
  geometry=$(xdotool getwindowgeometry --shell "$window")
  width[$dpi]=$(sed -n 's/^WIDTH=//p' <<<"$geometry")
  height[$dpi]=$(sed -n 's/^HEIGHT=//p' <<<"$geometry")
  echo "  control panel ${width[$dpi]} x ${height[$dpi]} pixels"
  closed() {
    local w
    w=$(xdotool search --onlyvisible --name "$panel" 2>/dev/null | tail -n 1)
    [[ -z "$w" ]] && return 0
    xdotool windowactivate --sync "$w" key Escape 2>/dev/null
    sleep 0.5
    [[ -z "$(xdotool search --onlyvisible --name "$panel" 2>/dev/null)" ]]
  }
  poll 30 closed || fail "the control panel did not close at $dpi DPI"
  wait "$running" || true
  running=
done

# The panel's client area is its dialog units times the font's base units,
# which follow the DPI; the frame adds a few pixels. 144 DPI is 1.5 times
# 96, 192 twice: allow a tenth either way for the frame and the rounding.
for dpi in 144 192; do
  for side in width height; do
    declare -n sides=$side
    ratio=$(awk -v a="${sides[$dpi]}" -v b="${sides[96]}" 'BEGIN { printf "%.2f", a / b }')
    awk -v r="$ratio" -v want="$dpi" 'BEGIN { w = want / 96; exit !(r >= w * 0.9 && r <= w * 1.1) }' ||
      fail "at $dpi DPI the panel's $side is $ratio times that at 96 DPI, not about $(awk -v d="$dpi" 'BEGIN { print d / 96 }')"
    unset -n sides
  done
done
echo "PASS"
