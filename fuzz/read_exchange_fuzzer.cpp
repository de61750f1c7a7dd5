// SPDX-License-Identifier: GPL-3.0-or-later
// The read fed arbitrary byte streams tick by tick. Whatever arrives, the
// read ends at most once, sends CMD_STOP or CMD_READ_DONE last, and reports a
// complete image only when the line held exactly the reply and the blocks,
// which the image then equals.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_link.h"
#include "fuzz_script.h"
#include "operations/exchange_texts.h"
#include "operations/read_exchange.h"

using namespace morvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  // The link and the image's buffer serve every run: fresh megabytes per run
  // would cost more in page faults than the read itself.
  static FuzzLink link;
  static std::vector<std::uint8_t> spare;
  link.Reset();
  link.onRead = nullptr;
  ReadExchange read(link);
  read.ReuseBuffer(std::move(spare));
  // Everything put on the line, kept between runs to spare the allocations.
  static std::vector<std::uint8_t> fed;
  fed.clear();
  int steps = 0;
  ReadEvent last = ReadEvent::Waiting;
  bool ended = false;

  auto step = [&](std::uint32_t silentMs) {
    const std::size_t commandsBefore = link.Commands().size();
    const std::uint64_t writtenBefore = link.Written();
    const ReadEvent event = read.Step(silentMs);
    ++steps;
    if (ended) {
      FUZZ_CHECK(event == ReadEvent::Ended && link.Written() == writtenBefore);
      return;
    }
    last = event;
    FUZZ_CHECK(read.ReceivedBlocks() <= read.BlockCount());
    switch (event) {
      case ReadEvent::Waiting:
        FUZZ_CHECK(link.Commands().size() == commandsBefore);
        FUZZ_CHECK(read.IdentWaitMs() < ReadExchange::WAIT_LIMIT_MS && read.BlockWaitMs() < ReadExchange::WAIT_LIMIT_MS);
        break;
      case ReadEvent::Identified:
        FUZZ_CHECK(read.Phase() == ReadPhase::Blocks && read.Image().size() == read.BlockCount() * ROM_BLOCK_SIZE);
        break;
      case ReadEvent::BlockTaken:
        FUZZ_CHECK(link.Commands().size() == commandsBefore + 1);
        FUZZ_CHECK(link.Commands().back() == VariantFrame(read.Variant()).Bytes());
        break;
      case ReadEvent::Complete: {
        ended = true;
        FUZZ_CHECK(read.ReceivedBlocks() == read.BlockCount() && link.BytesWaiting() == 0);
        FUZZ_CHECK(link.Commands().back() == MakeFrame(CMD_READ_DONE, 0, 0, 0).Bytes());
        // The line held the reply and the blocks and nothing else.
        FUZZ_CHECK(fed.size() == FRAME_SIZE + read.Image().size());
        FUZZ_CHECK(std::equal(read.Image().begin(), read.Image().end(), fed.begin() + FRAME_SIZE));
        break;
      }
      case ReadEvent::Failed: {
        ended = true;
        FUZZ_CHECK(!read.FailureText().empty() && read.Phase() == ReadPhase::Ended);
        const bool leftOver = read.FailureText() == MSG_RECEIVE_DATA_ERROR;
        FUZZ_CHECK(link.Commands().back() ==
              (leftOver ? MakeFrame(CMD_READ_DONE, 0, 0, 0) : MakeFrame(CMD_STOP, 0, 0, 0)).Bytes());
        if (leftOver) FUZZ_CHECK(read.ReceivedBlocks() == read.BlockCount() && link.BytesWaiting() != 0);
        break;
      }
      case ReadEvent::Ended:
        std::abort();
    }
  };

  static FuzzOperation op;
  while (!in.Empty() && steps < FUZZ_MAX_STEPS) {
    NextOperation(in, op);
    if (fed.size() + op.line.size() > FUZZ_MAX_LINE_BYTES) break;
    link.Feed(op.line);
    fed.insert(fed.end(), op.line.begin(), op.line.end());
    for (int i = 0; i < op.steps && steps < FUZZ_MAX_STEPS; ++i) step(op.silentMs);
  }
  // The line falls silent: every read ends, at the latest when a wait runs out.
  for (int i = 0; i < 80 && !ended; ++i) {
    // Whatever is queued is taken first, one block per tick.
    step(ReadExchange::TICK_MS);
    if (last != ReadEvent::Waiting) i = 0;
  }
  FUZZ_CHECK(ended);
  spare = read.TakeImage();
  return 0;
}
