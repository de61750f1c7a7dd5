// SPDX-License-Identifier: GPL-3.0-or-later
// Which serial ports this Linux PC has, read from sysfs and udev's by-path
// and by-id links, and who holds one, read from /proc.

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>
#include <utility>

#include "base/device_behind.h"
#include "link/port_list.h"
#include "port_holders.h"
#include "port_list_platform.h"
#include "system_tree_unix.h"

namespace morvane {

namespace fs = std::filesystem;
using system_tree::EntryNames;
using system_tree::FirstLine;
using system_tree::ProgramName;
using system_tree::NumberAfter;

namespace {

bool IsAdapterName(std::string_view name) {
  return NumberAfter(name, "ttyUSB").has_value() || NumberAfter(name, "ttyACM").has_value();
}

bool Exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

// The serial8250 driver registers ttyS0..ttyS3 whether or not a UART answers;
// those without one report type 0 (PORT_UNKNOWN).
std::string UartDescription(std::uint64_t type) {
  static constexpr std::pair<std::uint64_t, const char*> NAMES[] = {
      {1, "8250"}, {2, "16450"}, {3, "16550"}, {4, "16550A"}, {6, "16650"}, {7, "16650V2"},
      {8, "16750"}, {10, "16C950"}, {12, "16850"}};
  for (const auto& [number, name] : NAMES) {
    if (number == type) return std::string(name) + " UART";
  }
  return "on-board UART";
}

// The USB device's product string sits one level above the interface, which is
// the tty's device for ACM and the parent of that device for USB serial.
std::string AdapterDescription(const fs::path& ttyClassDir, std::string_view name) {
  std::error_code ec;
  fs::path dir = fs::canonical(ttyClassDir / "device", ec);
  for (int level = 0; !ec && level < 3 && !dir.empty(); ++level) {
    const std::string product = FirstLine(dir / "product");
    if (!product.empty()) return product;
    dir = dir.parent_path();
  }
  return NumberAfter(name, "ttyACM") ? "USB modem (ACM)" : "USB serial adapter";
}

// The USB device's serial number, beside its product string; "" when it has none.
std::string AdapterSerialNumber(const fs::path& ttyClassDir) {
  std::error_code ec;
  fs::path dir = fs::canonical(ttyClassDir / "device", ec);
  for (int level = 0; !ec && level < 3 && !dir.empty(); ++level) {
    const std::string serial = FirstLine(dir / "serial");
    if (!serial.empty()) return serial;
    dir = dir.parent_path();
  }
  return "";
}

// udev's by-id links, by the name of the tty each points to; the first link
// in name order where several point to one tty.
std::vector<std::pair<std::string, std::string>> ByIdLinks(const fs::path& byIdDir) {
  std::vector<std::string> links = EntryNames(byIdDir);
  std::sort(links.begin(), links.end());
  std::vector<std::pair<std::string, std::string>> found;
  for (const std::string& link : links) {
    std::error_code ec;
    const fs::path target = fs::read_symlink(byIdDir / link, ec);
    if (!ec) found.emplace_back(target.filename().string(), (byIdDir / link).string());
  }
  return found;
}

// A character device is a terminal line when sysfs files it under tty; Unix98
// pseudo-terminal slaves (majors 136 to 143) have no sysfs entry. Anything
// else that is no character device (a fake tree's plain file) is left to Open.
bool IsTerminalDevice(const std::string& device, const fs::path& sys) {
  struct stat info {};
  if (::stat(device.c_str(), &info) != 0) return true;
  if (S_ISDIR(info.st_mode)) return false;
  if (!S_ISCHR(info.st_mode)) return true;
  const unsigned int major = ::major(info.st_rdev);
  if (major >= 136 && major <= 143) return true;
  std::error_code ec;
  const fs::path subsystem = fs::read_symlink(
      sys / "dev" / "char" / (std::to_string(major) + ":" + std::to_string(::minor(info.st_rdev))) / "subsystem",
      ec);
  return !ec && subsystem.filename() == "tty";
}

// Whether the exclusive flag is set on `device`, which no process holds: opening
// it fails with EBUSY, or for root succeeds and shows the flag.
bool ExclusiveFlagLeft(const std::string& device) {
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == EBUSY;
  int exclusive = 0;
  const bool set = ::ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0;
  ::close(fd);
  return set;
}

struct NamedPort {
  std::string name;
  std::uint64_t number;  // ttyS3, ttyUSB3 and ttyACM3 are all 3
  std::uint64_t uartType = 0;
};

}  // namespace

std::vector<PortInfo> ListSerialPorts(const SystemRoots& roots) {
  const fs::path ttyClass = fs::path(roots.sys) / "class" / "tty";
  const fs::path dev = roots.dev;
  std::vector<PortInfo> ports;

  std::vector<NamedPort> uarts;
  for (const std::string& name : EntryNames(ttyClass)) {
    const auto number = NumberAfter(name, "ttyS");
    if (!number) continue;
    std::uint64_t type = 0;
    const std::string text = FirstLine(ttyClass / name / "type");
    std::from_chars(text.data(), text.data() + text.size(), type);
    if (type != 0 && Exists(dev / name)) uarts.push_back({name, *number, type});
  }
  std::sort(uarts.begin(), uarts.end(),
            [](const NamedPort& a, const NamedPort& b) { return a.number < b.number; });
  for (const NamedPort& uart : uarts) {
    ports.push_back({(dev / uart.name).string(), UartDescription(uart.uartType)});
  }

  const auto byId = ByIdLinks(dev / "serial" / "by-id");
  std::set<std::string> listed;
  auto addAdapter = [&](const std::string& name) {
    if (!listed.insert(name).second || !Exists(dev / name)) return;
    PortInfo info{(dev / name).string(), AdapterDescription(ttyClass / name, name)};
    info.serialNumber = AdapterSerialNumber(ttyClass / name);
    const auto link = std::find_if(byId.begin(), byId.end(), [&](const auto& entry) { return entry.first == name; });
    if (link != byId.end()) info.byId = link->second;
    ports.push_back(std::move(info));
  };
  std::vector<std::string> byPath = EntryNames(dev / "serial" / "by-path");
  std::sort(byPath.begin(), byPath.end());
  for (const std::string& link : byPath) {
    std::error_code ec;
    const fs::path target = fs::read_symlink(dev / "serial" / "by-path" / link, ec);
    if (ec) continue;
    const std::string name = target.filename().string();
    if (IsAdapterName(name)) addAdapter(name);
  }
  // Without udev there are no by-path links; such adapters follow, by kind and number.
  std::vector<NamedPort> rest;
  for (const std::string& name : EntryNames(ttyClass)) {
    if (IsAdapterName(name) && listed.count(name) == 0) {
      rest.push_back({name, NumberAfter(name, "ttyACM").value_or(0) +
                                NumberAfter(name, "ttyUSB").value_or(0)});
    }
  }
  std::sort(rest.begin(), rest.end(), [](const NamedPort& a, const NamedPort& b) {
    const std::string_view kindA = std::string_view(a.name).substr(0, 6);
    const std::string_view kindB = std::string_view(b.name).substr(0, 6);
    return kindA != kindB ? kindA < kindB : a.number < b.number;
  });
  for (const NamedPort& port : rest) addAdapter(port.name);
  return ports;
}

std::string DefaultComDevice(std::int64_t port, const SystemRoots& roots) {
  if (port < 1) return "";
  const std::vector<PortInfo> ports = ListSerialPorts(roots);
  if (static_cast<std::uint64_t>(port) > ports.size()) return "";
  return ports[static_cast<std::size_t>(port - 1)].device;
}

namespace {

// The name udev gives a USB adapter's link: "usb-" ID_SERIAL "-if" two hex
// digits (the interface), then "-port" N when the adapter has several ports.
bool IsUsbByIdName(std::string_view name) {
  if (name.rfind("usb-", 0) != 0) return false;
  const std::size_t port = name.rfind("-port");
  if (port != std::string_view::npos && port + 5 < name.size() &&
      std::all_of(name.begin() + static_cast<std::ptrdiff_t>(port + 5), name.end(),
                  [](char c) { return c >= '0' && c <= '9'; })) {
    name = name.substr(0, port);
  }
  const std::size_t interface = name.rfind("-if");
  return interface != std::string_view::npos && interface > 4 && interface + 5 == name.size() &&
         std::isxdigit(static_cast<unsigned char>(name[interface + 3])) &&
         std::isxdigit(static_cast<unsigned char>(name[interface + 4]));
}

}  // namespace

std::string SerialByIdPath(std::string_view name, const SystemRoots& roots) {
  // The name alone: anything with a separator, or a dot path, is no by-id name.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos) return "";
  const fs::path link = fs::path(roots.dev) / "serial" / "by-id" / std::string(name);
  std::error_code ec;
  // An adapter that is unplugged now has no link, and udev may take its link
  // away for a moment as it settles a replug: a name of udev's form for a
  // USB adapter stands for its link all the same.
  return fs::is_symlink(link, ec) || IsUsbByIdName(name) ? link.string() : "";
}

bool ProbeSeesHolders() { return true; }

PortAccess ProbePort(const std::string& device, const SystemRoots& roots) {
  PortAccess access;
  if (device.empty()) return access;
  if (::faccessat(AT_FDCWD, device.c_str(), R_OK | W_OK, AT_EACCESS) != 0) {
    const int err = errno;
    access.state = (err == EACCES || err == EPERM || err == EROFS) ? PortState::NO_PERMISSION : PortState::NO_DEVICE;
    access.systemCode = err;
    access.systemText = std::strerror(err);
    if (access.state == PortState::NO_PERMISSION) AddDeviceOwnership(access, device);
    return access;
  }
  if (!IsTerminalDevice(device, roots.sys)) {
    access.state = PortState::NOT_SERIAL;
    return access;
  }
  // A console is never opened, whoever holds it.
  if (IsSystemConsole(device, roots)) {
    access.state = PortState::CONSOLE;
    return access;
  }
  bool selfHolds = false;
  access = FindHolder(device, roots, &selfHolds);
  if (access.state != PortState::FREE) return access;

  std::error_code ec;
  const fs::path canonical = fs::weakly_canonical(device, ec);
  std::optional<std::uint64_t> ptyNumber;
  if (canonical.parent_path() == "/dev/pts") ptyNumber = NumberAfter(canonical.filename().string(), "");
  // A pty's exclusive flag outlives the program that set it for as long as
  // the other end is open. Opening a pty touches no modem lines; a real
  // line's flag goes with its last close.
  if (ptyNumber && !selfHolds && ExclusiveFlagLeft(device)) {
    access.state = PortState::IN_USE;
    access.lockedByEndedProgram = true;
    // Ending the other end's program frees the pty, and its flag with it.
    const std::int64_t otherEnd = PtyMasterHolder(*ptyNumber, roots);
    if (otherEnd > 0) {
      access.otherEndName = ProgramName(fs::path(roots.proc) / std::to_string(otherEnd));
      access.otherEndPid = otherEnd;
    }
  }
  return access;
}

std::string UsbSerialNumber(const std::string& device, const SystemRoots& roots) {
  std::error_code ec;
  // Nothing there now, or a link that leads nowhere now.
  if (!fs::exists(device, ec)) return "";
  const std::string name = fs::path(DeviceBehind(device)).filename().string();
  if (!IsAdapterName(name)) return "";
  return AdapterSerialNumber(fs::path(roots.sys) / "class" / "tty" / name);
}

}  // namespace morvane
