// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A receiver at the far end of a serial line, in virtual time. It answers a
// read request with its identification reply and block 0, and each
// acknowledgement with the next block; its bytes reach the PC in pieces of the
// sizes and at the gaps a script chooses, with stray bytes, pauses or silence
// where the script says. UseVirtualLine gives the service core's transfers this line
// and its clock, so their own wait-then-step loop runs over it without a
// device and without sleeping.

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "catalogue/variants.h"
#include "link/command_frame.h"

namespace morvane {

struct LineScript {
  SoftwareVariant variant = 0;
  std::uint64_t responseUs = 0;  // from an acknowledgement to the next block's start
  // Piece sizes and the gap before each, used in turn over the whole stream.
  struct Piece {
    std::uint32_t bytes = 1;
    std::uint64_t gapUs = 0;
  };
  std::vector<Piece> rhythm{Piece{}};
  // Keyed by block; -1 is the identification reply.
  std::map<int, std::uint8_t> strayAfter;  // one stray byte right behind the block
  std::map<int, std::uint64_t> pauseUs;    // a pause in the middle of the block
  std::map<int, std::uint64_t> lastByteUs; // a pause before the block's last byte
  int silentFrom = 1 << 30;                // this block and the later ones never come
};

class VirtualLine {
 public:
  // Starts a new run at time 0 with nothing on the line.
  void Reset(const LineScript& script);

  std::uint64_t NowUs() const { return nowUs; }
  void Sleep(std::uint64_t us) { nowUs += us; }
  std::uint32_t BytesWaiting();
  bool WaitForBytes(std::uint32_t count, std::uint32_t timeoutMs);
  std::uint32_t Read(void* buffer, std::uint32_t length);
  void Write(const void* buffer, std::uint32_t length);

  // What the receiver put on the line: the reply, the blocks, the strays.
  std::uint64_t StreamBytes() const { return streamEnd; }
  bool Stopped() const { return stopped; }
  // Once the PC is done: lets everything the receiver queued arrive, and
  // gives the longest time from a request or acknowledgement to the last byte
  // of the block it released, whether the PC waited that long or not.
  std::uint64_t RunOutLongestWaitUs() {
    Deliver(UINT64_MAX);
    return longestWaitUs;
  }
  std::uint32_t Acknowledgements() const { return acks; }

 private:
  struct Segment {
    const std::uint8_t* data;
    std::uint64_t start;
    std::uint32_t length;
    std::uint64_t readyAtUs;  // its first byte arrives no earlier
  };
  struct Pause {
    std::uint64_t offset;
    std::uint64_t us;
  };
  void Queue(const std::uint8_t* data, std::uint32_t length);
  void QueueBlock(int block);
  // Moves the pieces due by `untilUs` onto the PC's side, stopping once
  // `target` bytes have arrived.
  void Deliver(std::uint64_t untilUs, std::uint64_t target = UINT64_MAX);
  // Jumps over whole turns of the rhythm that end before all of these, so
  // that 1-byte pieces do not cost a call each.
  void SkipCycles(std::uint64_t untilUs, std::uint64_t target);
  void SchedulePiece();

  LineScript script;
  std::uint64_t nowUs = 0;
  FrameBytes reply{};
  std::vector<Segment> segments;
  std::size_t readSegment = 0;
  std::size_t deliverSegment = 0;  // the segment the next piece starts in
  std::uint64_t streamEnd = 0;   // bytes the receiver has queued
  std::uint64_t arrived = 0;     // bytes that reached the PC
  std::uint64_t readPos = 0;     // bytes the PC has read
  // The piece on its way: it ends at `pieceEnd` and arrives at `pieceAt`.
  bool pieceScheduled = false;
  std::uint64_t pieceEnd = 0;
  std::uint64_t pieceAt = 0;
  std::uint64_t lastArrivalUs = 0;
  std::size_t rhythmIndex = 0;
  std::uint64_t cycleBytes = 0;  // one turn of the rhythm
  std::uint64_t cycleUs = 0;
  std::vector<Pause> pauses;     // in stream order
  std::size_t nextPause = 0;
  // Where the reply or blocks being waited for end, in order, and since when
  // the PC waits for the first: the request or acknowledgement, or the
  // arrival of the reply before block 0, as the PC counts its waits.
  std::vector<std::uint64_t> awaitedEnds;
  std::size_t awaitedNext = 0;
  std::uint64_t askedAtUs = 0;
  std::uint64_t longestWaitUs = 0;
  int queuedBlocks = 0;
  std::uint32_t acks = 0;
  bool stopped = false;
  bool requested = false;
  std::uint64_t calls = 0;
};

VirtualLine& TheLine();
// From now on every transfer talks over TheLine(), in its time.
void UseVirtualLine();

}  // namespace morvane
