#!/bin/busybox sh
# SPDX-License-Identifier: GPL-3.0-or-later
# /init of the driver rig's guest: loads the drivers, mounts the host's root
# read-only over 9p under a throw-away overlay, and serves the run folder.
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
for m in virtio_ring virtio virtio_pci_legacy_dev virtio_pci_modern_dev virtio_pci netfs fscache \
         9pnet 9pnet_virtio 9p overlay usb-common usbcore xhci-hcd xhci-pci usbserial ftdi_sio; do
  insmod /modules/$m.ko || echo "rig: cannot load $m"
done
run=$(sed -n 's/.*morvane.run=\([^ ]*\).*/\1/p' /proc/cmdline)
mkdir -p /lower /rw /newroot
mount -t 9p -o trans=virtio,version=9p2000.L,ro,msize=512000 hostroot /lower || { echo "rig: no host root"; poweroff -f; }
mount -t tmpfs -o size=256m rw /rw
mkdir -p /rw/upper /rw/work
mount -t overlay overlay -o lowerdir=/lower,upperdir=/rw/upper,workdir=/rw/work /newroot
mount -t proc proc /newroot/proc
mount -t sysfs sys /newroot/sys
mount -t devtmpfs dev /newroot/dev
mkdir -p /newroot/dev/pts /newroot/tmp /newroot/run "/newroot$run"
mount -t devpts -o ptmxmode=0666 devpts /newroot/dev/pts
# /tmp stays the overlay's (writable, thrown away): a tmpfs there would hide a
# build tree or run folder that lives under the host's /tmp.
mount -t tmpfs run /newroot/run
mount -t 9p -o trans=virtio,version=9p2000.L,msize=512000 runfolder "/newroot$run"
exec chroot /newroot /bin/sh "$run/guest-serve.sh" "$run"
