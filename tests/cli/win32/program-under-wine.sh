#!/usr/bin/env bash
# morvane-cli.exe end to end under Wine, against the receivers with-receivers.sh
# puts on the prefix's COM ports: COM1 serves ports/receiver1.rom, COM3 is silent.
# Usage: with-receivers.sh RECEIVER PREFIX program-under-wine.sh WINE_RUN PREFIX MORVANE_CLI_EXE
set -euo pipefail
wine_run=$1
prefix=$2
cli=$3
ports=$prefix/ports
copy=$ports/cli-read.rom
rm -f "$copy"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
# Runs the program; its exit code goes to $status, its output to the log.
run() {
  status=0
  "$wine_run" "$prefix" "$cli" "$@" || status=$?
}

run connect -p COM1
[[ $status == 0 ]] || fail "connect -p COM1 exited $status, not 0"
# The same port by its device path.
run connect -p '\\.\COM1'
[[ $status == 0 ]] || fail "connect -p \\\\.\\COM1 exited $status, not 0"

run read "${MORVANE_TEST_PORTS}\\cli-read.rom" -p COM1 --quiet
[[ $status == 0 ]] || fail "read -p COM1 exited $status, not 0"
cmp "$ports/receiver1.rom" "$copy" || fail "the file read from COM1 differs from the receiver's ROM file"

# 1: the receiver failed (here: it never answers).
run connect -p COM3
[[ $status == 1 ]] || fail "connect -p COM3 (silent) exited $status, not 1"

rm -f "$copy"
exit $((failures > 0))
