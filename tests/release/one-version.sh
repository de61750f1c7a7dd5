#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every place that names the release carries the project's one version.
# Usage: one-version.sh VERSION SOURCE_DIR METAINFO PROGRAM...
set -uo pipefail
version=$1 src=$2 metainfo=$3
shift 3
failed=0
check() {  # what, found
  if [[ "$2" != "$version" ]]; then
    echo "FAIL: $1 says \"$2\", the project is $version" >&2
    failed=1
  else
    echo "ok: $1"
  fi
}

for program in "$@"; do
  name=$(basename "$program")
  output=$("$program" --version 2>&1) || { echo "FAIL: $name --version exited non-zero" >&2; failed=1; }
  check "$name --version" "${output#"$name "}"
  [[ "$output" == "$name "* ]] || { echo "FAIL: $name --version printed \"$output\"" >&2; failed=1; }
done

# A native package: its version is the release itself.
check "debian/changelog" "$(sed -n '1s/^morvane (\([^)]*\)).*/\1/p' "$src/debian/changelog")"
check "metainfo release entry" "$(grep -o -m1 '<release version="[^"]*"' "$metainfo" | cut -d'"' -f2)"
# The product's own texts (window titles, About box) name the release too.
product=$src/resources/include/resources/product.h
check "PRODUCT_TITLE" "$(sed -n 's/.*PRODUCT_TITLE = "Morvane \([^"]*\)".*/\1/p' "$product")"
check "PRODUCT_VERSION" "$(sed -n 's/.*PRODUCT_VERSION = "version \([^"]*\)".*/\1/p' "$product")"
for page in app/morvane.1 cli/morvane-cli.1 emulator/morvane-receiver.1; do
  check "$page" "$(sed -n 's/^\.TH .*"Morvane \([^"]*\)".*/\1/p' "$src/$page")"
done
exit "$failed"
