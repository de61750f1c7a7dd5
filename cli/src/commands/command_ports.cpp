// SPDX-License-Identifier: GPL-3.0-or-later
// ports: the serial ports of this PC as the program numbers them, and with
// --probe which of them has a receiver that answers.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <thread>

#include "cli/commands.h"
#include "cli/output.h"
#include "cli/display_text.h"
#include "cli/exit_codes.h"
#include "cli/port_target.h"
#include "commands/command_ports.h"
#include "link/com_ports.h"
#include "link/port_list.h"
#include "link/receiver_channel.h"
#include "service/command_start.h"
#include "service/connection_check.h"
#include "service/transfer_line.h"
#include "terminal/terminal_table.h"

namespace morvane {

namespace {

constexpr const char* NO_PORTS_TEXT =
    "no serial port found: connect the receiver's cable or adapter, or name its device with MORVANE_COM1";

enum class Probe { NotAsked, Answered, Silent, Unopened };

struct ListedPort {
  std::int64_t com = 0;  // 0: no Com number reaches it
  PortInfo info;
  PortAccess access;
  Probe probe = Probe::NotAsked;
  std::string probeFailure{};  // Unopened: why, in the one wording
};

// A port whose device is there, where the system cannot tell without opening
// it whether another program holds it (Windows).
constexpr const char* PRESENT_WORD = "present";
constexpr const char* PRESENT_TEXT =
    "present; whether another program holds it shows only when it is opened (ports --probe)";

bool OnlyPresent(const ListedPort& port) {
  return port.access.state == PortState::FREE && port.probe == Probe::NotAsked && !ProbeSeesHolders();
}

// "free", or why the port cannot be opened in the words every port message uses.
std::string AccessText(const ListedPort& port) {
  if (port.access.state != PortState::FREE) return DescribeAccess(port.access);
  if (OnlyPresent(port)) return PRESENT_TEXT;
  switch (port.probe) {
    case Probe::Answered: return "free, a receiver answered";
    case Probe::Silent: return "free, no receiver answered";
    case Probe::Unopened: return port.probeFailure;
    case Probe::NotAsked: break;
  }
  return PortStateWord(PortState::FREE);
}

std::string ComText(const ListedPort& port) { return port.com > 0 ? "COM" + std::to_string(port.com) : "-"; }

std::vector<ListedPort> ListedInComOrder(const SystemRoots& roots) {
  std::vector<ListedPort> listed;
  for (ComPort& port : PortsInComOrder(roots)) listed.push_back({port.com, std::move(port.info), port.access, Probe::NotAsked, {}});
  return listed;
}

// The connection check on every free port at once (each may take the full
// ReceiverChannel::ACKNOWLEDGE_WAIT_MS of silence). A port another program holds is never opened: its state
// is not FREE. One device listed twice (MORVANE_COM1 and its place in the
// list) is asked once.
void ProbeFreePorts(std::vector<ListedPort>& ports) {
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < ports.size(); ++i) {
    if (ports[i].access.state != PortState::FREE) continue;
    const bool askedBefore = std::any_of(ports.begin(), ports.begin() + static_cast<std::ptrdiff_t>(i),
                                         [&](const ListedPort& other) { return other.info.device == ports[i].info.device; });
    if (askedBefore) continue;
    threads.emplace_back([&port = ports[i]] {
      ReceiverChannel channel;
      ChannelLine line(channel);
      if (OpenAndStart(line, port.info.device, CMD_CONNECT) != Start::Sent) {
        port.probe = Probe::Unopened;
        port.probeFailure = channel.LastError();
        return;
      }
      port.probe = AwaitAcknowledge(line, CONNECT_ANSWER) == CheckAnswer::Answered ? Probe::Answered : Probe::Silent;
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (std::size_t i = 0; i < ports.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (ports[j].info.device == ports[i].info.device && ports[i].probe == Probe::NotAsked) {
        ports[i].probe = ports[j].probe;
        ports[i].probeFailure = ports[j].probeFailure;
      }
    }
  }
}

void WriteJson(const std::vector<ListedPort>& ports, bool probed, std::ostream& out) {
  std::size_t answered = 0;
  for (const ListedPort& port : ports) {
    JsonLine json = JsonEvent("port");
    json.Number("com", port.com)
        .Text("device", port.info.device)
        .Text("description", port.info.description)
        .Text("access", OnlyPresent(port) ? PRESENT_WORD : PortStateWord(port.access.state));
    if (port.access.state == PortState::IN_USE && port.access.holderPid > 0) {
      json.Text("holder", port.access.holderName).Number("pid", port.access.holderPid);
    }
    if (port.access.state != PortState::FREE) {
      json.Text("reason", DescribeAccess(port.access));
      if (port.access.systemCode != 0) {
        json.Number("system_code", port.access.systemCode).Text("system_text", port.access.systemText);
      }
    }
    if (!port.info.serialNumber.empty()) json.Text("serial_number", port.info.serialNumber);
    if (!port.info.byId.empty()) json.Text("by_id", port.info.byId);
    if (probed && port.access.state == PortState::FREE) {
      json.Bool("receiver", port.probe == Probe::Answered);
      if (port.probe == Probe::Unopened) json.Text("reason", port.probeFailure);
    }
    if (port.probe == Probe::Answered) ++answered;
    out << json.Line();
  }
  JsonLine result = JsonEvent("result");
  result.Text("operation", "ports")
      .Bool("ok", true)
      .Number("exit_code", 0)
      .Text("message", std::to_string(ports.size()) + (ports.size() == 1 ? " port" : " ports"))
      .Number("ports", ports.size());
  if (probed) result.Number("receivers", answered);
  out << result.Line() << std::flush;
}

// The form scripts have read since the first version: fields apart by tabs, no header.
void WriteTabbed(const std::vector<ListedPort>& ports, std::ostream& out) {
  for (const ListedPort& port : ports) {
    // Device and description come from the system (a USB product string): escaped, as every field.
    out << ComText(port) << "\t" << TerminalText(port.info.device) << "\t" << TerminalText(port.info.description)
        << "\t" << TerminalText(AccessText(port)) << "\n";
    // A USB adapter's own names, on a line of their own under it; -p takes the by-id name.
    if (!port.info.serialNumber.empty() || !port.info.byId.empty()) {
      out << "\tserial number " << TerminalText(port.info.serialNumber.empty() ? "-" : port.info.serialNumber) << "\t"
          << TerminalText(port.info.byId.empty() ? "-" : port.info.byId) << "\n";
    }
  }
}

// For a person: a header and aligned columns, the state wrapped under itself,
// and a USB adapter's names under its device; on a narrow terminal, a block a port.
std::string PortTable(const std::vector<ListedPort>& ports, std::size_t width) {
  std::vector<std::vector<std::string>> rows = {{"COM", "DEVICE", "DESCRIPTION"}};
  for (const ListedPort& port : ports) {
    rows.push_back({ComText(port), TerminalText(port.info.device), TerminalText(port.info.description)});
  }
  const std::vector<std::size_t> widths = ColumnWidths(rows);
  const bool table = TableFits(widths, width);
  std::string text = table ? TableRow(rows[0], widths, "STATE", width) : "";
  for (std::size_t i = 0; i < ports.size(); ++i) {
    const ListedPort& port = ports[i];
    const std::string serial = port.info.serialNumber.empty() && port.info.byId.empty()
                                   ? ""
                                   : "serial number " + TerminalText(port.info.serialNumber.empty() ? "-" : port.info.serialNumber);
    const std::string byId = TerminalText(port.info.byId);
    if (!table) {
      text += (i == 0 ? "" : "\n") + RecordBlock(rows[i + 1][0] + "  " + rows[i + 1][1],
                                                 {rows[i + 1][2], TerminalText(AccessText(port)), serial, byId}, width);
      continue;
    }
    text += TableRow(rows[i + 1], widths, TerminalText(AccessText(port)), width);
    // Under the device: -p takes the by-id name as well.
    const std::string under(widths[0] + 2, ' ');
    if (!serial.empty()) text += WrappedLines(serial, width, under);
    if (!byId.empty()) text += WrappedLines(byId, width, under);
  }
  return text;
}

}  // namespace

int RunPorts(const CliRequest& request, OutputStreams streams) { return ListPorts(request, streams, SystemRoots{}); }

int ListPorts(const CliRequest& request, OutputStreams streams, const SystemRoots& roots) {
  std::vector<ListedPort> ports = ListedInComOrder(roots);
  if (request.probe) ProbeFreePorts(ports);
  if (request.output == OutputMode::Json) {
    WriteJson(ports, request.probe, streams.out);
    return EXIT_OK;
  }
  if (ports.empty()) {
    streams.err << "morvane-cli: " << NO_PORTS_TEXT << "\n";
    return EXIT_OK;
  }
  if (streams.outIsTerminal) {
    streams.out << PortTable(ports, TableWidth(streams));
  } else {
    WriteTabbed(ports, streams.out);
  }
  streams.out << std::flush;
  return EXIT_OK;
}

}  // namespace morvane
