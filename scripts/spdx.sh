#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Puts the licence line at the top of every tracked source file that lacks one,
# in the comment form of the file's kind (after a shebang or an XML or XPM
# header). Files that already name a licence are left as they are; data files,
# the licence text and debian/ (covered by debian/copyright) are not touched.
# Usage: scripts/spdx.sh           add the line where it is missing
#        scripts/spdx.sh --check   list the files without it; fails if any
set -euo pipefail
cd "$(dirname "$0")/.."
id="SPDX-License-Identifier: GPL-3.0-or-later"
check=false
[[ "${1:-}" == "--check" ]] && check=true

# The licence line for FILE, or nothing for a file that takes none.
line_for() {
  case "$1" in
    debian/rules) echo "# $id" ;;
    debian/* | LICENSE | fuzz/corpus/* | *.md | *.json | *.png | *.ico | *.bin) ;;
    *.cpp | *.cc | *.c | *.h | *.hpp | *.h.in | *.cpp.in | *.rc | *.rc.in) echo "// $id" ;;
    *.sh | *.py | *.cmake | *.cmake.in | */CMakeLists.txt | CMakeLists.txt | *.desktop | .gitignore) echo "# $id" ;;
    *.1) echo ".\\\" $id" ;;
    *.xpm) echo "/* $id */" ;;
    *.xml | *.xml.in) echo "<!-- $id -->" ;;
    *) [[ "$(head -c 2 "$1")" == "#!" ]] && echo "# $id" ;;
  esac
  return 0
}

# Lines at the top that must stay first: a shebang, the XML declaration, the XPM mark.
header_lines() {
  case "$(head -n 1 "$1")" in
    '#!'* | '<?xml'* | '/* XPM */') echo 1 ;;
    *) echo 0 ;;
  esac
}

missing=0
while IFS= read -r -d '' file; do
  [[ -f "$file" && ! -L "$file" ]] || continue
  line=$(line_for "$file")
  [[ -n "$line" ]] || continue
  head -n 5 "$file" | grep -q "SPDX-License-Identifier:" && continue
  missing=$((missing + 1))
  if $check; then
    echo "no licence line: $file"
    continue
  fi
  keep=$(header_lines "$file")
  tmp=$(mktemp)
  { head -n "$keep" "$file"; printf '%s\n' "$line"; tail -n "+$((keep + 1))" "$file"; } >"$tmp"
  chmod --reference="$file" "$tmp"
  mv "$tmp" "$file"
  echo "added: $file"
done < <(git ls-files -z)

if $check && ((missing > 0)); then
  echo "spdx: $missing file(s) without a licence line (scripts/spdx.sh adds it)" >&2
  exit 1
fi
exit 0
