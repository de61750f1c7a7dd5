#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The driver rig: a throw-away QEMU guest running Debian's stock kernel whose
# /dev/ttyS1 (8250, 16550A) and /dev/ttyUSB0 (ftdi_sio on xHCI) are wired to
# morvane-receiver processes here. The guest sees this machine's root
# read-only (changes go to a tmpfs) and so runs this build tree's programs.
#
#   rig.sh up RUN [--paced]   boot the guest, receivers unpaced unless --paced
#   rig.sh run RUN CMD...     run CMD in the guest as root, in RUN, with sh; its
#                             output, its exit code
#   rig.sh qmp RUN JSON       one QEMU monitor command, e.g. '{"execute":"query-status"}'
#   rig.sh unplug RUN         pull the USB adapter out (device_del)
#   rig.sh plug RUN           put it back (device_add), with the same serial number
#   rig.sh receiver RUN NAME [OPTION...]
#                             restart receiver NAME (s1 or usb) with these fault
#                             options (none: as `up` started it); the guest keeps
#                             its device, now wired to the new receiver
#   rig.sh down RUN           power the guest off, stop the receivers
#
# RUN is a folder of this machine shared read-write with the guest at the same
# path; it holds the receivers' links and logs (s1.log, usb.log) and the commands.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
cache=$root/build/drivers
receiver=$root/build/default/emulator/morvane-receiver

# The USB adapter's serial number.
ADAPTER_SERIAL=MV4G0301

die() { echo "rig: $*" >&2; exit 1; }

kernel_version() { ls /lib/modules | sort -V | grep -- '-amd64$' | tail -1; }

# QEMU boots the ELF vmlinux (PVH) at once, skipping the in-guest decompression.
vmlinux() {
  local v=$1 out=$cache/vmlinux-$1
  if [[ ! -s $out ]]; then
    mkdir -p "$cache"
    local offset
    offset=$(python3 -c 'import sys; print(open(sys.argv[1],"rb").read().find(b"\xfd7zXZ\x00"))' "/boot/vmlinuz-$v")
    ((offset >= 0)) || die "no xz stream in /boot/vmlinuz-$v"
    tail -c +$((offset + 1)) "/boot/vmlinuz-$v" | xz -dc >"$out.tmp" 2>/dev/null || true
    [[ $(head -c 4 "$out.tmp" | od -An -c | tr -d ' ') == 177ELF ]] || die "could not extract vmlinux"
    mv "$out.tmp" "$out"
  fi
  echo "$out"
}

initramfs() {
  local v=$1 out=$cache/initramfs-$1.cpio.gz
  if [[ ! -s $out || $here/guest-init.sh -nt $out ]]; then
    local tree=$cache/initramfs-tree
    rm -rf "$tree"
    mkdir -p "$tree"/{bin,modules,proc,sys,dev}
    cp /bin/busybox "$tree/bin/busybox"
    file -L "$tree/bin/busybox" 2>/dev/null | grep -q 'statically linked' || ldd /bin/busybox 2>&1 | grep -q 'not a dynamic' ||
      die "/bin/busybox is not static (install busybox-static)"
    for m in virtio_ring virtio virtio_pci_legacy_dev virtio_pci_modern_dev virtio_pci netfs fscache \
             9pnet 9pnet_virtio 9p overlay usb-common usbcore xhci-hcd xhci-pci usbserial ftdi_sio; do
      local f
      f=$(find "/lib/modules/$v/kernel" -name "$m.ko" -o -name "${m//-/_}.ko" | head -1)
      [[ -n $f ]] || die "module $m not found for $v"
      cp "$f" "$tree/modules/$m.ko"
    done
    cp "$here/guest-init.sh" "$tree/init"
    chmod +x "$tree/init"
    (cd "$tree" && find . | cpio -o -H newc --quiet | gzip -1) >"$out.tmp"
    mv "$out.tmp" "$out"
  fi
  echo "$out"
}

# A ROM image file: signature $2, then $3 blocks of random bytes.
rom() {
  { printf '%s' "$2"; head -c $(($3 * 4096)) /dev/urandom; } >"$1"
}

# Waits up to $2 seconds for file $1.
source "$here/../lib/poll.sh"
wait_for() { poll "$2" test -e "$1"; }

