#include "command_support.h"

#include <cctype>
#include <filesystem>

namespace {

constexpr std::string_view PORT_PLACEHOLDER = "{port}";

// "COM1" stays; "/dev/ttyUSB0" becomes "dev_ttyUSB0".
std::string PortFileName(const PortTarget& target) {
  std::string name;
  for (const char c : target.label) {
    const bool plain = std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.';
    name += plain ? c : '_';
  }
  const std::size_t first = name.find_first_not_of("_.");
  return first == std::string::npos ? "port" : name.substr(first);
}

}  // namespace

void UsageError(std::ostream& err, const std::string& sentence) {
  err << "morvane-cli: " << sentence << " (see morvane-cli --help)\n";
}

std::optional<std::vector<PortTarget>> ResolvePorts(const std::vector<std::string>& ports, std::ostream& err) {
  std::vector<PortTarget> targets;
  for (const std::string& text : ports) {
    std::optional<PortTarget> target = ResolvePort(text);
    if (!target) {
      UsageError(err, "PORT must be COM1 to COM4 or a device path, not \"" + text + "\".");
      return std::nullopt;
    }
    for (const PortTarget& other : targets) {
      if (other.device == target->device) {
        UsageError(err, "the port " + text + " is given twice.");
        return std::nullopt;
      }
    }
    targets.push_back(*target);
  }
  return targets;
}

bool NamesAFilePerPort(const std::string& file) {
  std::error_code ignored;
  return file.find(PORT_PLACEHOLDER) != std::string::npos || std::filesystem::is_directory(file, ignored);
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
    return (std::filesystem::path(path) / (PortFileName(target) + ".bin")).string();
  }
  return path;
}
