#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The man pages format without one warning on a UTF-8 terminal, on a Latin-1
# one and on a plain ASCII one (where the full-width mark falls back to "!").
# Usage: man-pages-format.sh GROFF SOURCE_DIR
set -euo pipefail
groff=$1 source=$2
failures=0
for page in app/morvane.1 cli/morvane-cli.1 emulator/morvane-receiver.1; do
  for device in utf8 latin1 ascii; do
    warnings=$(LC_ALL=C.UTF-8 "$groff" -man -ww -T"$device" "$source/$page" 2>&1 >/dev/null) || true
    if [[ -n "$warnings" ]]; then
      echo "FAIL: $page on -T$device: $warnings"
      failures=$((failures + 1))
    fi
  done
done
((failures == 0)) || exit 1
echo "PASS: $(basename "$0")"
