#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-builds the Windows program and its tests with mingw-w64 and runs the
# tests under Wine; the serial tests talk to the Linux receiver emulator
# through the Wine prefix's COM ports.
# Usage: scripts/test-windows.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
# Two jobs on the two-core machines this runs on, unless told otherwise.
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-2}
scripts/deps.sh "${BUILD_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}" "${WINDOWS_DESKTOP_PACKAGES[@]}"

# The emulator lives on Linux pseudo-terminals: it is built natively.
cmake --preset default >/dev/null
cmake --build --preset default --target morvane-receiver
receiver=$PWD/build/default/emulator/morvane-receiver

cmake --preset windows -DMORVANE_HOST_RECEIVER="$receiver" >/dev/null
cmake --build --preset windows
cmake --build --preset windows --target morvane-zip morvane-msi
status=0
ctest --preset windows || status=$?

# The tests stop their Wine servers; an interrupted run may leave one: leave nothing running.
WINEPREFIX=$PWD/build/windows/wine /usr/lib/wine/wineserver -k 2>/dev/null || true
WINEPREFIX=$PWD/build/windows/wine /usr/lib/wine/wineserver --wait || true
WINEPREFIX=$PWD/build/windows/wine-desktop /usr/lib/wine/wineserver --wait || true
exit "$status"
