#!/usr/bin/env bash
# Builds the program and runs the whole test suite.
# Usage: scripts/test.sh [default|sanitize|tsan|windows]   (default: default)
# tsan builds and runs only morvane-cli's tests, under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
# The Windows build runs its tests under Wine.
[[ "${1:-}" == windows ]] && exec scripts/test-windows.sh
source scripts/packages.sh
scripts/deps.sh "${BUILD_PACKAGES[@]}" "${DESKTOP_TEST_PACKAGES[@]}"

preset=${1:-default}
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset"
