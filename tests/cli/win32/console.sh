#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# morvane-cli.exe in a console: Wine started from a pseudo-terminal (script)
# gives the program a real console. The program must leave the console as it
# found it (code pages, standard error's mode), its text must arrive whole
# ("Bäcker"), and its progress must redraw with escape sequences the console
# takes as such, not draw their characters; redirected to a file its standard
# error is UTF-8 with no escape codes.
# Usage: with-receivers.sh RECEIVER PREFIX console.sh WINE_RUN PREFIX MORVANE_CLI_EXE CONSOLE_STATE_EXE
set -euo pipefail
export LC_ALL=C.UTF-8
prefix=$2
cli=$3
state=$4
ports=$prefix/ports
work=$ports/console
rm -rf "$work"
mkdir -p "$work/Bäcker"
windows_work="${MORVANE_TEST_PORTS}\\console"
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine64="${MORVANE_WINE64:-/usr/lib/wine/wine64}"
windows_cli="Z:${cli//\//\\}"
windows_state="Z:${state//\//\\}"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
# Runs a cmd line in a console on a pseudo-terminal; what the terminal got goes to $screen.
in_console() {
  screen=$work/screen
  timeout 120 script -qec "$wine64 cmd /c \"$1\"" "$screen" </dev/null >/dev/null 2>&1 || true
  cat -v "$screen"
}

# The console before and after a run: the same.
in_console "$windows_state $windows_work\\state.txt & $windows_cli ports & $windows_state $windows_work\\state.txt"
cat "$work/state.txt" || true
[[ $(sort -u "$work/state.txt" | grep -c 'code page') == 1 && $(grep -c . "$work/state.txt") == 2 ]] ||
  fail "the console was not left as it was found: $(tr '\n' ';' <"$work/state.txt")"

# A read into a folder named outside ASCII: its name reaches the console
# whole, and the bars redraw with whole escape sequences.
in_console "$windows_cli read $windows_work\\Bäcker\\backup.bin -p COM1"
cmp "$ports/receiver1.rom" "$work/Bäcker/backup.bin" || fail "the read in the console wrote no backup.bin"
grep -aqF 'Bäcker' "$screen" || fail "'Bäcker' did not reach the console whole"
grep -aqF $'\e[A\e[2K' "$screen" ||
  fail "the bars' redraw did not reach the terminal as escape sequences (the console drew their characters)"

# Standard error redirected to a file, from the same console: UTF-8, plain
# lines, no escape codes.
in_console "$windows_cli read $windows_work\\Bäcker\\again.bin -p COM1 2> $windows_work\\errors.txt"
cat -v "$work/errors.txt" || true
if grep -q $'\e' "$work/errors.txt"; then fail "the redirected standard error holds escape codes"; fi
grep -qF 'Bäcker' "$work/errors.txt" || fail "the redirected standard error does not name 'Bäcker' in UTF-8"

rm -rf "$work"
exit $((failures > 0))
