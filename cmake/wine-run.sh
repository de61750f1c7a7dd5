#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a cross-built Windows program under 64-bit Wine.
# Usage: wine-run.sh PREFIX PROGRAM [ARGS...]
# PREFIX is the Wine prefix to use; it is made on first use, quietly, without
# the offers to install Mono and Gecko, which the programs here never need.
# In it COM1 to COM5 are the Unix paths PREFIX/ports/com1 to com5: link one to
# a device (the receiver emulator's --link) and a program opening COMn gets it.
set -eu
export WINEPREFIX="$1"
shift
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
wine64="${MORVANE_WINE64:-/usr/lib/wine/wine64}"

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  # Test discovery may start several programs at once: one of them makes the prefix.
  flock "$WINEPREFIX/.made-by-lock" sh -c '
    [ -f "$WINEPREFIX/system.reg" ] && exit 0
    "$1" wineboot --init >/dev/null 2>&1
    # wineboot returns before the registry is on disk.
    "$(dirname "$1")/wineserver" --wait 2>/dev/null || true' sh "$wine64"
fi

# Wine links dosdevices/comN to the host serial ports it finds each time it
# starts; ports named in the registry take precedence. The mark file lets a
# prefix made with fewer of them get them all.
if [ ! -f "$WINEPREFIX/.com-ports-5" ]; then
  flock "$WINEPREFIX/.made-by-lock" sh -c '
    [ -f "$WINEPREFIX/.com-ports-5" ] && exit 0
    mkdir -p "$WINEPREFIX/ports"
    for n in 1 2 3 4 5; do
      "$1" reg add "HKLM\\Software\\Wine\\Ports" /v "COM$n" /d "$WINEPREFIX/ports/com$n" /f >/dev/null 2>&1
    done
    "$(dirname "$1")/wineserver" --wait 2>/dev/null
    touch "$WINEPREFIX/.com-ports-5"' sh "$wine64"
fi

# The dialogs' font "宋体" is a Song face Wine does not have: without a
# replacement the full-width "！" and "：" come out as empty boxes. Debian's
# AR PL UMing (fonts-arphic-uming) stands in. Registry files of version 5
# are UTF-16; the mark file lets a prefix made before this get it too.
if [ ! -f "$WINEPREFIX/.song-font" ]; then
  flock "$WINEPREFIX/.made-by-lock" sh -c '
    [ -f "$WINEPREFIX/.song-font" ] && exit 0
    reg="$WINEPREFIX/song-font.reg"
    { printf "\377\376"
      printf "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n\"宋体\"=\"AR PL UMing CN\"\r\n" |
        iconv -f UTF-8 -t UTF-16LE
    } >"$reg"
    "$1" regedit /S "$reg" >/dev/null 2>&1 &&
      "$(dirname "$1")/wineserver" --wait 2>/dev/null
    touch "$WINEPREFIX/.song-font"' sh "$wine64"
fi

# Wine's helper processes (services, device drivers) outlive the program for a
# few seconds and inherit its output: a caller waiting for the end of a pipe
# (ctest) would wait for them too. The output goes through a file instead.
output=$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX")
trap 'rm -f "$output"' EXIT
wineserver="$(dirname "$wine64")/wineserver"
status=0
"$wine64" "$@" </dev/null >"$output" 2>&1 || status=$?

# MORVANE_WINE_ALONE=1: the program is the only one of its prefix, on a
# display of its own (on_desktop.sh), so the prefix's server and its desktop
# process belong to this run and end with it: a server still going when the
# display goes would meet the next test's program on a display that is no
# longer there. A test program that failed before printing a word never ran
# (each prints before it tests anything): Wine itself did not start. That is
# said, and the program is run once more on a server of its own.
if [ "${MORVANE_WINE_ALONE:-}" = 1 ]; then
  "$wineserver" -k 2>/dev/null || true
  "$wineserver" --wait 2>/dev/null || true
  if [ "$status" -ne 0 ] && [ ! -s "$output" ]; then
    echo "wine-run.sh: Wine ended with $status before $1 printed anything; started again on a new Wine server" >&2
    status=0
    "$wine64" "$@" </dev/null >"$output" 2>&1 || status=$?
    "$wineserver" -k 2>/dev/null || true
    "$wineserver" --wait 2>/dev/null || true
  fi
fi
cat "$output"
exit "$status"
