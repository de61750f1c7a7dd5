#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows zip holds the two programs, stripped, the Windows readme, the
# licence and the third-party notices, all with CRLF line ends; the readme
# names the licence, the notices and where the source is, and nothing written
# for Linux users.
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
[[ "$listing" == "LICENSE.txt README.txt THIRD-PARTY-NOTICES.txt morvane-cli.exe morvane.exe " ]] || fail "the folder holds: $listing"
for exe in morvane.exe morvane-cli.exe; do
  if "$objdump" -h "$work/$folder/$exe" | grep -q '\.debug_'; then fail "$exe carries debug sections"; fi
  if "$objdump" -t "$work/$folder/$exe" | grep -q 'main'; then fail "$exe carries a symbol table"; fi
done
for text in README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt; do
  grep -q $'\r$' "$work/$folder/$text" || fail "$text has no CRLF line ends"
  if grep -q $'[^\r]$' "$work/$folder/$text"; then fail "$text has a line without CR"; fi
done
grep -q 'GNU GENERAL PUBLIC LICENSE' "$work/$folder/LICENSE.txt" || fail "LICENSE.txt is not the GPL's text"
readme=$work/$folder/README.txt
grep -q 'GNU General Public License' "$readme" || fail "README.txt does not name the licence"
grep -q 'source code' "$readme" || fail "README.txt does not say where the source is"
grep -q 'THIRD-PARTY-NOTICES.txt' "$readme" || fail "README.txt does not name the third-party notices"
for linux_only in dialout /dev/tty apt-get; do
  if grep -q "$linux_only" "$readme"; then fail "README.txt speaks of $linux_only"; fi
done
grep -q 'COM1' "$readme" || fail "README.txt does not name the COM ports"
exit $((failures > 0))
