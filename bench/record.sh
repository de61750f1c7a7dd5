#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The service record at a shop's scale: `morvane-cli history` with filters
# over a generated record of 1,000,000 lines (wall time, peak memory), its
# --check over the same record, the record window's first screen and memory
# over it, and the cost of one append with 16 writers
# appending at once (50th and 99th percentile).
#   bench/record.sh [LINES] [WRITERS] [APPENDS_EACH]   (default 1000000 16 200)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${MORVANE_BENCH_BUILD:-$root/build/default}"
lines="${1:-1000000}"
writers="${2:-16}"
each="${3:-200}"
cmake --build "$build" --target morvane-cli morvane-record-bench -j2 >/dev/null
cli="$build/cli/morvane-cli"
helper="$build/bench/morvane-record-bench"

source "$root/scripts/lib/work_dir.sh"
record="$work/service-record.jsonl"

"$helper" generate "$record" "$lines"
echo "record: $lines lines, $(du -m "$record" | cut -f1) MiB"

timed() {
  echo "== $*"
  if command -v farm-bench >/dev/null; then
    farm-bench -n 5 --timeout 600 -- "$@"
  fi
  /usr/bin/time -v "$@" 2>&1 >/dev/null | grep -E 'Elapsed|Maximum resident'
}
timed "$cli" history --record "$record" --port COM3 --label "job 4711"
timed "$cli" history --record "$record" --sha256 "$("$cli" history --record "$record" --json | head -2 | tail -1 | sed 's/.*"sha256":"\([0-9a-f]*\)".*/\1/')" --json
timed "$cli" history --record "$record" --failed --since "2024-03-01" --until "2024-03-31"
timed "$cli" history --record "$record" --check

# The record window over the same record: its first screen, then every line
# indexed on its ticks, offscreen (peak memory from the whole run).
if cmake --build "$build" --target morvane-record-window-bench -j2 >/dev/null 2>&1; then
  for mode in "" --all; do
    echo "== record window $mode"
    QT_QPA_PLATFORM=offscreen /usr/bin/time -v "$build/bench/morvane-record-window-bench" "$record" $mode 2>&1 |
      grep -E 'first screen|all indexed|Elapsed|Maximum resident'
  done
fi

appended="$work/appended.jsonl"
"$helper" append "$appended" "$writers" "$each"
"$cli" history --record "$appended" --check
