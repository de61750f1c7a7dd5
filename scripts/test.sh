#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the program and runs the whole test suite.
# Usage: scripts/test.sh [default|sanitize|tsan|windows|drivers]   (default: default)
# tsan builds and runs only morvane-cli's tests, under ThreadSanitizer.
# drivers: the normal build's tests that run through the kernel's serial
# drivers in a QEMU guest (scripts/drivers/rig.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
# The Windows build runs its tests under Wine.
[[ "${1:-}" == windows ]] && exec scripts/test-windows.sh
source scripts/packages.sh
scripts/deps.sh "${BUILD_PACKAGES[@]}" "${DESKTOP_TEST_PACKAGES[@]}"

preset=${1:-default}
if [[ $preset == drivers ]]; then
  scripts/deps.sh "${DRIVER_PACKAGES[@]}"
  cmake --preset default >/dev/null
  cmake --build --preset default
  exec ctest --preset drivers
fi
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset"
