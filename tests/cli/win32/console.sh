#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# morvane-cli.exe in a console: Wine started from a pseudo-terminal (script)
# gives the program a real console. The program must leave the console's
# code page as it found it, and its text must arrive whole ("Bäcker",
# "！"); redirected to a file its output is UTF-8 with no escape codes.
# Usage: with-receivers.sh RECEIVER PREFIX console.sh WINE_RUN PREFIX MORVANE_CLI_EXE
set -euo pipefail
export LC_ALL=C.UTF-8
prefix=$2
cli=$3
ports=$prefix/ports
work=$ports/console
rm -rf "$work"
mkdir -p "$work/Bäcker"
windows_work="${MORVANE_TEST_PORTS}\\console"
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine64="${MORVANE_WINE64:-/usr/lib/wine/wine64}"
windows_cli="Z:${cli//\//\\}"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
# Runs a cmd line in a console on a pseudo-terminal; what the terminal got goes to $screen.
in_console() {
  screen=$work/screen
  printf '%s' "$1" >"$work/line.txt"
  timeout 120 script -qec "$wine64 cmd /c \"$(cat "$work/line.txt")\"" "$screen" </dev/null >/dev/null 2>&1 || true
}

# The code page before and after a run: the same. A read into a folder named
# outside ASCII: its name reaches the console whole, its progress is drawn.
in_console "chcp & $windows_cli read $windows_work\\Bäcker\\backup.bin -p COM1 & chcp & $windows_cli read $windows_work\\Bäcker -p COM9"
cat -v "$screen"
pages=$(grep -ao 'Active code page: [0-9]*' "$screen" | sort -u | wc -l)
[[ $pages == 1 ]] || fail "the console's code page changed: $(grep -ao 'Active code page: [0-9]*' "$screen" | tr '\n' ' ')"
cmp "$ports/receiver1.rom" "$work/Bäcker/backup.bin" || fail "the read in the console wrote no backup.bin"
grep -aqF 'Bäcker' "$screen" || fail "'Bäcker' did not reach the console whole"
if grep -aqF '←[' "$screen"; then fail "the console shows escape codes as text"; fi

# Standard error redirected to a file, from the same console: UTF-8, plain
# lines, no escape codes.
in_console "$windows_cli read $windows_work\\Bäcker\\again.bin -p COM1 2> $windows_work\\errors.txt"
cat -v "$work/errors.txt" || true
grep -q $'\e' "$work/errors.txt" && fail "the redirected standard error holds escape codes"
grep -qF 'Bäcker' "$work/errors.txt" || fail "the redirected standard error does not name 'Bäcker' in UTF-8"

rm -rf "$work"
exit $((failures > 0))
