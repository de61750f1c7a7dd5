// SPDX-License-Identifier: GPL-3.0-or-later
// The port list on Windows: Com n is COMn, so the list only serves the
// descriptions. The serial ports present are the values of the system's
// SERIALCOMM key, each naming one "COMn".

#include <windows.h>

#include <algorithm>
#include <cstdlib>

#include "port_list_platform.h"

namespace morvane {

namespace {

// COM ports sort by number: COM2 before COM10.
long ComNumber(const std::string& device) {
  return device.size() > 3 ? std::strtol(device.c_str() + 3, nullptr, 10) : 0;
}

}  // namespace

std::vector<PortInfo> ListSerialPorts(const SystemRoots&) {
  std::vector<PortInfo> ports;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_QUERY_VALUE, &key) !=
      ERROR_SUCCESS) {
    return ports;
  }
  for (DWORD i = 0;; ++i) {
    char name[256];
    DWORD nameLength = sizeof name;
    char data[256];
    DWORD dataLength = sizeof data - 1;
    DWORD type = 0;
    const LONG result = RegEnumValueA(key, i, name, &nameLength, nullptr, &type,
                                      reinterpret_cast<BYTE*>(data), &dataLength);
    if (result == ERROR_NO_MORE_ITEMS) break;
    if (result != ERROR_SUCCESS || type != REG_SZ) continue;
    data[dataLength] = '\0';
    // The value name is the driver's device, e.g. \Device\Serial0.
    ports.push_back({data, nameLength > 0 ? std::string(name, nameLength) : std::string("serial port")});
  }
  RegCloseKey(key);
  std::sort(ports.begin(), ports.end(),
            [](const PortInfo& a, const PortInfo& b) { return ComNumber(a.device) < ComNumber(b.device); });
  return ports;
}

std::string DefaultComDevice(std::int64_t port, const SystemRoots&) { return "COM" + std::to_string(port); }

std::string SerialByIdPath(std::string_view, const SystemRoots&) { return ""; }

std::string UsbSerialNumber(const std::string&, const SystemRoots&) { return ""; }

bool ProbeSeesHolders() { return false; }

// Tells a missing device from a present one without opening it: opening a
// port would also set its modem lines. A port held by another program reads
// as FREE (ProbeSeesHolders); its Open then fails.
PortAccess ProbePort(const std::string& device, const SystemRoots&) {
  PortAccess access;
  // QueryDosDevice knows the bare name: "\\.\COM12" is asked as "COM12".
  const std::string name = device.rfind("\\\\.\\", 0) == 0 ? device.substr(4) : device;
  char target[1024];
  access.state = !name.empty() && QueryDosDeviceA(name.c_str(), target, sizeof target) != 0
                     ? PortState::FREE
                     : PortState::NO_DEVICE;
  return access;
}

}  // namespace morvane
