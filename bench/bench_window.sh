#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The bench window's own CPU against `morvane-cli bench` doing the same work:
# PORTS receivers at the real line speed, each read once ("backup only"),
# first by the terminal program, then by the window on Xvfb under openbox
# (bench_window_cpu.py says how each is measured). The window lists the
# ports MORVANE_COM1 to MORVANE_COM4 name, so up to four emulated receivers;
# more need as many serial adapters.
# Usage: bench/bench_window.sh [PORTS]   (default 4; about four minutes)
set -euo pipefail
export MORVANE_RECORD=
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${MORVANE_BENCH_BUILD:-$root/build/default}"
ports="${1:-4}"
targets=(morvane morvane-cli morvane-receiver)
cmake --build "$build" --target "${targets[@]}" -j2 >/dev/null
window=("$build/app/morvane" --bench)
# The window's settings: backup only, into {folder}, the ports ticked ({ports}: a port= line each).
settings='job=backup\nverify=no\nfolder={folder}\n{ports}'
settings="${MORVANE_BENCH_WINDOW_SETTINGS:-$settings}"
exec /usr/bin/python3 "$root/bench/bench_window_cpu.py" --cli "$build/cli/morvane-cli" \
  --receiver "$build/emulator/morvane-receiver" --ports "$ports" --settings "$(printf '%b' "$settings")" \
  --window "${window[@]}"
