#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets (preset `fuzz`, clang) and runs each from its
# seed corpus in fuzz/corpus/<name>/ for a few seconds, so they keep building
# and keep passing. Longer runs: scripts/fuzz.sh 1800 read_exchange
# Usage: scripts/fuzz.sh [seconds per target (default 5)] [target...]
# A crash fails the script; its input is kept in build/fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
scripts/deps.sh "${BUILD_PACKAGES[@]}" "${FUZZ_PACKAGES[@]}"

seconds=${1:-5}
shift || true
targets=("$@")
((${#targets[@]})) || targets=(rom_image lookups config read_exchange upgrade_exchange cli_read)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

# New inputs found here go to a scratch folder; the seeds in git stay as they are.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p build/fuzz/artifacts
for target in "${targets[@]}"; do
  mkdir -p "$scratch/$target"
  echo "== fuzz_$target for ${seconds}s"
  status=0
  build/fuzz/fuzz/fuzz_$target -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="build/fuzz/artifacts/$target-" "$scratch/$target" "fuzz/corpus/$target" \
    >"$scratch/$target.log" 2>&1 || status=$?
  # The start, the end and any finding; not every new input on the way.
  grep -E '^(#|INFO: Seed|==|SUMMARY|stat::number_of_executed_units|stat::peak_rss)|ERROR|[Cc]rash' \
    "$scratch/$target.log" | grep -Ev '^#[0-9]+\s+(NEW|REDUCE|pulse)' || true
  ((status == 0)) || { echo "fuzz_$target failed (exit $status)" >&2; exit 1; }
done
