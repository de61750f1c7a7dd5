// SPDX-License-Identifier: GPL-3.0-or-later
// ports: the serial ports of this PC as the program numbers them.

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "cli/commands.h"
#include "cli/display_text.h"
#include "cli/exit_codes.h"
#include "cli/port_target.h"
#include "link/port_list.h"

namespace morvane {

namespace {

constexpr const char* NO_PORTS_TEXT =
    "no serial port found: connect the receiver's cable or adapter, or name its device with MORVANE_COM1";

// COM1 to COM4 are what the program can open; a longer list is numbered on.
constexpr std::int64_t PROGRAM_PORTS = 4;

struct ListedPort {
  std::int64_t com = 0;  // 0: no Com number reaches it
  std::string device;
  std::string description;
  PortAccess access;
};

// The access word, as the JSON "access" field has it, with what the user may
// want to know next: who holds the port, how to get permission.
std::string AccessText(const PortAccess& access) {
  if (access.state == PortState::NO_PERMISSION) return PORT_NO_PERMISSION_TEXT;  // "no permission: ..."
  // Who holds it, or the lock a program that ended left, in the words connect and the tooltips use.
  if (access.state == PortState::IN_USE) return DescribeAccess(access);
  return PortAccessWord(access.state);
}

std::vector<ListedPort> PortsInComOrder() {
  std::vector<ListedPort> listed;
  // A device named by MORVANE_COM<n> takes Com n from the n-th listed port.
  for (std::int64_t n = 1; n <= PROGRAM_PORTS; ++n) {
    const std::string variable = "MORVANE_COM" + std::to_string(n);
    const char* named = std::getenv(variable.c_str());
    if (named == nullptr || named[0] == '\0') continue;
    listed.push_back({n, named, "named by " + variable, ProbePort(named)});
  }
  const std::vector<PortInfo> ports = ListSerialPorts();
  for (std::size_t i = 0; i < ports.size(); ++i) {
    const std::int64_t n = static_cast<std::int64_t>(i) + 1;
    const std::int64_t com = ComPortDevice(n) == ports[i].device ? n : 0;
    listed.push_back({com, ports[i].device, ports[i].description, ProbePort(ports[i].device)});
  }
  // COM1 first, whichever way each Com number was found; unnumbered ports last, as listed.
  std::stable_sort(listed.begin(), listed.end(), [](const ListedPort& a, const ListedPort& b) {
    return (a.com == 0 ? INT64_MAX : a.com) < (b.com == 0 ? INT64_MAX : b.com);
  });
  return listed;
}

}  // namespace

int RunPorts(const CliRequest& request, OutputStreams streams) {
  const std::vector<ListedPort> ports = PortsInComOrder();
  if (request.output == OutputMode::Json) {
    for (const ListedPort& port : ports) {
      JsonLine json = JsonEvent("port");
      json.Number("com", port.com)
          .Text("device", port.device)
          .Text("description", port.description)
          .Text("access", PortAccessWord(port.access.state));
      if (port.access.state == PortState::IN_USE && port.access.holderPid > 0) {
        json.Text("holder", port.access.holderName).Number("pid", port.access.holderPid);
      }
      streams.out << json.Line();
    }
    streams.out << JsonEvent("result")
                       .Text("operation", "ports")
                       .Bool("ok", true)
                       .Number("exit_code", 0)
                       .Text("message", std::to_string(ports.size()) + (ports.size() == 1 ? " port" : " ports"))
                       .Number("ports", ports.size())
                       .Line()
                << std::flush;
    return EXIT_OK;
  }
  if (ports.empty()) {
    streams.err << "morvane-cli: " << NO_PORTS_TEXT << "\n";
    return EXIT_OK;
  }
  for (const ListedPort& port : ports) {
    // Device and description come from the system (a USB product string): escaped, as every field.
    streams.out << (port.com > 0 ? "COM" + std::to_string(port.com) : std::string("-")) << "\t"
                << TerminalText(port.device) << "\t" << TerminalText(port.description) << "\t"
                << TerminalText(AccessText(port.access)) << "\n";
  }
  streams.out << std::flush;
  return EXIT_OK;
}

}  // namespace morvane
