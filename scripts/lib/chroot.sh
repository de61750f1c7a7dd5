# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the scripts that build or try the Debian package in a clean
# Debian 12 system, as a build daemon does: a throw-away chroot unpacked from
# a minbase tarball (debootstrap --variant=minbase), made once and kept in
# $chroot_cache (build/cache/ unless MORVANE_CHROOT_CACHE names another
# folder), with the packages apt downloaded there (apt-archives/). The chroots themselves are made in /var/tmp, away from the source
# tree (they have the host's /dev mounted in them). Needs root; the script
# that sources this traps chroot_cleanup on exit, which unmounts and removes
# every chroot made.
chroot_cache=${MORVANE_CHROOT_CACHE:-$root/build/cache}
chroot_mirror=${MORVANE_MIRROR:-http://deb.debian.org/debian}
chroot_tarball=$chroot_cache/bookworm-minbase.tar
chroot_dirs=()

# Makes the minbase tarball when the cache has none.
chroot_ensure_tarball() {
  [[ -s "$chroot_tarball" ]] && return 0
  "$root/scripts/deps.sh" debootstrap
  mkdir -p "$chroot_cache"
  local dir start=$SECONDS
  dir=$(mktemp -d /var/tmp/morvane-debootstrap.XXXXXX)
  echo "chroot: debootstrap --variant=minbase bookworm (no tarball in $chroot_cache yet)"
  if ! debootstrap --variant=minbase bookworm "$dir" "$chroot_mirror" >"$dir.log" 2>&1; then
    tail -n 20 "$dir.log" >&2
    rm -rf --one-file-system "$dir"
    echo "chroot: debootstrap failed (log: $dir.log); check that $chroot_mirror is reachable, then run again" >&2
    return 1
  fi
  tar -C "$dir" -cf "$chroot_tarball.part" . && mv "$chroot_tarball.part" "$chroot_tarball"
  rm -rf --one-file-system "$dir" "$dir.log"
  echo "chroot: minbase tarball made in $((SECONDS - start)) s: $chroot_tarball"
}

# Unpacks a new chroot into a new folder, named in $chroot_dir; /proc, /sys
# and /dev (with /dev/pts, which the serial tests' pseudo-terminals need) are
# mounted in it. (Not called in $(...): the list of chroots to remove is kept
# in this shell.)
chroot_new() {
  chroot_ensure_tarball
  local dir
  dir=$(mktemp -d /var/tmp/morvane-chroot.XXXXXX)
  chroot_dirs+=("$dir")
  tar -C "$dir" -xf "$chroot_tarball"
  # Its root as any system's, open to every user (the tarball keeps the
  # mode of the temporary folder debootstrap ran in).
  chmod 755 "$dir"
  # Its root a mount point of its own, as a build daemon's chroot is: a test
  # may then make the mounts below / private in a namespace of its own.
  mount --bind "$dir" "$dir"
  mount --make-private "$dir"
  mount -t proc proc "$dir/proc"
  mount -t sysfs sysfs "$dir/sys"
  mount --rbind /dev "$dir/dev"
  mount --make-rslave "$dir/dev"
  # The packages apt fetches stay in the cache for the next chroot: only the
  # first build downloads the Build-Depends (apt checks each against the
  # index it has just fetched, so an old one is never installed).
  mkdir -p "$chroot_cache/apt-archives/partial"
  mount --bind "$chroot_cache/apt-archives" "$dir/var/cache/apt/archives"
  cp /etc/resolv.conf "$dir/etc/resolv.conf"
  # No daemon starts in the chroot when a package is installed.
  printf '#!/bin/sh\nexit 101\n' >"$dir/usr/sbin/policy-rc.d"
  chmod 755 "$dir/usr/sbin/policy-rc.d"
  chroot_dir=$dir
}

# Runs a command as root in the chroot $1 (to set it up: installing packages).
chroot_run() {
  local dir=$1
  shift
  chroot "$dir" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@"
}

# Runs a command in the chroot $2 as its user $1 (made with a home in
# /home): a build daemon builds as a normal user.
chroot_run_as() {
  local user=$1 dir=$2
  shift 2
  chroot --userspec="$user:$user" "$dir" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME="/home/$user" \
    USER="$user" LOGNAME="$user" LANG=C.UTF-8 "$@"
}

chroot_cleanup() {
  local dir
  for dir in "${chroot_dirs[@]}"; do
    # Deepest first (dev/pts before dev, everything before the root's bind).
    findmnt -rn -o TARGET | grep -E "^$dir(/|\$)" | sort -ru | while IFS= read -r mount; do
      umount "$mount" 2>/dev/null || umount -l "$mount" 2>/dev/null || true
    done
    # Nothing of the host is left mounted under it before it goes.
    if findmnt -rn -o TARGET | grep -q "^$dir\(/\|\$\)"; then
      echo "chroot: $dir still has mounts; left in place, remove it by hand" >&2
    else
      rm -rf --one-file-system "$dir"
    fi
  done
}
