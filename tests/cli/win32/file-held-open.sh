#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# An image another program holds open: morvane-cli gives the system's own
# reason (a sharing violation), not the C library's "Permission denied".
# Usage: file-held-open.sh WINE_RUN PREFIX MORVANE_CLI_EXE HOLD_FILE_EXE
set -euo pipefail
export LC_ALL=C.UTF-8
wine_run=$1
prefix=$2
cli=$3
hold=$4
work=$prefix/held-file-test
rm -rf "$work"
mkdir -p "$work"
windows_work="Z:${work//\//\\}"
{ printf 'QD_RomFtaAMD2'; head -c $((512 * 4096)) /dev/zero; } >"$work/img2.bin"

"$wine_run" "$prefix" "$hold" "$windows_work\\img2.bin" "$windows_work\\held" &
holder=$!
for _ in $(seq 600); do
  [[ -f "$work/held" ]] && break
  kill -0 "$holder" 2>/dev/null || break
  sleep 0.05
done
[[ -f "$work/held" ]] || { echo "FAIL: hold_file.exe did not take img2.bin"; exit 1; }

status=0
output=$("$wine_run" "$prefix" "$cli" info "$windows_work\\img2.bin") || status=$?
rm -f "$work/held"
wait "$holder" || true
echo "$output"
failures=0
[[ $status == 3 ]] || { echo "FAIL: info of a held file exited $status, not 3"; failures=1; }
grep -qF 'img2.bin> error！' <<<"$output" || { echo "FAIL: no 'Open file<...img2.bin> error！'"; failures=1; }
if grep -q 'Permission denied' <<<"$output"; then
  echo "FAIL: the reason is the C library's 'Permission denied', not the system's"
  failures=1
fi
# Windows says "being used by another process"; Wine's own table "Sharing violation".
grep -qiE 'being used by another process|sharing violation' <<<"$output" ||
  { echo "FAIL: the reason is not the system's sharing violation"; failures=1; }
rm -rf "$work"
exit "$failures"
