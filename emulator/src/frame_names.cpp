// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <cstdio>
#include <string_view>

#include "emulator_state.h"
#include "remote/remote_keys.h"

namespace morvane {

namespace emu {


namespace {

// Two uppercase hex digits; the buffer has room for the NUL.
std::string Hex2(std::uint8_t b) {
  char text[3];
  std::snprintf(text, sizeof text, "%02X", b);
  return text;
}

}  // namespace

// Tries exact matches in order: the known commands and codes, then each variant's identification,
// then key frames. Any other frame is shown as its bytes 8 to 11 in hex.
std::string FrameName(const Frame& f) {
  if (f == emu::CONNECT) return "CMD_CONNECT";
  if (f == emu::READ) return "CMD_READ";
  if (f == emu::UPGRADE) return "CMD_UPGRADE";
  if (f == emu::READ_DONE) return "CMD_READ_DONE";
  if (f == emu::STOP) return "CMD_STOP";
  if (f == emu::PLAIN_ACK) return "PLAIN_ACK";
  if (f == emu::CODE_11) return "CODE_11";
  if (f == emu::CODE_AA) return "CODE_AA";
  if (f == emu::CODE_F0) return "CODE_F0";
  if (f == emu::CODE_F2) return "CODE_F2";
  if (f == emu::CODE_FF) return "CODE_FF";
  for (std::size_t v = 0; v < emu::VARIANTS.size(); ++v)
    if (f == emu::VARIANTS[v].identification) return "VARIANT " + std::to_string(v);
  // KEY_HEAD is compared with the start of f over KEY_HEAD's own length. Bytes 10 and 11 must
  // match the key parameters, and byte 9 carries the key code.
  if (std::equal(emu::KEY_HEAD.begin(), emu::KEY_HEAD.end(), f.begin()) && f[10] == emu::KEY_PARAM1 &&
      f[11] == emu::KEY_PARAM2)
    return "KEY " + std::to_string(f[9]);
  return "UNKNOWN " + Hex2(f[8]) + " " + Hex2(f[9]) + " " + Hex2(f[10]) + " " + Hex2(f[11]);
}

// Searches the remote key table linearly. A code not found, say 10, comes back as "0x0A".
std::string KeyName(std::uint8_t code) {
  for (const RemoteKey& key : RemoteKeyTable()) {
    // The table's names carry the KEY_ the command line leaves off.
    if (key.code == code) return std::string(std::string_view(key.name).substr(4));
  }
  return "0x" + Hex2(code);
}

bool IsPcCommand(const Frame& f) {
  return f == emu::CONNECT || f == emu::READ || f == emu::UPGRADE || f == emu::READ_DONE || f == emu::STOP;
}

const Frame& ReplyFrame(UpgradeReply r, const Frame& identification) {
  switch (r) {
    // The caller's identification frame is returned, so Variant follows whichever variant
    // Identification() currently reports.
    case UpgradeReply::Variant: return identification;
    case UpgradeReply::PlainAck: return emu::PLAIN_ACK;
    case UpgradeReply::Code11: return emu::CODE_11;
    case UpgradeReply::CodeAA: return emu::CODE_AA;
    case UpgradeReply::CodeF0: return emu::CODE_F0;
    case UpgradeReply::CodeF2: return emu::CODE_F2;
    case UpgradeReply::CodeFF: return emu::CODE_FF;
  }
  // Reached only for a value outside the enumerators.
  return identification;
}

}  // namespace emu

}  // namespace morvane
