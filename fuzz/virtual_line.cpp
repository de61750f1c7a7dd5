// SPDX-License-Identifier: GPL-3.0-or-later
#include "virtual_line.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz_pattern.h"
#include "service/line_clock.h"
#include "service/transfer_line.h"

namespace morvane {

namespace {

// Reports the broken rule on stderr and aborts, so the run ends as a crash at the first breach.
void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "virtual line: %s\n", what);
  std::abort();
}

// Stray bytes point into this table, one entry per value.
const std::uint8_t* StrayByte(std::uint8_t value) {
  // Segments keep pointers rather than copies, so a stray byte needs storage that outlives the
  // run; this static table holds each of the 256 values at its own index.
  static const auto table = [] {
    std::vector<std::uint8_t> bytes(256);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
    return bytes;
  }();
  return table.data() + value;
}

// A loop that keeps asking without time passing would never end.
constexpr std::uint64_t MAX_CALLS = 20'000'000;

}  // namespace

// Copies the script and clears every position, the pending piece, the pauses, the waits and the
// counters, the call budget included, so one run carries nothing into the next.
void VirtualLine::Reset(const LineScript& s) {
  script = s;
  // An empty rhythm gets one default piece of 1 byte with no gap, so the modulo in SchedulePiece
  // has a nonzero divisor.
  if (script.rhythm.empty()) script.rhythm.push_back({});
  cycleBytes = cycleUs = 0;
  for (const LineScript::Piece& piece : script.rhythm) {
    cycleBytes += piece.bytes;
    cycleUs += piece.gapUs;
  }
  nowUs = 0;
  // The reply is the variant's identification frame; Write also expects that same frame back as
  // every acknowledgement.
  reply = VariantFrame(script.variant).Bytes();
  segments.clear();
  readSegment = deliverSegment = 0;
  streamEnd = arrived = readPos = 0;
  pieceScheduled = false;
  pieceEnd = pieceAt = lastArrivalUs = 0;
  rhythmIndex = 0;
  pauses.clear();
  nextPause = 0;
  awaitedEnds.clear();
  awaitedNext = 0;
  askedAtUs = longestWaitUs = 0;
  queuedBlocks = 0;
  acks = 0;
  stopped = requested = false;
  calls = 0;
}

// Appends a segment at the current stream end, ready responseUs after now; if delivery had run
// dry, a fresh piece is scheduled.
void VirtualLine::Queue(const std::uint8_t* data, std::uint32_t length) {
  segments.push_back({data, streamEnd, length, nowUs + script.responseUs});
  streamEnd += length;
  if (!pieceScheduled) SchedulePiece();
}

void VirtualLine::QueueBlock(int block) {
  // Blocks at or past silentFrom are never queued and never counted in queuedBlocks.
  if (block >= script.silentFrom) return;
  const std::uint32_t length = block < 0 ? static_cast<std::uint32_t>(FRAME_SIZE) : static_cast<std::uint32_t>(ROM_BLOCK_SIZE);
  // The pause is known before the block's first piece is cut, so that no
  // piece runs across it.
  if (const auto pause = script.pauseUs.find(block); pause != script.pauseUs.end()) {
    // Pause offsets are stream positions: for a 12-byte reply starting at 0, the middle pause sits
    // at 6 and the last-byte pause at 11, so both land in stream order.
    pauses.push_back({streamEnd + length / 2, pause->second});
  }
  if (const auto late = script.lastByteUs.find(block); late != script.lastByteUs.end()) {
    pauses.push_back({streamEnd + length - 1, late->second});
  }
  if (block < 0) {
    Queue(reply.data(), length);
  } else {
    Queue(FuzzPattern().data() + static_cast<std::size_t>(block) * ROM_BLOCK_SIZE, length);
    ++queuedBlocks;
  }
  // The awaited end is taken before any stray byte is queued, so a wait runs only to the block's
  // own last byte.
  awaitedEnds.push_back(streamEnd);
  if (const auto stray = script.strayAfter.find(block); stray != script.strayAfter.end()) {
    Queue(StrayByte(stray->second), 1);
  }
}

