#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian source package and the binary packages morvane and
# morvane-cli from this tree with debhelper and checks them with lintian,
# which must have nothing to say (--pedantic, informational tags shown). The
# build runs the test suite unless DEB_BUILD_OPTIONS holds nocheck. The
# results land in build/package/.
# The build needs what debian/control's Build-Depends name and nothing else:
# as root the missing ones are installed with apt-get build-dep; otherwise the
# command to run is printed.
# With --install-deps (as root) it installs what the build needs and stops,
# so that the build itself may run as a normal user, as a build daemon's does.
# Usage: [DEB_BUILD_OPTIONS="nocheck parallel=2"] scripts/package.sh [--install-deps]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
install_only=false
[[ "${1:-}" == --install-deps ]] && install_only=true
source "$root/scripts/packages.sh"
"$root/scripts/deps.sh" "${PACKAGE_PACKAGES[@]}"

options=${DEB_BUILD_OPTIONS:-parallel=2}
profiles=()
[[ " $options " == *" nocheck "* ]] && profiles=(-Pnocheck)
if ! unmet=$(cd "$root" && dpkg-checkbuilddeps "${profiles[@]}" 2>&1); then
  if [[ $(id -u) -eq 0 ]]; then
    echo "Installing the build dependencies: $unmet"
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 update -qq
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 build-dep -y -qq \
      --no-install-recommends "${profiles[@]/-P/--build-profiles=}" "$root"
  else
    echo "$unmet" >&2
    echo "Install them with:" >&2
    echo "  sudo apt-get build-dep ${profiles[*]/-P/--build-profiles=} $root" >&2
    exit 1
  fi
fi
$install_only && exit 0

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
# The source package's modes are the same whatever the caller's umask (and
# whoever copied the files): folders 755, files 644 or 755.
chmod -R u+rwX,go+rX,go-w "$src"

(cd "$src" && DEB_BUILD_OPTIONS="$options" dpkg-buildpackage -us -uc "${profiles[@]}")
mv "$out"/src/*.deb "$out"/src/*.changes "$out"/src/*.buildinfo "$out"/src/*.dsc "$out"/src/*.tar.* "$out"/
rm -rf "$out/src"

ls "$out"/*.deb | sed 's/^/Package: /'
# The .changes names the source package and the .debs: lintian checks them
# all, shows every tag down to the informational (-I) and pedantic ones, and
# any tag it shows fails the build.
lintian --pedantic -I --info --fail-on error,warning,info,pedantic "$out"/*.changes
