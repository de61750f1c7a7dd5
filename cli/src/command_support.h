#pragma once
// What the commands share: resolving the ports and naming per-port files.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/port_target.h"

// The ports of -p, or nothing after a one-line usage error on `err`.
std::optional<std::vector<PortTarget>> ResolvePorts(const std::vector<std::string>& ports, std::ostream& err);

// The file a port's data goes to: {port} replaced by the port's name, or
// NAME.bin inside `file` when that is a folder; else `file` itself.
std::string PortFile(const std::string& file, const PortTarget& target);
// Whether `file` gives each of several ports a file of its own.
bool NamesAFilePerPort(const std::string& file);

void UsageError(std::ostream& err, const std::string& sentence);
