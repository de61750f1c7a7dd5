// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/key_names.h"

#include <cctype>
#include <string>

namespace morvane {

std::optional<RemoteKeyCode> ParseKey(std::string_view text) {
  // Only exactly "0x" or "0X" plus two hex digits is a code. "0x1" or "0x001" fall through to the
  // name lookup and find no name.
  if (text.size() == 4 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') &&
      std::isxdigit(static_cast<unsigned char>(text[2])) && std::isxdigit(static_cast<unsigned char>(text[3]))) {
    const unsigned long code = std::stoul(std::string(text.substr(2)), nullptr, 16);
    // A well-formed code at or above REMOTE_KEY_COUNT is rejected here, not tried as a name.
    if (code < REMOTE_KEY_COUNT) return static_cast<RemoteKeyCode>(code);
    return std::nullopt;
  }
  std::string name;
  for (const char c : text) name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Names are uppercased and given the KEY_ prefix when missing, so "menu", "MENU" and "key_menu"
  // all compare as "KEY_MENU".
  if (name.rfind("KEY_", 0) != 0) name = "KEY_" + name;
  for (const RemoteKey& key : RemoteKeyTable()) {
    if (name == key.name) return key.code;
  }
  return std::nullopt;
}

}  // namespace morvane
