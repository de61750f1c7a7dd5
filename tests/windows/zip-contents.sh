#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows zip holds the two programs, stripped, and the Windows readme
# with CRLF line ends; nothing written for Linux users.
# Usage: zip-contents.sh OBJDUMP ZIP
set -euo pipefail
objdump=$1
zip=$2
[[ -f "$zip" ]] || { echo "no $zip: build the morvane-zip target first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unzip -q "$zip" -d "$work"
folder=$(basename "$zip" .zip)

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
listing=$(cd "$work/$folder" && ls | sort | tr '\n' ' ')
[[ "$listing" == "README.txt morvane-cli.exe morvane.exe " ]] || fail "the folder holds: $listing"
for exe in morvane.exe morvane-cli.exe; do
  if "$objdump" -h "$work/$folder/$exe" | grep -q '\.debug_'; then fail "$exe carries debug sections"; fi
  if "$objdump" -t "$work/$folder/$exe" | grep -q 'main'; then fail "$exe carries a symbol table"; fi
done
readme=$work/$folder/README.txt
grep -q $'\r$' "$readme" || fail "README.txt has no CRLF line ends"
if grep -q $'[^\r]$' "$readme"; then fail "README.txt has a line without CR"; fi
for linux_only in dialout /dev/tty apt-get; do
  if grep -q "$linux_only" "$readme"; then fail "README.txt speaks of $linux_only"; fi
done
grep -q 'COM1' "$readme" || fail "README.txt does not name the COM ports"
exit $((failures > 0))