qmp() {
  python3 - "$1/qmp.sock" "$2" <<'PY'
import json, socket, sys
s = socket.socket(socket.AF_UNIX)
s.connect(sys.argv[1])
f = s.makefile("rw")
f.readline()
def call(cmd):
    f.write(cmd + "\n"); f.flush()
    while True:
        reply = json.loads(f.readline())
        if "return" in reply or "error" in reply:
            return reply
call('{"execute":"qmp_capabilities"}')
reply = call(sys.argv[2])
print(json.dumps(reply))
sys.exit(1 if "error" in reply else 0)
PY
}

# Starts receiver $2 (s1 or usb) of RUN $1 with the fault options that follow.
start_receiver() {
  local run=$1 name=$2 speed=(--fast)
  shift 2
  [[ -e $run/paced ]] && speed=()
  "$receiver" "${speed[@]}" --rom "$run/$name-rom.bin" --link "$run/$name.link" --save "$run/$name-upgraded.bin" \
    "$@" >>"$run/$name.log" 2>&1 &
  echo $! >"$run/$name.pid"
  wait_for "$run/$name.link" 10 || die "receiver $name did not start"
}

stop_receiver() {
  local pid
  pid=$(cat "$1/$2.pid")
  kill "$pid" 2>/dev/null || true
  kill -CONT "$pid" 2>/dev/null || true
  for ((i = 0; i < 100; i++)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
}

# A new receiver behind one of the guest's devices. The UART's chardev is
# switched to the new pseudo-terminal (chardev-change), so ttyS1 stays; QEMU's
# USB adapter cannot switch, so it is pulled out, given a new chardev and
# plugged in again, and the guest names it ttyUSB0 again.
restart_receiver() {
  local run=$1 name=$2
  shift 2
  local backend="{\"type\":\"serial\",\"data\":{\"device\":\"$run/$name.link\"}}"
  case $name in
    s1)
      stop_receiver "$run" s1
      start_receiver "$run" s1 "$@"
      qmp "$run" "{\"execute\":\"chardev-change\",\"arguments\":{\"id\":\"s1\",\"backend\":$backend}}" >/dev/null ||
        die "QEMU did not take the new receiver s1"
      ;;
    usb)
      unplug "$run"
      stop_receiver "$run" usb
      qmp "$run" '{"execute":"chardev-remove","arguments":{"id":"u1"}}' >/dev/null || die "chardev-remove u1 failed"
      start_receiver "$run" usb "$@"
      qmp "$run" "{\"execute\":\"chardev-add\",\"arguments\":{\"id\":\"u1\",\"backend\":$backend}}" >/dev/null ||
        die "QEMU did not take the new receiver usb"
      plug "$run" >/dev/null ||
        die "the adapter did not come back"
      run_in_guest "$run" 'for i in $(seq 100); do [ -e /dev/ttyUSB0 ] && break; sleep 0.1; done; udevadm settle' >/dev/null
      ;;
    *) die "no receiver $name" ;;
  esac
}

