// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the commands share: resolving the ports, naming per-port files, and
// failures found before any port is opened.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/port_target.h"

namespace morvane {

// A failure found before anything goes to a receiver. RunCli reports it as
// every other result: a line on standard error, a result object with --json.
struct EarlyFailure {
  int exitCode;
  std::string message;  // without the "morvane-cli: " prefix
};

[[noreturn]] void FailEarly(int exitCode, std::string message);
// A usage error: one sentence, with a pointer to --help.
[[noreturn]] void FailUsage(const std::string& sentence);
std::string UsageText(const std::string& sentence);

// The ports of -p; a usage error for a bad or repeated PORT.
std::vector<PortTarget> ResolvePorts(const std::vector<std::string>& ports);

// The file a port's data goes to: {port} replaced by the port's name, or
// NAME.bin inside `file` when that is a folder; else `file` itself.
std::string PortFile(const std::string& file, const PortTarget& target);
// A port's name as a file name holds it: "COM1" stays, "/dev/ttyUSB0" becomes "dev_ttyUSB0".
std::string PortFileName(const PortTarget& target);
// Whether `file` gives each of several ports a file of its own.
bool NamesAFilePerPort(const std::string& file);
// With several ports each needs a file of its own, and no two may share one
// (two ports whose names differ only in characters a file name cannot hold).
void CheckFilePerPort(const std::string& file, const std::vector<PortTarget>& targets, const char* what);

// A command that told the user standard output could not be written marks
// the stream, so that RunCli does not say it a second time.
void MarkWriteFailureReported(std::ostream& out);
bool WriteFailureReported(std::ostream& out);

// The command's name as the output and JSON show it.
const char* CommandName(CliCommand command);

}  // namespace morvane
