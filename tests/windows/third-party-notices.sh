#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The third-party notices name exactly the components linked into the
# programs the zip and the msi ship, each with the programs it is built into,
# and both packages carry them. What is linked is read from each program's
# link map (<program>.exe.map, written by the linker beside it): the archive
# members and start-up objects taken from the toolchain (the static C++
# runtime, libgcc, winpthreads and the MinGW-w64 runtime that -static puts in
# the program), and the header-only code compiled in, by its namespace; and
# from the program's imports, where every DLL Windows itself does not
# provide is a component too.
# Usage: third-party-notices.sh OBJDUMP WINE_DLL_FOLDER BUILD_DIR NOTICES ZIP MSI|- PROGRAM.exe...
set -euo pipefail
export LC_ALL=C
objdump=$1 system=$2 build=$3 notices=$4 zip=$5 msi=$6
shift 6
cxxfilt=${objdump%objdump}c++filt
notices_source=windows/THIRD-PARTY-NOTICES.txt

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The component a toolchain file (PATH or PATH(MEMBER), the path without
# ".."), or nothing for one no rule names. Members under a licence of their
# own come first: they are named apart from their archive's component.
gcc_lib='/usr/lib/gcc/x86_64-w64-mingw32/*'
mingw_lib='/usr/x86_64-w64-mingw32/lib'
component_of() {
  case "$1" in
    $gcc_lib/libstdc++.a\(floating_to_chars.o\)) echo "Ryu" ;;
    $gcc_lib/libstdc++.a\(floating_from_chars.o\)) echo "fast_float" ;;
    $gcc_lib/libstdc++.a\(* | $gcc_lib/libsupc++.a\(* | $gcc_lib/libgcc.a\(* | $gcc_lib/libgcc_eh.a\(* | \
      $gcc_lib/crtbegin.o | $gcc_lib/crtend.o | $gcc_lib/crtfastmath.o)
      echo "GCC runtime libraries (libstdc++, libgcc)" ;;
    $mingw_lib/libpthread.a\(* | $mingw_lib/libwinpthread.a\(*) echo "winpthreads" ;;
    $mingw_lib/*) echo "MinGW-w64 runtime" ;;
  esac
}
# Header-only libraries compiled into the program, by the namespace of the
# functions they leave in it.
header_only=("CLI::|CLI11")

# component|program lines for one program; ?|program|file for a file no
# rule names, !|program when there is no link map.
components_of() {
  local program=$1 name map input component dll
  name=$(basename "$program")
  map=$program.map
  if [[ ! -f "$map" ]]; then
    echo "!|$name"
    return
  fi
  # Archive members the linker took, and the objects it loaded whole. The
  # build tree's own (relative, or under BUILD_DIR) are Morvane's.
  { grep -oE '(^|[[:space:]])/[^ ()]+\.a\([^)]+\)' "$map" | sed 's/^[[:space:]]*//' || true
    sed -n 's/^LOAD \(\/.*\.o\)$/\1/p' "$map"; } | sort -u |
    while read -r input; do
      # Paths such as .../12-posix/../../../../x86_64-w64-mingw32/lib/crt2.o, made plain.
      if [[ "$input" == *\(* ]]; then
        input="$(realpath -m -s "${input%%(*}")(${input#*(}"
      else
        input=$(realpath -m -s "$input")
      fi
      [[ "$input" == "$build"/* ]] && continue
      component=$(component_of "$input")
      if [[ -z "$component" ]]; then
        echo "?|$name|$input"
      else
        echo "$component|$name"
      fi
    done
  local entry
  for entry in "${header_only[@]}"; do
    # Without -q: grep reads to the end, so c++filt never dies of a closed pipe.
    if "$cxxfilt" <"$map" | grep -F "${entry%%|*}" >/dev/null; then echo "${entry#*|}|$name"; fi
  done
  while read -r dll; do
    [[ -e "$system/${dll,,}" ]] || echo "$dll|$name"
  done < <("$objdump" -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p')
}

for program in "$@"; do components_of "$program"; done | sort -u >"$work/linked"
while IFS='|' read -r _ name; do
  fail "no link map for $name: it was linked without cmake/windows_notices.cmake's -Map option; build it again"
done < <(grep '^!|' "$work/linked" || true)
while IFS='|' read -r _ name input; do
  fail "$name links $input, which no rule in $(basename "$0") names: put its licence's notices in $notices_source and a rule here"
done < <(grep '^?|' "$work/linked" || true)
# component|program, program... as the notices are to say it.
grep -v '^[?!]|' "$work/linked" |
  awk -F '|' '$1 in programs { programs[$1] = programs[$1] ", " $2; next } { programs[$1] = $2 }
    END { for (c in programs) print c "|" programs[c] }' |
  sort >"$work/expected"

# The notices' sections: a heading underlined with dashes, then "Built into: ...".
tr -d '\r' <"$notices" | awk '
  { lines[NR] = $0 }
  END {
    for (i = 2; i < NR; i++) {
      if (lines[i] !~ /^-+$/ || lines[i - 1] == "" || length(lines[i]) != length(lines[i - 1])) continue
      built = lines[i + 1]
      if (!sub(/^Built into: /, "", built)) built = ""
      print lines[i - 1] "|" built
    }
  }' |
  while IFS='|' read -r component programs; do
    echo "$component|$(tr -d ' ' <<<"$programs" | tr ',' '\n' | sort | paste -sd '|' | sed 's/|/, /g')"
  done | sort >"$work/named"

# The line of FILE for COMPONENT.
line_for() { awk -F '|' -v c="$1" '$1 == c { print; exit }' "$2"; }
while IFS='|' read -r component programs; do
  named=$(line_for "$component" "$work/named")
  if [[ -z "$named" ]]; then
    fail "$notices_source has no section for $component, which is built into $programs: add it with its licence's notices"
  elif [[ "$named" != "$component|$programs" ]]; then
    fail "$notices_source says $component is built into ${named#*|}, but it is built into $programs: correct its Built into line"
  fi
done <"$work/expected"
while IFS='|' read -r component _; do
  [[ -n "$(line_for "$component" "$work/expected")" ]] ||
    fail "$notices_source has a section for $component, which no shipped program links: take it out"
done <"$work/named"

# Both packages carry the notices as built, and no program this test did not read.
given=$(for program in "$@"; do basename "$program"; done | sort | tr '\n' ' ')
shipped() {
  local what=$1 folder=$2 found
  found=$(find "$folder" -type f -name THIRD-PARTY-NOTICES.txt | head -n 1)
  if [[ -z "$found" ]]; then
    fail "$what has no THIRD-PARTY-NOTICES.txt"
  elif ! cmp -s "$found" "$notices"; then
    fail "$what's THIRD-PARTY-NOTICES.txt is not $notices as built: build its target again"
  fi
  local programs
  programs=$(find "$folder" -type f \( -iname '*.exe' -o -iname '*.dll' \) -printf '%f\n' | sort | tr '\n' ' ')
  [[ "$programs" == "$given" ]] || fail "$what ships $programs, but the notices were checked against $given"
}
if [[ -f "$zip" ]]; then
  unzip -q "$zip" -d "$work/zip"
  shipped "$(basename "$zip")" "$work/zip"
else
  fail "no $zip: build the morvane-zip target first"
fi
if [[ "$msi" != "-" ]]; then
  if [[ -f "$msi" ]]; then
    mkdir "$work/msi"
    # msiextract unpacks into the folder it runs in.
    if msi=$(realpath "$msi") && (cd "$work/msi" && msiextract "$msi" >/dev/null 2>"$work/msiextract.log"); then
      shipped "$(basename "$msi")" "$work/msi"
    else
      fail "msiextract cannot unpack $msi: $(head -n 3 "$work/msiextract.log")"
    fi
  else
    fail "no $msi: build the morvane-msi target first"
  fi
fi
exit $((failures > 0))
