#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# morvane-cli.exe end to end under Wine, against the receivers with-receivers.sh
# puts on the prefix's COM ports: COM1 serves ports/receiver1.rom, COM3 is silent.
# COM2 is a receiver of another variant.
# Usage: with-receivers.sh RECEIVER PREFIX program-under-wine.sh WINE_RUN PREFIX MORVANE_CLI_EXE
set -euo pipefail
# Wine hands the program its arguments from UTF-8.
export LC_ALL=C.UTF-8
wine_run=$1
prefix=$2
cli=$3
ports=$prefix/ports
copy=$ports/cli-read.rom
# Outside any ANSI code page: only a UTF-16 command line carries this name.
wide_name='读出-Ωü.rom'
wide_copy=$ports/$wide_name
output=$ports/cli-output
rm -f "$copy" "$wide_copy"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
# Runs the program; its exit code goes to $status, its output to $output and the log.
run() {
  status=0
  "$wine_run" "$prefix" "$cli" "$@" >"$output" || status=$?
  cat "$output"
}

# The service record goes to %LOCALAPPDATA%\Morvane in the prefix: count its lines before and after.
record_lines() {
  local record
  record=$(find "$prefix/drive_c/users" -path '*/Morvane/service-record.jsonl' 2>/dev/null | head -1)
  if [[ -n "$record" ]]; then wc -l <"$record"; else echo 0; fi
}
lines_before=$(record_lines)

run connect -p COM1
[[ $status == 0 ]] || fail "connect -p COM1 exited $status, not 0"
# The same port by its device path.
run connect -p '\\.\COM1'
[[ $status == 0 ]] || fail "connect -p \\\\.\\COM1 exited $status, not 0"

run read "${MORVANE_TEST_PORTS}\\cli-read.rom" -p COM1 --quiet
[[ $status == 0 ]] || fail "read -p COM1 exited $status, not 0"
cmp "$ports/receiver1.rom" "$copy" || fail "the file read from COM1 differs from the receiver's ROM file"

run read "${MORVANE_TEST_PORTS}\\$wide_name" -p COM1 --quiet
[[ $status == 0 ]] || fail "read into $wide_name exited $status, not 0"
cmp "$ports/receiver1.rom" "$wide_copy" || fail "the file read into $wide_name differs from the receiver's ROM file"

# A multi-line message (a variant-1 file for a variant-2 receiver) keeps
# its own CRLF line ends: one CR each, none added.
run upgrade "${MORVANE_TEST_PORTS}\\cli-read.rom" -p COM2
[[ $status != 0 ]] || fail "upgrade of a variant-1 file onto COM2 (variant 2) exited 0"
grep -q $'software version incorrect！\r$' "$output" || fail "no 'software version incorrect！' line ending in CRLF"
if grep -q $'\r\r' "$output"; then fail "a line ends in CR CR LF"; fi

# "-" reads standard input, which the Wine wrapper gives from /dev/null: a
# character device like NUL, which is no terminal, so an empty image (3).
run info -
[[ $status == 3 ]] || fail "info - from NUL exited $status, not 3"
grep -q 'standard input: file size error！ (0 bytes;' "$output" || fail "info - from NUL is not an empty image"

# 1: the receiver failed (here: it never answers).
run connect -p COM3
[[ $status == 1 ]] || fail "connect -p COM3 (silent) exited $status, not 1"

# connect, connect, read (started, ended) twice, upgrade (started, ended), connect: 9 lines.
lines_after=$(record_lines)
[[ $((lines_after - lines_before)) == 9 ]] ||
  fail "the service record in %LOCALAPPDATA%\\Morvane grew by $((lines_after - lines_before)) lines, not 9"
record=$(find "$prefix/drive_c/users" -path '*/Morvane/service-record.jsonl' | head -1)
[[ "$record" == */AppData/Local/Morvane/service-record.jsonl ]] || fail "the service record is $record"
tail -n 9 "$record" | grep -q '"operation":"read","event":"ended","port":"COM1"' ||
  fail "no read of COM1 in the service record"
"$wine_run" "$prefix" "$cli" history --check >"$output" || fail "history --check of the service record failed"
cat "$output"

# Without opening a port Windows cannot tell whether another program holds
# it: ports says it is present, not free; --probe opens it and knows.
run ports
grep -q '^COM1[[:space:]].*present; whether another program holds it' "$output" || fail "ports does not call COM1 present"
if grep -q 'free' "$output"; then fail "ports calls a port free without opening it"; fi
run ports --json
grep -q '"device":"COM1".*"access":"present"' "$output" || fail "ports --json does not call COM1 present"

# Any COMn the system has: COM12 is made another name of COM1's device.
ln -sfn "$ports/com1" "$prefix/dosdevices/com12"
run connect -p COM12
[[ $status == 0 ]] || fail "connect -p COM12 (COM1's device) exited $status, not 0"
rm -f "$prefix/dosdevices/com12"
# One device named twice is one port, whatever the spelling.
for second in '\\.\COM1' 'com1' '\\.\com1'; do
  run connect -p COM1 -p "$second"
  [[ $status == 4 ]] || fail "connect -p COM1 -p $second exited $status, not 4"
  grep -qF "the port $second is given twice" "$output" || fail "-p COM1 -p $second is not one port given twice"
done

rm -f "$copy" "$wide_copy" "$output"
exit $((failures > 0))
