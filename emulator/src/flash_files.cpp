// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdio>
#include <fstream>
#include <iterator>

#include "emulator_state.h"

namespace morvane {

int EmulatorVariantCount() { return emu::VARIANT_COUNT; }

// An invalid variant yields 0 blocks, and so an empty flash pattern below.
std::uint32_t EmulatorBlockCount(int variant) { return ValidVariant(variant) ? emu::Entry(variant).blockCount : 0; }

std::string EmulatorSignature(int variant) {
  return ValidVariant(variant) ? std::string(emu::Entry(variant).signature) : std::string();
}

// Copies the variant's identification frame into a plain byte vector, or returns an empty vector
// for an invalid variant.
std::vector<std::uint8_t> EmulatorIdentification(int variant) {
  if (!ValidVariant(variant)) return {};
  const emu::Frame& frame = emu::Entry(variant).identification;
  return {frame.begin(), frame.end()};
}

// Returns three acknowledgement frames chosen by the variant's AckSet: PLAIN_ACK, CODE_11 and
// CODE_AA for Plain, otherwise CODE_F0, CODE_F2 and CODE_FF. Returns an empty list for an invalid
// variant.
std::vector<std::vector<std::uint8_t>> EmulatorUpgradeAcks(int variant) {
  if (!ValidVariant(variant)) return {};
  std::vector<std::vector<std::uint8_t>> acks;
  const auto add = [&](const emu::Frame& frame) { acks.emplace_back(frame.begin(), frame.end()); };
  if (emu::Entry(variant).acks == emu::AckSet::Plain) {
    for (const emu::Frame& frame : {emu::PLAIN_ACK, emu::CODE_11, emu::CODE_AA}) add(frame);
  } else {
    for (const emu::Frame& frame : {emu::CODE_F0, emu::CODE_F2, emu::CODE_FF}) add(frame);
  }
  return acks;
}

// Deterministic: the same variant yields the same bytes on every call. LoadFlash uses this pattern
// as the flash content when no ROM file is given.
std::vector<std::uint8_t> EmulatorFlashPattern(int variant) {
  // splitmix64, seeded by the variant, so every variant has its own content.
  std::uint64_t state = 0x4D6F7276616E6531ull ^ (static_cast<std::uint64_t>(variant) * 0x9E3779B97F4A7C15ull);
  // Sized blockCount * BLOCK_SIZE. Each pass of the loop fills eight bytes from one 64-bit output.
  std::vector<std::uint8_t> flash(EmulatorBlockCount(variant) * emu::BLOCK_SIZE);
  for (std::size_t i = 0; i < flash.size(); i += 8) {
    state += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // Stores the value low byte first: byte k takes bits 8k to 8k+7 of z.
    for (std::size_t k = 0; k < 8; ++k) flash[i + k] = static_cast<std::uint8_t>(z >> (8 * k));
  }
  return flash;
}

// 64-bit FNV-1a: each byte is XORed in and then multiplied by the FNV prime. An empty input
// returns the offset basis unchanged.
std::string EmulatorChecksum(const std::vector<std::uint8_t>& bytes) {
  std::uint64_t h = 0xCBF29CE484222325ull;
  for (std::uint8_t b : bytes) {
    h ^= b;
    h *= 0x100000001B3ull;
  }
  // "0x" plus 16 hex digits is 18 characters, and the terminating NUL makes 19.
  char text[19];
  std::snprintf(text, sizeof text, "0x%016llX", static_cast<unsigned long long>(h));
  return text;
}

// Copies the received data under the mutex, then does the file writing and events outside it.
// Event takes the same non-recursive mutex, and readers of Flash and Events are not held up during
// the save.
void ReceiverEmulator::Impl::FinishUpgrade() {
  std::vector<std::uint8_t> data;
  {
    std::lock_guard lock(mutex);
    data = upgradeData;
    // A complete upgrade is what the receiver holds from now on, as a real
    // one's flash would after its reboot, unless told to keep its old
    // software; a stopped one changes nothing.
    if (data.size() == flash.size() && !options.keepOld) flash = data;
  }
  if (options.keepOld) Event("kept-old");
  if (!options.savePath.empty()) {
    // Written beside the destination and renamed over it, so a failed save
    // never leaves a truncated file under the chosen name.
    std::string temp = options.savePath + ".part";
    bool ok = false;
    {
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      if (out) {
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        out.close();
        // The check comes after close, so an error that only appears when the buffer is flushed
        // still counts as a failed save.
        ok = !out.fail();
      }
    }
    if (ok && std::rename(temp.c_str(), options.savePath.c_str()) == 0) {
      Event("saved " + options.savePath);
    } else {
      // The temporary is removed on either failure, whether the write failed or the rename did.
      std::remove(temp.c_str());
      Event("save-error " + options.savePath);
    }
  }
  // The count and checksum describe what was received, whether or not it replaced the flash above.
  Event("upgrade-complete blocks=" + std::to_string(blocksReceived) + " bytes=" + std::to_string(data.size()) +
        " fnv1a=" + EmulatorChecksum(data));
  // With rebootMs at 0, StartReboot only clears pending bytes, so the unit answers again at once.
  StartReboot();
}

bool ReceiverEmulator::Impl::LoadFlash(std::string& error) {
  if (options.romFile.empty()) {
    // An unset variant (-1) falls back to variant 0.
    variant = ValidVariant(options.variant) ? options.variant : 0;
    flash = EmulatorFlashPattern(variant);
    return true;
  }
  std::ifstream in(options.romFile, std::ios::binary);
  if (!in) {
    error = "cannot open ROM file " + options.romFile;
    return false;
  }
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = "cannot read ROM file " + options.romFile;
    return false;
  }
  int named = -1;
  // A file shorter than the signature leaves named at -1. It then fails below unless a variant was
  // given explicitly.
  if (bytes.size() >= emu::SIGNATURE_SIZE) {
    std::string_view sig(reinterpret_cast<const char*>(bytes.data()), emu::SIGNATURE_SIZE);
    // The loop does not break, so if several variants matched, the highest index would win.
    for (std::size_t v = 0; v < emu::VARIANTS.size(); ++v)
      if (sig == emu::VARIANTS[v].signature) named = static_cast<int>(v);
  }
  // An explicit variant overrides the file's signature. The size check that follows uses that
  // variant, so a file with another block count is refused.
  variant = ValidVariant(options.variant) ? options.variant : named;
  if (!ValidVariant(variant)) {
    error = "ROM file names no known variant: " + options.romFile;
    return false;
  }
  std::size_t want = emu::SIGNATURE_SIZE + EmulatorBlockCount(variant) * emu::BLOCK_SIZE;
  if (bytes.size() != want) {
    error = "ROM file " + options.romFile + " is " + std::to_string(bytes.size()) + " bytes, variant " +
            std::to_string(variant) + " needs " + std::to_string(want);
    return false;
  }
  // The signature is dropped; flash holds only the block data.
  flash.assign(bytes.begin() + static_cast<std::ptrdiff_t>(emu::SIGNATURE_SIZE), bytes.end());
  return true;
}

}  // namespace morvane
