#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs in the driver rig's guest, chrooted into the host's root: starts udev,
# then runs each command the host drops into RUN/cmd (ID.sh) and leaves its
# output (ID.out) and exit code (ID.rc) next to it. RUN/cmd/halt powers off.
run=$1
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root
export SYSTEMD_IGNORE_CHROOT=1
/lib/systemd/systemd-udevd --daemon >/dev/null 2>&1
udevadm trigger --action=add
udevadm settle --timeout=60
echo ready >"$run/ready"
while [ ! -e "$run/cmd/halt" ]; do
  for job in "$run"/cmd/*.sh; do
    [ -e "$job" ] || continue
    id=${job%.sh}
    mv "$job" "$id.running" || continue
    # Programs are mapped from the page cache, which 9p does not refresh when
    # the host rebuilds them: a command always runs the build as it is now.
    echo 3 >/proc/sys/vm/drop_caches
    ( cd "$run" && sh "$id.running" >"$id.out" 2>&1; echo $? >"$id.rc.tmp"; mv "$id.rc.tmp" "$id.rc" ) &
  done
  sleep 0.1
done
sync
/bin/busybox poweroff -f
