// SPDX-License-Identifier: GPL-3.0-or-later
// key: presses remote keys on each receiver, or lists the keys' names.

#include <cctype>
#include <cstdio>
#include <optional>

#include "cli/commands.h"
#include "cli/output.h"
#include "cli/exit_codes.h"
#include "cli/key_names.h"
#include "service/line_wait.h"
#include "cli/port_runner.h"
#include "cli/stop_request.h"
#include "ports/port_recorder.h"
#include "service/receiver_wait.h"
#include "ports/wait_first.h"
#include "link/receiver_channel.h"
#include "command_line/early_failure.h"
#include "command_line/nearest_name.h"
#include "ports/requested_ports.h"
#include "link/receiver_line.h"

namespace morvane {

namespace {

// Where the key names are, rather than --help; the name meant when it is a slip of the fingers.
std::string UnknownKeyText(const std::string& text) {
  // Appended to every unknown-key message so the user learns where the names are listed.
  const std::string list = " (morvane-cli key --list shows them all)";
  // "-p COM1 COM2 MENU": the second port is no key, and needs a -p of its own.
  const std::string hint = ResolvePort(text) ? " To give a second port, write -p again: -p " + text + "." : "";
  // Exactly "0x" plus two hex digits is read as a key code outside the table, and the message
  // shows the valid range in the same form. The upper bound is REMOTE_KEY_COUNT - 1, printed as
  // two upper-case hex digits.
  if (text.size() == 4 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') &&
      std::isxdigit(static_cast<unsigned char>(text[2])) && std::isxdigit(static_cast<unsigned char>(text[3]))) {
    char last[8];
    std::snprintf(last, sizeof last, "0x%02X", static_cast<unsigned>(REMOTE_KEY_COUNT - 1));
    return "no remote key has the code " + text + ": the codes go from 0x00 to " + last + list + ".";
  }
  std::vector<std::string> names;
  // Key names are compared without their first four characters, the KEY_ prefix, since that is how
  // they are typed.
  for (const RemoteKey& key : RemoteKeyTable()) names.emplace_back(std::string_view(key.name).substr(4));
  std::string typed = text;
  // The prefix is stripped only when something follows it, so a bare "KEY_" is compared as
  // written. Either case of the prefix is accepted.
  if (typed.size() > 4 && (typed.rfind("KEY_", 0) == 0 || typed.rfind("key_", 0) == 0)) typed = typed.substr(4);
  // An empty result means no name is close enough, and the message then offers no guess.
  const std::string meant = NearestName(typed, names);
  return "no remote key is called \"" + text + "\"" + (meant.empty() ? "" : "; did you mean " + meant + "?") + list +
         "." + hint;
}

}  // namespace

// Either lists the key table without touching a port, or sends the given keys in order to each
// port.
int RunKey(const CliRequest& request, OutputStreams streams) {
  if (request.listKeys) {
    // The names without KEY_, as they are typed; the code follows.
    const bool json = request.output == OutputMode::Json;
    // Each key is printed as its name and its code in two-digit upper-case hex, or as one JSON
    // event per key followed by a result event.
    for (const RemoteKey& key : RemoteKeyTable()) {
      char code[8];
      std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned>(key.code));
      const std::string name(std::string_view(key.name).substr(4));
      if (json) {
        streams.out << JsonEvent("key").Text("name", name).Number("code", static_cast<unsigned>(key.code)).Line();
      } else {
        streams.out << name << "\t" << code << "\n";
      }
    }
    if (json) {
      streams.out << JsonEvent("result")
                         .Text("operation", "key")
                         .Bool("ok", true)
                         .Number("exit_code", 0)
                         .Text("message", std::to_string(RemoteKeyTable().size()) + " keys")
                         .Line();
    }
    return EXIT_OK;
  }
  std::vector<RemoteKeyCode> codes;
  // Every key is parsed before any port is opened, so a single unknown word ends the run with a
  // usage error before anything is sent.
  for (const std::string& text : request.keys) {
    const std::optional<RemoteKeyCode> code = ParseKey(text);
    if (!code) FailEarly(EXIT_USAGE, UnknownKeyText(text));
    codes.push_back(*code);
  }
  const auto targets = ResolvePorts(request.ports, request.devices);
  auto output = MakeOutput(request.output, streams);
  PortRecorder recorder(request, streams.err, targets, "key");
  // The lambda takes codes and request by reference and runs inside RunOnPorts, so both outlive
  // it.
  const auto results = RunOnPorts(targets, "key", WaitFirst(request, "key", [&](const PortTarget& target, Output&) {
    ReceiverChannel channel;
    if (!OpenReceiverLine(channel, target.device, LineUse::Keys)) {
      return MakeResult("key", EXIT_PORT, OpenFailureText(target, channel));
    }
    std::uint32_t sent = 0;
    for (const RemoteKeyCode code : codes) {
      // The pause falls only between keys, never before the first. When a stop cuts the pause
      // short, no further key is sent.
      if (sent > 0 && !PauseUnlessStopped(request.delayMs)) break;
      if (StopRequested()) break;
      const FrameBytes frame = MakeKeyFrame(code).Bytes();
      // A short write stops the port at once. blocks records how many keys had gone out before it.
      if (channel.Write(frame.data(), static_cast<std::uint32_t>(frame.size())) != frame.size()) {
        PortResult failed = MakeResult("key", EXIT_RECEIVER, "the receiver's line took no more keys");
        failed.blocks = sent;
        return failed;
      }
      ++sent;
    }
    // Fewer keys sent than asked for can only come from a stop, since a write failure has already
    // returned. With 3 keys and a stop after the first, sent is 1 and the port reports
    // interrupted.
    if (sent < codes.size()) return MakeResult("key", EXIT_INTERRUPTED, "interrupted");
    // The receiver answers no key: the line took them, which is all that can be known.
    return MakeResult("key", EXIT_OK,
                      std::to_string(sent) + (sent == 1 ? " key sent" : " keys sent") + " (keys are not acknowledged)");
  }), *output, &recorder);
  // Folds each port's result into the one exit code the run returns.
  return CombinedExitCode(results);
}

}  // namespace morvane