void VirtualLine::SchedulePiece() {
  // With every queued byte arrived, nothing is scheduled; the next Queue schedules again.
  if (arrived >= streamEnd) return;
  const LineScript::Piece& piece = script.rhythm[rhythmIndex++ % script.rhythm.size()];
  // A piece never runs from one of the receiver's writes into the next, nor
  // across a pause.
  while (segments[deliverSegment].start + segments[deliverSegment].length <= arrived) ++deliverSegment;
  const Segment& segment = segments[deliverSegment];
  std::uint64_t end = std::min<std::uint64_t>(arrived + piece.bytes, segment.start + segment.length);
  std::uint64_t gap = piece.gapUs;
  // Pauses at or behind the arrival point are added to this piece's gap, and the next pause ahead
  // cuts the piece. Example: arrived 5, a 5-byte piece, a pause at 6: the piece ends at 6, and the
  // next one starts there with the pause in its gap.
  for (; nextPause < pauses.size() && pauses[nextPause].offset <= arrived; ++nextPause) gap += pauses[nextPause].us;
  if (nextPause < pauses.size()) end = std::min(end, pauses[nextPause].offset);
  pieceEnd = end;
  // A piece lands no earlier than its gap after the previous arrival, nor before its segment is
  // ready.
  pieceAt = std::max(lastArrivalUs + gap, segment.readyAtUs);
  pieceScheduled = true;
}

void VirtualLine::SkipCycles(std::uint64_t untilUs, std::uint64_t target) {
  // Skips only at the start of a turn, so every skipped turn spends the rhythm's pieces in order.
  if (rhythmIndex % script.rhythm.size() != 0 || arrived >= streamEnd) return;
  const Segment& segment = segments[deliverSegment];
  if (arrived <= segment.start) return;  // a segment's first piece waits for its start
  std::uint64_t limit = std::min(segment.start + segment.length, target);
  if (nextPause < pauses.size()) limit = std::min(limit, pauses[nextPause].offset);
  if (awaitedNext < awaitedEnds.size()) limit = std::min(limit, awaitedEnds[awaitedNext]);
  if (limit <= arrived) return;
  // The last turn before a limit is left to the piece-by-piece delivery.
  std::uint64_t turns = (limit - arrived) / cycleBytes;
  // Example: cycleBytes 3, cycleUs 10, arrived 100, limit 200 and 150 µs left before untilUs: 33
  // turns fit, one is kept back, leaving 32; time allows only 15, so arrived becomes 145 and
  // lastArrivalUs moves on by 150.
  turns = turns > 0 ? turns - 1 : 0;
  if (cycleUs > 0) turns = std::min(turns, (untilUs - lastArrivalUs) / cycleUs);
  arrived += turns * cycleBytes;
  lastArrivalUs += turns * cycleUs;
  rhythmIndex += turns * script.rhythm.size();
}

void VirtualLine::Deliver(std::uint64_t untilUs, std::uint64_t target) {
  // The target is checked before each piece lands, so the last piece can carry arrived past it.
  while (pieceScheduled && pieceAt <= untilUs && arrived < target) {
    arrived = pieceEnd;
    lastArrivalUs = pieceAt;
    pieceScheduled = false;
    // Each reply or block this piece completes records its wait, and the next wait counts from
    // this arrival, so block 0's wait begins when the reply arrives.
    for (; awaitedNext < awaitedEnds.size() && arrived >= awaitedEnds[awaitedNext]; ++awaitedNext) {
      longestWaitUs = std::max(longestWaitUs, pieceAt - askedAtUs);
      askedAtUs = pieceAt;
    }
    SkipCycles(untilUs, target);
    SchedulePiece();
  }
}

std::uint32_t VirtualLine::BytesWaiting() {
  Check(++calls < MAX_CALLS, "the loop asks for ever without waiting");
  Deliver(nowUs);
  // Bytes that arrived by now and are still unread, capped at 32 bits.
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(arrived - readPos, UINT32_MAX));
}

bool VirtualLine::WaitForBytes(std::uint32_t count, std::uint32_t timeoutMs) {
  Check(++calls < MAX_CALLS, "the loop asks for ever without waiting");
  Deliver(nowUs);
  if (arrived - readPos >= count) return true;
  const std::uint64_t deadline = nowUs + std::uint64_t{timeoutMs} * 1000;
  Deliver(deadline, readPos + count);
  if (arrived - readPos >= count) {
    // Woken by the piece that completed the count, with whatever arrived
    // at the same moment.
    nowUs = std::max(nowUs, lastArrivalUs);
    Deliver(nowUs);
    return true;
  }
  // On a timeout, time jumps to the deadline; bytes that arrived short of the count stay unread.
  nowUs = deadline;
  return false;
}

