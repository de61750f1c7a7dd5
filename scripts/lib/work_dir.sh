# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the scripts that start background programs in a scratch folder.
# Sets `work` (a new temporary folder) and `pids` (append each background
# program's pid); on exit the programs are stopped and the folder removed.
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
