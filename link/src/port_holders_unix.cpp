// SPDX-License-Identifier: GPL-3.0-or-later
// Who holds a device, read from /proc: each process's descriptors, and the
// file locks the kernel lists in /proc/locks; which devices are consoles,
// from /proc/consoles and /sys/class/tty/console/active.

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "port_holders.h"
#include "system_tree_unix.h"

namespace morvane {

namespace fs = std::filesystem;
using system_tree::EntryNames;
using system_tree::FirstLine;
using system_tree::ProgramName;
using system_tree::NumberAfter;

namespace {

// The process ids under `proc`, lowest first, so that the same holder is
// named each time.
std::vector<std::uint64_t> ProcessIds(const fs::path& proc) {
  std::vector<std::uint64_t> pids;
  for (const std::string& name : EntryNames(proc)) {
    if (const auto pid = NumberAfter(name, "")) pids.push_back(*pid);
  }
  std::sort(pids.begin(), pids.end());
  return pids;
}

// Whether process `pid` holds the master side of pseudo-terminal `ptyNumber`:
// it is the other end of the line, as a receiver emulator is.
bool HoldsPtyMaster(const fs::path& procPid, std::uint64_t ptyNumber) {
  std::error_code ec;
  for (const std::string& fd : EntryNames(procPid / "fd")) {
    const fs::path target = fs::read_symlink(procPid / "fd" / fd, ec);
    if (ec || (target != "/dev/ptmx" && target != "/dev/pts/ptmx")) continue;
    std::ifstream info(procPid / "fdinfo" / fd);
    std::string key;
    std::uint64_t index = 0;
    while (info >> key) {
      if (key == "tty-index:" && info >> index && index == ptyNumber) return true;
    }
  }
  return false;
}

// The process holding a whole-file lock (flock) on the file with this device
// and inode, from /proc/locks, which every user may read; 0 when none. A
// line reads "1: FLOCK  ADVISORY  WRITE 4242 00:05:1234 0 EOF"; one with
// "->" is a process waiting for the lock, not holding it.
std::int64_t LockHolder(const fs::path& locksFile, const struct stat& file, std::int64_t self) {
  std::ifstream locks(locksFile);
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string id, kind, mode, access, where;
    std::int64_t pid = 0;
    if (!(fields >> id >> kind) || kind != "FLOCK") continue;
    if (!(fields >> mode >> access >> pid >> where)) continue;
    unsigned int major = 0, minor = 0;
    unsigned long long inode = 0;
    if (std::sscanf(where.c_str(), "%x:%x:%llu", &major, &minor, &inode) != 3) continue;
    if (major == ::major(file.st_dev) && minor == ::minor(file.st_dev) && inode == file.st_ino && pid != self) {
      return pid;
    }
  }
  return 0;
}

}  // namespace

std::int64_t PtyMasterHolder(std::uint64_t ptyNumber, const SystemRoots& roots) {
  const fs::path proc = roots.proc;
  const std::uint64_t self = static_cast<std::uint64_t>(::getpid());
  for (const std::uint64_t pid : ProcessIds(proc)) {
    if (pid != self && HoldsPtyMaster(proc / std::to_string(pid), ptyNumber)) return static_cast<std::int64_t>(pid);
  }
  return 0;
}

PortAccess FindHolder(const std::string& device, const SystemRoots& roots, bool* selfHolds) {
  PortAccess access;
  access.state = PortState::FREE;
  if (selfHolds != nullptr) *selfHolds = false;
  std::error_code ec;
  const fs::path canonical = fs::weakly_canonical(device, ec);
  std::optional<std::uint64_t> ptyNumber;
  if (canonical.parent_path() == "/dev/pts") ptyNumber = NumberAfter(canonical.filename().string(), "");
  const std::int64_t self = ::getpid();
  const fs::path proc = roots.proc;

  std::int64_t holder = 0;
  for (const std::uint64_t number : ProcessIds(proc)) {
    const std::int64_t pid = static_cast<std::int64_t>(number);
    const fs::path dir = proc / std::to_string(number);
    bool holds = false;
    // Other users' descriptors cannot be read without root: such a process
    // is seen only through its lock, below.
    for (const std::string& fd : EntryNames(dir / "fd")) {
      const fs::path target = fs::read_symlink(dir / "fd" / fd, ec);
      if (!ec && (target == device || target == canonical)) {
        holds = true;
        break;
      }
    }
    if (!holds) continue;
    if (pid == self) {
      if (selfHolds != nullptr) *selfHolds = true;
      continue;
    }
    if (ptyNumber && HoldsPtyMaster(dir, *ptyNumber)) continue;
    if (holder == 0) holder = pid;
  }
  // The lock holder is the program that set the exclusive flag (this one
  // takes both): it is the one to close, whoever else has the device open.
  struct stat file {};
  if (::stat(device.c_str(), &file) == 0) {
    const std::int64_t locker = LockHolder(proc / "locks", file, self);
    if (locker > 0 && !(ptyNumber && HoldsPtyMaster(proc / std::to_string(locker), *ptyNumber))) holder = locker;
  }
  if (holder == 0) return access;
  access.state = PortState::IN_USE;
  access.holderName = ProgramName(proc / std::to_string(holder));
  access.holderPid = holder;
  return access;
}

namespace {

// A console's device number "4:64" as /proc/consoles and sysfs write it.
std::string DeviceNumber(dev_t device) {
  return std::to_string(::major(device)) + ":" + std::to_string(::minor(device));
}

}  // namespace

bool IsSystemConsole(const std::string& device, const SystemRoots& roots) {
  std::error_code ec;
  const fs::path canonical = fs::weakly_canonical(device, ec);
  // /dev/console passes what is sent on it to whichever line is the console;
  // in a container it may be a pseudo-terminal of its own.
  if (canonical == "/dev/console") return true;
  const std::string name = canonical.filename().string();
  struct stat info {};
  const bool isDevice = ::stat(device.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
  const std::string number = isDevice ? DeviceNumber(info.st_rdev) : "";
  // /dev/console itself (5:1) passes the kernel's messages to whichever line is the console.
  if (isDevice && number == "5:1") return true;
  const auto matches = [&](const std::string& consoleName, const std::string& consoleNumber) {
    // A device named as a console (a test's tree holds plain files), or one with its number.
    return (!consoleName.empty() && consoleName == name) || (!number.empty() && consoleNumber == number);
  };
  // "ttyS0                -W- (EC p a)    4:64": the name first, the number last.
  std::ifstream consoles(fs::path(roots.proc) / "consoles");
  std::string line;
  while (std::getline(consoles, line)) {
    std::istringstream fields(line);
    std::string consoleName, field, last;
    fields >> consoleName;
    while (fields >> field) last = field;
    if (matches(consoleName, last)) return true;
  }
  // "tty0 ttyS0": the names alone; each one's number is beside it in sysfs.
  const fs::path ttyClass = fs::path(roots.sys) / "class" / "tty";
  std::istringstream active(FirstLine(ttyClass / "console" / "active"));
  std::string consoleName;
  while (active >> consoleName) {
    if (matches(consoleName, FirstLine(ttyClass / consoleName / "dev"))) return true;
  }
  return false;
}

}  // namespace morvane
