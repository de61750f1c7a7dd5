#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Shows that each fuzz target would notice a wrong program: builds the program
# with one guard broken on purpose (-DMORVANE_BREAK=<guard>, each in its own
# build tree build/fuzz-break-<guard>), runs the target that watches the guard
# from its seeds, and fails unless the target finds the fault within the time
# given; then runs the same target on the normal build (preset `fuzz`) for as
# long, which must find nothing.
# With --no-seeds the targets start from nothing, as a fuzzer meeting the
# fault for the first time would.
# Usage: scripts/fuzz-prove.sh [--no-seeds] [seconds (default 60)] [guard...]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
scripts/deps.sh "${BUILD_PACKAGES[@]}" "${FUZZ_PACKAGES[@]}"

seeds=fuzz/corpus
if [[ ${1:-} == --no-seeds ]]; then
  seeds=
  shift
fi
seconds=${1:-60}
shift || true
# guard:target, as CMakeLists.txt lists the guards.
declare -A watcher=(
  [upgrade_replies]=upgrade_exchange
  [rom_size]=rom_image
  [config_fifo]=config
  [config_link]=config
  [read_end]=cli_read
  [read_quiet]=cli_read
)
guards=("$@")
((${#guards[@]})) || guards=(upgrade_replies rom_size config_fifo config_link read_end read_quiet)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p build/fuzz/artifacts

# Runs fuzz_<target> from the build tree $1 for $seconds; prints one line and
# returns the fuzzer's status.
run() {
  local tree=$1 target=$2 label=$3 status=0
  rm -rf "$scratch/corpus" && mkdir -p "$scratch/corpus"
  "$tree/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=20 -print_final_stats=1 \
    -artifact_prefix="$scratch/" "$scratch/corpus" ${seeds:+"$seeds/$target"} >"$scratch/log" 2>&1 || status=$?
  local runs found
  runs=$(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$scratch/log" | grep -Eo '[0-9]+$' || true)
  [[ -n "$runs" ]] || runs=$(grep -Eo '^#[0-9]+' "$scratch/log" | tail -1 | tr -d '#' || true)
  found=$(grep -E 'check failed|virtual line:|config:|ERROR: libFuzzer|SUMMARY' "$scratch/log" | head -2 | paste -sd' ' || true)
  if ((status == 0)); then
    echo "$label: fuzz_$target found nothing in ${seconds}s (${runs:-?} runs)"
  else
    echo "$label: fuzz_$target failed after ${runs:-?} runs: ${found:-exit $status}"
    cp "$scratch"/crash-* "$scratch"/timeout-* "build/fuzz/artifacts/" 2>/dev/null || true
  fi
  return "$status"
}

# Quiet unless it fails.
quiet() {
  "$@" >"$scratch/build.log" 2>&1 || { cat "$scratch/build.log" >&2; return 1; }
}

quiet cmake --preset fuzz
failed=0
for guard in "${guards[@]}"; do
  target=${watcher[$guard]:?unknown guard $guard}
  tree=build/fuzz-break-$guard
  quiet cmake --preset fuzz -B "$tree" -DMORVANE_BREAK="$guard"
  quiet cmake --build "$tree" --target "fuzz_$target"
  quiet cmake --build --preset fuzz --target "fuzz_$target"
  start=$SECONDS
  if run "$tree" "$target" "broken $guard"; then
    echo "  the target did not notice the broken guard" >&2
    failed=1
  else
    echo "  (found in $((SECONDS - start))s)"
  fi
  run build/fuzz "$target" "unbroken" || failed=1
done
exit "$failed"
