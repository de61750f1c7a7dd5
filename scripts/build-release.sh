#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds everything as a distribution does (Release, -O3) with warnings as
# errors, so that warnings seen only by the optimiser stay away. Builds only:
# the suite runs in the other presets.
# Usage: scripts/build-release.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
scripts/deps.sh "${BUILD_PACKAGES[@]}"
cmake --preset release >/dev/null
cmake --build --preset release
