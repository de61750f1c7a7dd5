#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Paths and environment values outside the ANSI code page (Wine's is 1252):
# the bench, the service record, history and MORVANE_RECORD through folders
# named in German, Greek and Russian, and a profile folder named "Jürgen".
# Each file must be where its name says, and the record must hold the name.
# Usage: with-receivers.sh RECEIVER PREFIX names-outside-code-page.sh WINE_RUN PREFIX MORVANE_CLI_EXE
set -euo pipefail
export LC_ALL=C.UTF-8
wine_run=$1
prefix=$2
cli=$3
ports=$prefix/ports
top=$ports/names
windows_top="${MORVANE_TEST_PORTS}\\names"
output=$ports/names-output
rm -rf "$top"
mkdir -p "$top"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
run() {
  status=0
  "$wine_run" "$prefix" "$cli" "$@" >"$output" || status=$?
  cat "$output"
}

for name in 'Bäcker Kunden' 'Ωμέγα' 'Инструменты'; do
  folder=$top/$name
  windows_folder="$windows_top\\$name"
  mkdir -p "$folder"
  record="$windows_folder\\rec.jsonl"

  # A pattern inside the folder, then the folder itself.
  run bench -p COM1 --count 1 --record "$record" -- read "$windows_folder\\unit-{n}.bin"
  [[ $status == 0 ]] || fail "bench into '$name\\unit-{n}.bin' exited $status, not 0"
  cmp "$ports/receiver1.rom" "$folder/unit-1.bin" || fail "no unit-1.bin in '$name' equal to the receiver's ROM"
  run bench -p COM1 --count 1 --record "$record" -- read "$windows_folder"
  [[ $status == 0 ]] || fail "bench into the folder '$name' exited $status, not 0"
  made=$(find "$folder" -name 'COM1-1-*.bin' | wc -l)
  [[ $made == 1 ]] || fail "bench into the folder '$name' made $made files COM1-1-*.bin, not 1"

  # The record holds the name as it is, in UTF-8, and history reads it back.
  run read "$windows_folder\\backup.bin" -p COM1 --quiet --record "$record"
  [[ $status == 0 ]] || fail "read into '$name\\backup.bin' exited $status, not 0"
  cmp "$ports/receiver1.rom" "$folder/backup.bin" || fail "'$name\\backup.bin' differs from the receiver's ROM"
  [[ -f "$folder/rec.jsonl" ]] || fail "no record rec.jsonl in '$name'"
  grep -qF "\\\\$name\\\\backup.bin\"" "$folder/rec.jsonl" ||
    fail "the record in '$name' does not name '$name\\backup.bin' as it is"
  grep -qF "\\\\$name\\\\unit-1.bin\"" "$folder/rec.jsonl" ||
    fail "the record in '$name' does not name '$name\\unit-1.bin' as it is"
  run history --record "$record" --check
  [[ $status == 0 ]] || fail "history --record '$name\\rec.jsonl' --check exited $status, not 0"
  run history --record "$record"
  [[ $status == 0 ]] || fail "history --record '$name\\rec.jsonl' exited $status, not 0"
  grep -qF "$name" "$output" || fail "history of '$name\\rec.jsonl' does not show the name"

  # MORVANE_RECORD names the record through the environment.
  status=0
  MORVANE_RECORD="$windows_folder\\env.jsonl" "$wine_run" "$prefix" "$cli" connect -p COM1 >"$output" || status=$?
  cat "$output"
  [[ $status == 0 ]] || fail "connect with MORVANE_RECORD in '$name' exited $status, not 0"
  grep -q '"operation":"connect"' "$folder/env.jsonl" 2>/dev/null ||
    fail "MORVANE_RECORD='$name\\env.jsonl' was not written"
done

# A profile folder outside the code page: the default record is written and
# read there. Wine takes LOCALAPPDATA from the user's volatile environment in
# the registry, not from the Unix one: it is set there for the two runs, and
# put back.
profile=$prefix/drive_c/users/Jürgen
rm -rf "$profile"
mkdir -p "$profile/AppData/Local"
volatile='HKCU\Volatile Environment'
found_local=$("$wine_run" "$prefix" reg query "$volatile" /v LOCALAPPDATA | tr -d '\r' |
  sed -n 's/^ *LOCALAPPDATA *REG_[A-Z_]* *//p')
put_back_local() {
  "$wine_run" "$prefix" reg add "$volatile" /v LOCALAPPDATA /d "$found_local" /f >/dev/null
}
trap put_back_local EXIT
"$wine_run" "$prefix" reg add "$volatile" /v LOCALAPPDATA /d 'C:\users\Jürgen\AppData\Local' /f >/dev/null
run connect -p COM1
[[ $status == 0 ]] || fail "connect with the profile in 'Jürgen' exited $status, not 0"
[[ -f "$profile/AppData/Local/Morvane/service-record.jsonl" ]] ||
  fail "no service record under 'Jürgen\AppData\Local\Morvane'"
run history --check
[[ $status == 0 ]] || fail "history --check of the default record under 'Jürgen' exited $status, not 0"
grep -qF 'Jürgen' "$output" || fail "history --check did not read the record under 'Jürgen'"
put_back_local
trap - EXIT
rm -rf "$profile"

rm -rf "$top" "$output"
exit $((failures > 0))