std::uint32_t VirtualLine::Read(void* buffer, std::uint32_t length) {
  Deliver(nowUs);
  // Copies what has arrived, across segment boundaries; readSegment moves on only once a segment
  // is fully read.
  const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(length, arrived - readPos));
  auto* out = static_cast<std::uint8_t*>(buffer);
  for (std::uint32_t done = 0; done < n;) {
    const Segment& segment = segments[readSegment];
    const std::uint64_t offset = readPos - segment.start;
    const auto take = static_cast<std::uint32_t>(std::min<std::uint64_t>(n - done, segment.length - offset));
    std::copy_n(segment.data + offset, take, out + done);
    done += take;
    readPos += take;
    if (readPos == segment.start + segment.length) ++readSegment;
  }
  return n;
}

void VirtualLine::Write(const void* buffer, std::uint32_t length) {
  Check(!stopped, "the PC wrote after its last command");
  Check(length == FRAME_SIZE, "the PC wrote something that is not a frame");
  // Made once: an acknowledgement comes for every block.
  static const FrameBytes STOP = MakeFrame(CMD_STOP, FRAME_KIND_COMMAND, 0, 0).Bytes();
  static const FrameBytes READ_DONE = MakeFrame(CMD_READ_DONE, FRAME_KIND_COMMAND, 0, 0).Bytes();
  static const FrameBytes READ = MakeFrame(CMD_READ, FRAME_KIND_COMMAND, 0, 0).Bytes();
  FrameBytes frame{};
  std::copy_n(static_cast<const std::uint8_t*>(buffer), FRAME_SIZE, frame.begin());
  // Either closing command ends the exchange, and any later write aborts.
  if (frame == STOP || frame == READ_DONE) {
    stopped = true;
    return;
  }
  // The request and each acknowledgement both restart the wait that longestWaitUs measures.
  askedAtUs = nowUs;
  if (frame == READ) {
    Check(!requested, "the PC asked twice");
    requested = true;
    QueueBlock(-1);
    QueueBlock(0);
    return;
  }
  // An acknowledgement must be the receiver's own identification frame and may come only after the
  // request.
  Check(requested && frame == reply, "the PC acknowledged with another frame than the receiver's");
  ++acks;
  Check(acks <= static_cast<std::uint32_t>(queuedBlocks), "the PC acknowledged a block it cannot have had");
  // Example: with 256 blocks, acknowledgements 1 to 255 queue blocks 1 to 255, and the 256th
  // queues nothing.
  if (acks < BlockCount(script.variant)) QueueBlock(static_cast<int>(acks));
}

VirtualLine& TheLine() {
  // A single line serves every transfer and the clock; Reset starts each run on it.
  static VirtualLine line;
  return line;
}

// The transfer's line and the line clock, over the virtual line.

namespace {

class VirtualTransferLine : public TransferLine {
 public:
  bool OpenForExchange(const std::string&) override { return true; }
  std::string OpenFailureText(const PortTarget&) const override { return {}; }
  bool DeviceWasMissing() const override { return false; }
  bool WaitForBytes(std::uint32_t count, std::uint32_t timeoutMs) override {
    return TheLine().WaitForBytes(count, timeoutMs);
  }
  std::uint32_t BytesWaiting() override { return TheLine().BytesWaiting(); }
  std::uint32_t Read(void* buffer, std::uint32_t length) override { return TheLine().Read(buffer, length); }
  // Every write is taken whole, so the full length is returned.
  std::uint32_t Write(const void* buffer, std::uint32_t length) override {
    TheLine().Write(buffer, length);
    return length;
  }
  std::uint32_t SendCommand(std::uint8_t code, std::uint8_t kind, std::uint8_t param1,
                            std::uint8_t param2) override {
    // Commands go through Write, so its frame checks apply to them as well.
    const FrameBytes frame = MakeFrame(code, kind, param1, param2).Bytes();
    return Write(frame.data(), static_cast<std::uint32_t>(frame.size()));
  }
};

LineClock::time_point VirtualNow() {
  // An hour in, so that no caller's arithmetic reaches below the clock's start.
  return LineClock::time_point(std::chrono::hours(1) + std::chrono::microseconds(TheLine().NowUs()));
}

void VirtualSleep(LineClock::duration span) {
  // Any part of the span below a microsecond is dropped.
  TheLine().Sleep(static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(span).count()));
}

}  // namespace

void UseVirtualLine() {
  // From here, every new transfer line and every clock reading or sleep goes to TheLine().
  SetTransferLineFactory([] { return std::make_unique<VirtualTransferLine>(); });
  SetLineClock(VirtualNow, VirtualSleep);
}

}  // namespace morvane
