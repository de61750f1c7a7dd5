// SPDX-License-Identifier: GPL-3.0-or-later
#include "command_support.h"

#include <cctype>
#include <filesystem>

#include "catalogue/variants.h"
#include "cli/exit_codes.h"

namespace morvane {

namespace {

constexpr std::string_view PORT_PLACEHOLDER = "{port}";

// Two spellings of one path (./a, a, dir/../a) are one file.
std::string Normal(const std::string& path) {
  std::error_code ignored;
  // Errors are swallowed into `ignored`. On failure weakly_canonical gives an empty path, and the
  // purely lexical form is used instead ("dir/../a" becomes "a").
  const std::filesystem::path full = std::filesystem::weakly_canonical(path, ignored);
  return full.empty() ? std::filesystem::path(path).lexically_normal().string() : full.string();
}

}  // namespace

// Every character other than a letter, digit, '-' or '.' becomes '_'. Leading '_' and '.' are then
// dropped, so "/dev/ttyUSB0" gives "_dev_ttyUSB0" and then "dev_ttyUSB0". A label made only of
// such characters, or an empty one, gives "port".
std::string PortFileName(const PortTarget& target) {
  std::string name;
  for (const char c : target.label) {
    const bool plain = std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.';
    name += plain ? c : '_';
  }
  const std::size_t first = name.find_first_not_of("_.");
  return first == std::string::npos ? "port" : name.substr(first);
}

// Nothing is returned. The thrown EarlyFailure carries the exit code and the message without the
// program prefix.
void FailEarly(int exitCode, std::string message) { throw EarlyFailure{exitCode, std::move(message)}; }

std::string UsageText(const std::string& sentence) { return sentence + " (see morvane-cli --help)"; }

void FailUsage(const std::string& sentence) { FailEarly(EXIT_USAGE, UsageText(sentence)); }

// Stops at the first bad PORT with a usage error. Repeats are found by device, not text: "COM1"
// and "com1" resolve to the same device and fail as given twice.
std::vector<PortTarget> ResolvePorts(const std::vector<std::string>& ports) {
  std::vector<PortTarget> targets;
  for (const std::string& text : ports) {
    std::optional<PortTarget> target = ResolvePort(text);
    if (!target) {
      // A device path may hold a comma, so "COM1,COM2" is not split: one port a -p.
      const std::string hint = text.find(',') != std::string::npos ? " Give -p once for each port." : "";
      FailUsage("PORT must be COM1 to COM4 or a device path, not \"" + text + "\"." + hint);
    }
    for (const PortTarget& other : targets) {
      if (other.device == target->device) FailUsage("the port " + text + " is given twice.");
    }
    targets.push_back(*target);
  }
  return targets;
}

// Either a {port} placeholder or an existing folder gives each port its own file.
bool NamesAFilePerPort(const std::string& file) {
  std::error_code ignored;
  return file.find(PORT_PLACEHOLDER) != std::string::npos || std::filesystem::is_directory(file, ignored);
}

void CheckFilePerPort(const std::string& file, const std::vector<PortTarget>& targets, const char* what) {
  // With one port or none, any file name will do.
  if (targets.size() < 2) return;
  if (!NamesAFilePerPort(file)) {
    FailUsage(std::string("with several ports the ") + what + " must contain {port} or name a folder.");
  }
  // Every pair is compared once, after normalising. Labels "a/b" and "a_b" both map to "a_b" and
  // are refused before anything is written.
  for (std::size_t i = 0; i < targets.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      const std::string path = PortFile(file, targets[i]);
      if (Normal(path) == Normal(PortFile(file, targets[j]))) {
        FailUsage("the ports " + targets[j].label + " and " + targets[i].label + " would both write " + path +
                  "; name the files with a pattern that tells them apart.");
      }
    }
  }
}

std::string PortFile(const std::string& file, const PortTarget& target) {
  std::string path = file;
  if (path.find(PORT_PLACEHOLDER) != std::string::npos) {
    for (std::size_t at = path.find(PORT_PLACEHOLDER); at != std::string::npos;
         at = path.find(PORT_PLACEHOLDER, at)) {
      path.replace(at, PORT_PLACEHOLDER.size(), PortFileName(target));
    }
    return path;
  }
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) {
    // A folder gets NAME.bin inside it, for example "out/COM1.bin".
    return (std::filesystem::path(path) / (PortFileName(target) + ".bin")).string();
  }
  return path;
}

namespace {

int WriteFailureSlot() {
  // The static local makes xalloc run once, so every stream uses the same iword index. An unmarked
  // stream reads 0, which means not reported.
  static const int slot = std::ios_base::xalloc();
  return slot;
}

}  // namespace

void MarkWriteFailureReported(std::ostream& out) { out.iword(WriteFailureSlot()) = 1; }

bool WriteFailureReported(std::ostream& out) { return out.iword(WriteFailureSlot()) != 0; }

// Returns "" for a value outside the listed enumerators.
const char* CommandName(CliCommand command) {
  switch (command) {
    case CliCommand::Ports: return "ports";
    case CliCommand::Connect: return "connect";
    case CliCommand::Identify: return "identify";
    case CliCommand::Read: return "read";
    case CliCommand::Verify: return "verify";
    case CliCommand::Upgrade: return "upgrade";
    case CliCommand::Info: return "info";
    case CliCommand::Key: return "key";
    case CliCommand::History: return "history";
    case CliCommand::Bench: return "bench";
  }
  return "";
}

const char* FamilyName(int variant) {
  // The family comes from the variant's catalogue row, and "" is returned for an unlisted family
  // value.
  switch (VariantRow(variant).family) {
    case ReceiverFamily::Fta: return "Fta";
    case ReceiverFamily::CI: return "CI";
    case ReceiverFamily::HCI: return "HCI";
    case ReceiverFamily::T: return "T";
  }
  return "";
}

// Any flash type other than AMD is named SST.
const char* FlashName(int variant) { return VariantRow(variant).flash == FlashType::AMD ? "AMD" : "SST"; }

}  // namespace morvane
