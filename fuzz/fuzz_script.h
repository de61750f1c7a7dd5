// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Turns a fuzzer's input into a receiver's behaviour, a step at a time: each
// operation puts bytes on the line (literal, filler, whole blocks, frames) or
// lets time pass, and the exchange takes its step after each, as a dialog's
// tick would. Small inputs can thus reach the end of a 2 MiB exchange.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "catalogue/rom_image.h"
#include "catalogue/variants.h"
#include "fuzz_input.h"
#include "link/command_frame.h"

namespace morvane {

// What one operation does: bytes to put on the line and the silence the
// following step counts.
struct FuzzOperation {
  std::vector<std::uint8_t> line;
  std::uint32_t silentMs = 50;
  int steps = 1;
};

// The replies an upgrade may see, well-formed or not.
inline constexpr CommandFrame FUZZ_FRAMES[] = {
    PLAIN_ACK,
    MakeFrame(0x11, 0x11, 0x00, 0x00),
    MakeFrame(0xAA, 0x00, 0x00, 0x00),
    MakeFrame(0xF0, 0x00, 0x00, 0x00),
    MakeFrame(0xF2, 0x00, 0x00, 0x00),
    MakeFrame(0xFF, 0x00, 0x00, 0x00),
    MakeFrame(0xAA, 0x00, 0x01, 0x00),
};

// Fills `op`, whose line buffer is kept from run to run: a fresh 1 MiB
// buffer per operation would cost more in page faults than the exchange.
inline void NextOperation(FuzzInput& in, FuzzOperation& op) {
  op.line.clear();
  op.silentMs = 50;
  op.steps = 1;
  const std::uint8_t code = in.Byte();
  switch (code % 8) {
    case 0: {  // literal bytes
      const auto part = in.Take(in.Byte());
      op.line.assign(part.begin(), part.end());
      break;
    }
    case 1: {  // a run of one byte, up to 64 KiB
      const std::size_t low = in.Byte();
      const std::size_t high = in.Byte();
      const std::uint8_t value = in.Byte();
      op.line.assign(low | high << 8, value);
      break;
    }
    case 2: {  // whole blocks of one byte
      const std::size_t blocks = in.Byte() % 8 + 1u;
      const std::uint8_t value = in.Byte();
      op.line.assign(blocks * ROM_BLOCK_SIZE, value);
      break;
    }
    case 3:    // identification replies
    case 4: {  // acknowledgements, accepted or nearly so
      const std::uint8_t which = in.Byte();
      const std::size_t copies = std::size_t{in.Byte()} + 1;
      const FrameBytes frame = code % 8 == 3 ? VariantFrame(which % VARIANT_COUNT).Bytes()
                                             : FUZZ_FRAMES[which % std::size(FUZZ_FRAMES)].Bytes();
      for (std::size_t i = 0; i < copies; ++i) op.line.insert(op.line.end(), frame.begin(), frame.end());
      break;
    }
    case 5:  // a long silence
      op.silentMs = std::uint32_t{in.Byte()} * 20;
      break;
    case 6:  // several ticks
      op.steps = in.Byte();
      break;
    case 7: {  // many blocks at once, one byte value each
      const std::size_t blocks = in.Byte();
      op.line.resize(blocks * ROM_BLOCK_SIZE);
      for (std::size_t b = 0; b < blocks; ++b) {
        std::fill_n(op.line.begin() + static_cast<std::ptrdiff_t>(b * ROM_BLOCK_SIZE), ROM_BLOCK_SIZE,
                    static_cast<std::uint8_t>(b));
      }
      op.steps = 0;
      break;
    }
  }
}

// Upper bounds that keep one input's run short.
inline constexpr std::size_t FUZZ_MAX_LINE_BYTES = 3 * 1024 * 1024;
inline constexpr int FUZZ_MAX_STEPS = 4000;

}  // namespace morvane
