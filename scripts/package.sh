#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian source and binary packages from this tree with debhelper
# and checks both with lintian, which must have nothing to say (--pedantic).
# The build runs the test suite unless DEB_BUILD_OPTIONS holds nocheck. The
# results land in build/package/.
# Usage: [DEB_BUILD_OPTIONS="nocheck parallel=2"] scripts/package.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/packages.sh"
"$root/scripts/deps.sh" "${BUILD_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"

out=$root/build/package
# dpkg-buildpackage writes its results next to the source tree: build a copy
# inside build/ so nothing lands outside the checkout.
src=$out/src/morvane
rm -rf "$out"
mkdir -p "$src"
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$root" && git ls-files -z --cached --others --exclude-standard |
     while IFS= read -r -d '' f; do [[ -e "$f" ]] && printf '%s\0' "$f"; done |
     tar --null -T - -cf -) | tar -xf - -C "$src"
else
  tar -C "$root" --exclude=./build -cf - . | tar -xf - -C "$src"
fi

(cd "$src" && DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-parallel=2}" dpkg-buildpackage -us -uc)
mv "$out"/src/*.deb "$out"/src/*.changes "$out"/src/*.buildinfo "$out"/src/*.dsc "$out"/src/*.tar.* "$out"/
rm -rf "$out/src"

deb=$(ls "$out"/morvane_*.deb)
echo "Package: $deb"
# The .changes names the source package and the .deb: lintian checks both,
# and any tag it shows, down to pedantic ones, fails the build.
lintian --pedantic --info --fail-on error,warning,info,pedantic "$out"/*.changes