up() {
  local run=$1 paced=${2:-}
  [[ -x $receiver ]] || die "build first: $receiver is missing"
  mkdir -p "$run/cmd"
  rm -f "$run/ready" "$run"/cmd/*
  cp "$here/guest-serve.sh" "$run/guest-serve.sh"
  local v
  v=$(kernel_version)
  [[ -n $v ]] || die "no kernel in /lib/modules (install linux-image-amd64)"
  local kernel initrd
  kernel=$(vmlinux "$v")
  initrd=$(initramfs "$v")
  rm -f "$run/paced"
  [[ $paced == --paced ]] && touch "$run/paced"
  # Software no test can guess: 1 MiB on the UART (slow under emulation),
  # 2 MiB on the adapter, long enough for an unplug to come in the middle.
  rom "$run/s1-rom.bin" QD_RomFtaAMD1 256
  rom "$run/usb-rom.bin" QD_RomFtaSST2 512
  rm -f "$run"/*-upgraded.bin "$run"/*.log
  start_receiver "$run" s1
  start_receiver "$run" usb
  qemu-system-x86_64 -accel tcg -cpu max -machine q35 -smp 1 -m 512 -nodefaults -display none -no-reboot \
    -kernel "$kernel" -initrd "$initrd" \
    -append "console=ttyS0 quiet panic=-1 morvane.run=$run" \
    -chardev file,id=con,path="$run/console.log" -serial chardev:con \
    -chardev serial,id=s1,path="$run/s1.link" -serial chardev:s1 \
    -device qemu-xhci,id=x -chardev serial,id=u1,path="$run/usb.link" \
    -device usb-serial,id=usbserial,bus=x.0,chardev=u1,serial=$ADAPTER_SERIAL \
    -virtfs local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap \
    -virtfs local,path="$run",mount_tag=runfolder,security_model=none \
    -qmp unix:"$run/qmp.sock",server=on,wait=off \
    >"$run/qemu.log" 2>&1 &
  echo $! >"$run/qemu.pid"
  if ! wait_for "$run/ready" 180; then
    tail -20 "$run/console.log" >&2 || true
    down "$run"
    die "the guest did not come up"
  fi
}

run_in_guest() {
  local run=$1
  shift
  [[ -e $run/ready ]] || die "no guest is up for $run"
  local id
  id=$(date +%s%N)-$$-$RANDOM
  printf '%s\n' "$*" >"$run/cmd/$id.tmp"
  mv "$run/cmd/$id.tmp" "$run/cmd/$id.sh"
  while [[ ! -e $run/cmd/$id.rc ]]; do
    kill -0 "$(cat "$run/qemu.pid")" 2>/dev/null || die "the guest has gone"
    sleep 0.1
  done
  cat "$run/cmd/$id.out"
  local rc
  rc=$(cat "$run/cmd/$id.rc")
  rm -f "$run/cmd/$id".*
  return "$rc"
}

# Pulls the USB adapter out. QEMU (7.2) crashes when bytes reach the adapter
# while it is being removed, so its receiver holds them back for that moment;
# on the guest's side the line just goes quiet as it does on a real unplug.
unplug() {
  local run=$1 pid
  pid=$(cat "$run/usb.pid")
  kill -STOP "$pid"
  sleep 0.3  # QEMU hands the guest what the receiver had already sent
  qmp "$run" '{"execute":"device_del","arguments":{"id":"usbserial"}}' >/dev/null || { kill -CONT "$pid"; die "device_del failed"; }
  for ((i = 0; i < 50; i++)); do
    qmp "$run" '{"execute":"qom-list","arguments":{"path":"/machine/peripheral"}}' | grep -q '"name": "usbserial"' || break
    sleep 0.1
  done
  kill -CONT "$pid"
}

# Puts the USB adapter (back) in. It keeps its serial number, as a real one
# does (QEMU's own is made from the socket, which changes from plug to plug),
# so its /dev/serial/by-id name stays the same.
plug() {
  qmp "$1" "{\"execute\":\"device_add\",\"arguments\":{\"driver\":\"usb-serial\",\"id\":\"usbserial\",\"bus\":\"x.0\",\"chardev\":\"u1\",\"serial\":\"$ADAPTER_SERIAL\"}}"
}

down() {
  local run=$1 pid
  touch "$run/cmd/halt"
  if [[ -e $run/qemu.pid ]]; then
    pid=$(cat "$run/qemu.pid")
    for ((i = 0; i < 100; i++)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill "$pid" 2>/dev/null || true
    rm -f "$run/qemu.pid"
  fi
  for f in s1 usb; do
    if [[ -e $run/$f.pid ]]; then
      kill "$(cat "$run/$f.pid")" 2>/dev/null || true
      rm -f "$run/$f.pid"
    fi
  done
  rm -f "$run/ready"
}

cmd=${1:-}
[[ $# -ge 2 ]] || die "usage: rig.sh up|run|qmp|unplug|plug|down RUN [...]"
run=$(mkdir -p "$2" && cd "$2" && pwd)
shift 2
case $cmd in
  up) up "$run" "$@" ;;
  run) run_in_guest "$run" "$@" ;;
  qmp) qmp "$run" "$1" ;;
  unplug) unplug "$run" ;;
  receiver) restart_receiver "$run" "$@" ;;
  plug) plug "$run" ;;
  down) down "$run" ;;
  *) die "unknown command $cmd" ;;
esac
