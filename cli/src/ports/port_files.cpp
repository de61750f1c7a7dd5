// SPDX-License-Identifier: GPL-3.0-or-later
#include "ports/port_files.h"

#include "cli/display_text.h"

#include <cctype>
#include <filesystem>
#include <string_view>

#include "command_line/early_failure.h"
#include "base/placeholders.h"
#include "base/utf8_path.h"

namespace morvane {

namespace {

// Two spellings of one path (./a, a, dir/../a) are one file.
std::string Normal(const std::string& path) {
  // weakly_canonical resolves the parts that exist and normalises the rest. If it gives nothing, a
  // purely lexical normalisation is used instead.
  std::error_code ignored;
  const std::filesystem::path full = std::filesystem::weakly_canonical(Utf8Path(path), ignored);
  return PathUtf8(full.empty() ? Utf8Path(path).lexically_normal() : full);
}

}  // namespace

// Each character that is not a letter, digit, '-' or '.' becomes '_'. Leading '_' and '.' are then
// dropped, so the name never begins with a dot. "/dev/ttyUSB0" gives "_dev_ttyUSB0", then
// "dev_ttyUSB0"; a label of only '_' and '.' gives "port".
std::string PortFileName(const PortTarget& target) {
  std::string name;
  for (const char c : target.label) {
    const bool plain = std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.';
    name += plain ? c : '_';
  }
  const std::size_t first = name.find_first_not_of("_.");
  return first == std::string::npos ? "port" : name.substr(first);
}

bool NamesAFilePerPort(const std::string& file) {
  std::error_code ignored;
  return file.find(PORT_PLACEHOLDER) != std::string::npos || std::filesystem::is_directory(Utf8Path(file), ignored);
}

void CheckFilePerPort(const std::string& file, const std::vector<PortTarget>& targets, const char* what) {
  // A single port may write any file.
  if (targets.size() < 2) return;
  if (!NamesAFilePerPort(file)) {
    FailUsage(std::string("with several ports the ") + what + " must contain {port} or name a folder.");
  }
  // Each pair is compared once, after normalising, and the first clash ends the run. "/dev/tty:A"
  // and "/dev/tty?A" would both give "dev_tty_A".
  for (std::size_t i = 0; i < targets.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      const std::string path = PortFile(file, targets[i]);
      if (Normal(path) == Normal(PortFile(file, targets[j]))) {
        FailUsage("the ports " + TerminalText(targets[j].label) + " and " + TerminalText(targets[i].label) +
                  " would both write " + TerminalText(path) +
                  "; name the files with a pattern that tells them apart.");
      }
    }
  }
}

std::string PortFile(const std::string& file, const PortTarget& target) {
  std::string path = file;
  if (path.find(PORT_PLACEHOLDER) != std::string::npos) {
    // Every occurrence of the placeholder is replaced, not only the first.
    for (std::size_t at = path.find(PORT_PLACEHOLDER); at != std::string::npos;
         at = path.find(PORT_PLACEHOLDER, at)) {
      path.replace(at, PORT_PLACEHOLDER.size(), PortFileName(target));
    }
    return path;
  }
  std::error_code ignored;
  // A folder gets NAME.bin inside it. Any other path is returned unchanged, so several ports would
  // share it, which CheckFilePerPort refuses.
  if (std::filesystem::is_directory(Utf8Path(path), ignored)) {
    return PathUtf8(Utf8Path(path) / Utf8Path(PortFileName(target) + ".bin"));
  }
  return path;
}

}  // namespace morvane
