#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times the service bench: `morvane-cli bench` on N ports (default 16), U units
# on each (default 3), against receivers paced at the real line speed (115200
# baud, 11520 bytes a second). Each slot's "technician" starts a receiver when
# the slot's line waits for one and stops it once the bench is done with it.
# The job is an upgrade with a backup (MORVANE_BENCH_JOB overrides it, in the
# words after "--", @work@ standing for the work folder; for example
# "upgrade @work@/image.rom --backup @work@/backups/{port}-{n}.bin --verify"). Prints, per unit, the time from the unit's start to its
# result against the line time of the bytes it moved (the backup's read, the
# upgrade, and the identification before them), then the bench's CPU time per
# port and its peak RSS.
# Usage: bench/bench_loop.sh [PORTS [UNITS]]
set -euo pipefail
export MORVANE_RECORD=
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${MORVANE_BENCH_BUILD:-$root/build/bench}"
if [[ -z "${MORVANE_BENCH_BUILD:-}" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVANE_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" --target morvane-cli morvane-receiver -j2 >/dev/null
fi
cli="$build/cli/morvane-cli"
receiver="$build/emulator/morvane-receiver"
ports_count="${1:-16}"
units="${2:-3}"
source "$root/scripts/lib/work_dir.sh"
source "$root/scripts/lib/poll.sh"

# The image: the software of an unpaced receiver, read first.
"$receiver" --fast --variant 0 --link "$work/fast" >/dev/null &
fast=$!
poll 5 test -e "$work/fast"
"$cli" --quiet read "$work/image.rom" -p "$work/fast" --no-record
kill "$fast"; wait "$fast" 2>/dev/null || true
mkdir -p "$work/backups"

said() { grep -q -- "\"port\":\"$work/s$1\",\"unit\":$2,\"state\":\"$3\"" "$work/events.jsonl"; }
technician() {  # slot
  local slot=$1 u pid
  for ((u = 1; u <= units; u++)); do
    poll 600 said "$slot" "$u" waiting || { echo "slot $slot: unit $u never awaited" >&2; return 1; }
    "$receiver" --variant 0 --link "$work/s$slot" >/dev/null 2>&1 &
    pid=$!
    poll 900 eval "said $slot $u leaving || said $slot $u ended" || echo "slot $slot: unit $u never done" >&2
    kill "$pid"; wait "$pid" 2>/dev/null || true
  done
}

args=(--json bench --count "$units" --no-record)
for ((s = 1; s <= ports_count; s++)); do args+=(-p "$work/s$s"); done
job=(upgrade "$work/image.rom" --backup "$work/backups/{port}-{n}.bin")
[[ -n "${MORVANE_BENCH_JOB:-}" ]] && read -r -a job <<<"${MORVANE_BENCH_JOB//@work@/$work}"
: >"$work/events.jsonl"
techs=()
for ((s = 1; s <= ports_count; s++)); do technician "$s" & techs+=($!); done
/usr/bin/time -f "%e %U %S %M" -o "$work/time" "$cli" "${args[@]}" -- "${job[@]}" >"$work/events.jsonl"
status=$?
wait "${techs[@]}" 2>/dev/null || true
read -r wall user sys rss <"$work/time"
# MORVANE_BENCH_KEEP=FILE keeps the bench's JSON events for a closer look.
[[ -n "${MORVANE_BENCH_KEEP:-}" ]] && cp "$work/events.jsonl" "$MORVANE_BENCH_KEEP"

# Both directions of a 256-block read and of a 256-block upgrade, frames
# included, and the identification's read command, answer and stop.
# A job with --verify leaves the receiver alone for the reboot delay (20 s
# unless --reboot-delay says), checks the connection and reads it a third time.
python3 - "$work/events.jsonl" "$ports_count" "$units" "$wall" "$user" "$sys" "$rss" "$status" "${job[*]}" <<'PY'
import json, sys, datetime
path, ports, units, wall, user, sys_, rss, status, job = sys.argv[1:]
words = job.split()
verify = "--verify" in words
reboot = float(words[words.index("--reboot-delay") + 1]) if "--reboot-delay" in words else (20.0 if verify else 0.0)
block_exchange = 3 * 12 + 256 * (4096 + 12)
line = ((3 if verify else 2) * block_exchange + (5 if verify else 3) * 12) / 11520
def t(text): return datetime.datetime.fromisoformat(text.replace("Z", "+00:00")).timestamp()
started, spans, ok = {}, [], 0
for raw in open(path):
    e = json.loads(raw)
    key = (e.get("port"), e.get("unit"))
    if e.get("event") == "state" and e.get("state") == "working": started.setdefault(key, t(e["time"]))
    if e.get("event") == "unit":
        spans.append(t(e["time"]) - started[key]); ok += e["ok"]
spans.sort()
n = len(spans)
cpu = float(user) + float(sys_)
print(f"bench: {ports} ports x {units} units, {n} units serviced, {ok} ok, exit {status}")
goal = line + reboot
print(f"per unit: min {spans[0]:.2f} s  median {spans[n // 2]:.2f} s  max {spans[-1]:.2f} s  "
      f"line time {line:.2f} s + reboot wait {reboot:.0f} s = {goal:.2f} s  "
      f"median/that {spans[n // 2] / goal:.4f} (+{(spans[n // 2] / goal - 1) * 100:.2f} %)")
print(f"wall {float(wall):.2f} s  cpu {cpu:.2f} s = {cpu / float(wall) * 100 / int(ports):.3f} % of a core per port  "
      f"peak RSS {int(rss) / 1024:.1f} MiB")
PY
