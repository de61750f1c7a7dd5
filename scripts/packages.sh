# SPDX-License-Identifier: GPL-3.0-or-later
# Debian packages the build needs, sourced by the other scripts.
BUILD_PACKAGES=(g++ cmake ninja-build pkg-config qt6-base-dev libgtest-dev libgmock-dev)
# The dialogs' font is a Song (Ming) face; this one renders the CJK texts and
# the full-width punctuation of the messages.
RUN_PACKAGES=(fonts-arphic-uming)
# libFuzzer targets: clang with its runtime libraries (scripts/fuzz.sh).
FUZZ_PACKAGES=(clang libclang-rt-14-dev)
# morvane-cli parses its command line with CLI11 (header-only); every build needs it.
CLI_PACKAGES=(libcli11-dev)
BUILD_PACKAGES+=("${CLI_PACKAGES[@]}")
# Its tests: the progress bars on a real terminal, and the completion scripts
# run by each shell they are for.
CLI_TEST_PACKAGES=(tmux zsh fish)
BUILD_PACKAGES+=("${CLI_TEST_PACKAGES[@]}")
# The ROM image writer's tests: small btrfs, XFS and FAT file systems in loop
# images, FAT through FUSE where the kernel has no vfat.
FILE_TEST_PACKAGES=(btrfs-progs xfsprogs dosfstools fusefat)
BUILD_PACKAGES+=("${FILE_TEST_PACKAGES[@]}")
# Building the Debian packages (scripts/package.sh; what the build itself
# needs is debian/control's Build-Depends).
PACKAGE_PACKAGES=(debhelper dpkg-dev fakeroot lintian)
# CI's package stage (scripts/ci-package.sh): the build and the install in
# clean chroots, then the installed program tried under a virtual X server.
CI_PACKAGE_PACKAGES=(debootstrap desktop-file-utils appstream
                     xvfb xauth openbox xdotool x11-utils dbus-daemon at-spi2-core python3-pyatspi)
# The Windows build: the mingw-w64 cross compiler (POSIX threads flavour),
# GoogleTest's source to build it with, Wine to run the tests, zip to pack,
# unzip to check the zip, wixl and msitools (msibuild, msiinfo) to build the
# installer and look into it.
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix googletest wine wine64 zip unzip wixl msitools)
# The desktop test: a real X server, a window manager, key presses through
# XTEST and the accessibility bus read from Python.
DESKTOP_TEST_PACKAGES=(xvfb xauth openbox xdotool x11-utils dbus-daemon at-spi2-core python3-pyatspi fonts-arphic-uming)
# The Windows program's desktop tests (ctest --preset windows): Wine on a
# virtual X display with a window manager, driven through X.
WINDOWS_DESKTOP_PACKAGES=(wine64 xvfb xauth openbox xdotool x11-utils fonts-arphic-uming)
# The driver rig (scripts/drivers/rig.sh): a QEMU guest on Debian's stock
# kernel with a busybox initramfs, udev in the guest, and the tools the rig's
# scripts use to unpack the kernel, pack the initramfs and talk to QEMU.
DRIVER_PACKAGES=(qemu-system-x86 linux-image-amd64 busybox-static udev systemd python3 cpio xz-utils file time)
