# SPDX-License-Identifier: GPL-3.0-or-later
# The ROM writer's destination rows where the kernel refuses another user's
# link in a sticky folder: they need fs.protected_symlinks=1, which the guest
# may set, and all of them must run there, none skipped. The rows that make
# file systems of their own (btrfs, XFS, FAT) run on the host alone: the guest
# has no mkfs.
source "$(dirname "$0")/lib.sh"

out=$(guest "sysctl -qw fs.protected_symlinks=1 && $CATALOGUE_TEST --gtest_filter='Rows/DestinationTest.*:-*CopyOnWrite*:*Fat*'") ||
  { echo "$out"; fail "the destination rows failed in the guest"; }
echo "$out" | tail -5
grep -q 'SKIPPED' <<<"$out" && { grep SKIPPED <<<"$out"; fail "rows were skipped in the guest"; }
finish
