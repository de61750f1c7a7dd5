// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line program's read, its own wait-then-step loop included, over
// a receiver in virtual time whose bytes arrive in pieces and at gaps chosen
// by the input (gaps below 16 ms, a USB adapter's latency), with stray bytes,
// pauses, a block's last byte held back (as long as a block may pause, up to
// 2.9 s) and silence where the input puts them. A read that succeeds returns
// exactly the blocks the receiver sent, and never succeeds when a stray byte
// was sent, wherever it was: behind the last block it arrives within a gap,
// or after a late last byte that a stray ahead of it has shifted out.
// A receiver without faults whose every block arrives well within the limit
// is read; one whose block comes later than the limit is not.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "cli/exit_codes.h"
#include "cli/output.h"
#include "service/receiver_transfer.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "fuzz_pattern.h"
#include "virtual_line.h"

using namespace morvane;

namespace {

LineScript::Piece PieceFrom(std::uint8_t size, std::uint8_t gap) {
  LineScript::Piece piece;
  // Mostly the small writes of a real UART or adapter, some larger ones, some
  // whole blocks.
  piece.bytes = size < 160 ? 1u + size % 8 : size < 224 ? 9u + (size - 160u) * 63 : size < 240 ? 4096u : 8192u;
  // Sub-millisecond gaps mostly; none reaches 16 ms.
  piece.gapUs = gap < 128 ? gap * 4u : gap < 240 ? (gap - 128u) * 136 : 15'900u;
  return piece;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  LineScript script;
  script.variant = in.Byte() % VARIANT_COUNT;
  script.responseUs = std::uint64_t{in.Byte()} * 1000;
  script.rhythm.clear();
  for (int n = in.Byte() % 8 + 1; n > 0; --n) {
    const std::uint8_t pieceSize = in.Byte();
    script.rhythm.push_back(PieceFrom(pieceSize, in.Byte()));
  }
  const int blocks = static_cast<int>(BlockCount(script.variant));
  bool faulty = false;
  while (!in.Empty()) {
    const std::uint8_t kind = in.Byte();
    const int low = in.Byte();
    const int block = (in.Byte() << 8 | low) % (blocks + 1) - 1;
    const std::uint8_t value = in.Byte();
    switch (kind % 4) {
      case 0:
        script.strayAfter[block] = value;
        faulty = true;
        break;
      case 1:
        script.pauseUs[block] = std::uint64_t{value} * 25'000;
        break;
      case 2:
        script.silentFrom = std::min(script.silentFrom, block);
        faulty = true;
        break;
      case 3:
        // Within the silence a block may hold, so never a fault by itself.
        script.lastByteUs[block] = std::uint64_t{value} * 11'500;
        break;
    }
  }

  static const bool installed = (UseVirtualLine(), true);
  (void)installed;
  VirtualLine& line = TheLine();
  line.Reset(script);
  Output output;
  const PortTarget target{"virtual", "virtual", 0};
  // The image of the run before is memory this read may use: no fresh 2 MiB a run.
  static std::vector<std::uint8_t> spare;
  TransferOutcome outcome = ReadReceiver(target, output, "read", NO_VARIANT, std::move(spare));

  const std::uint64_t longestWaitUs = line.RunOutLongestWaitUs();
  FUZZ_CHECK(line.Stopped() || outcome.exitCode != EXIT_OK);
  if (outcome.exitCode == EXIT_OK) {
    // Nothing but the reply and the blocks came, and the image is those blocks.
    FUZZ_CHECK(!faulty && line.StreamBytes() == FRAME_SIZE + std::uint64_t(blocks) * ROM_BLOCK_SIZE);
    FUZZ_CHECK(outcome.variant == script.variant && outcome.blocks == static_cast<std::uint32_t>(blocks));
    FUZZ_CHECK(outcome.image.size() == std::size_t(blocks) * ROM_BLOCK_SIZE &&
          std::equal(outcome.image.begin(), outcome.image.end(), FuzzPattern().begin()));
  } else {
    FUZZ_CHECK(outcome.exitCode == EXIT_RECEIVER && !outcome.message.empty());
  }
  spare = std::move(outcome.image);
  // A receiver that keeps to the limit with room to spare is read; one that
  // overruns it clearly is not. The margins absorb the counting in whole ms.
  if (!faulty && longestWaitUs < 2'900'000) FUZZ_CHECK(outcome.exitCode == EXIT_OK);
  if (!faulty && longestWaitUs > 3'100'000) FUZZ_CHECK(outcome.exitCode != EXIT_OK);
  // The script's maps go with the run: memory held over from one run to the
  // next makes libFuzzer run the input a second time to look for a leak.
  line.Reset(LineScript{});
  return 0;
}
