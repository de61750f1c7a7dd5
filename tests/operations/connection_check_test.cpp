// SPDX-License-Identifier: GPL-3.0-or-later
// The connection check as the dialogs, connect and ports make it: over a
// receiver's channel on a pseudo-terminal, CMD_CONNECT already sent.
#include "service/connection_check.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "link/receiver_channel.h"
#include "nothing_more_sent.h"
#include "open_channel.h"
#include "pty_pair.h"
#include "service/transfer_line.h"

namespace morvane {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

// Frames spelled out byte by byte, independent of the code under test.
Bytes Frame(std::uint8_t b8, std::uint8_t b9, std::uint8_t b10, std::uint8_t b11) {
  // Bytes 0 to 7 are the fixed header and bytes 8 to 11 come from the caller; ACK and STOP differ
  // only in byte 9.
  return {'Z', 'u', 'l', 'a', 'P', 'e', 'K', 'o', b8, b9, b10, b11};
}
const Bytes ACK = Frame(0x00, 0x00, 0x00, 0x00);
const Bytes STOP = Frame(0x00, 0x02, 0x00, 0x00);
// How long the check waits for a reply.
constexpr auto ACK_TIME_OUT = 2000ms;

// Runs the check's wait over a ChannelLine on this channel; true only when the reply counts as
// Answered.
bool Acknowledged(ReceiverChannel& channel) {
  ChannelLine line(channel);
  return AwaitAcknowledge(line, CONNECT_ANSWER) == CheckAnswer::Answered;
}

// Polls BytesWaiting every millisecond for up to 3 s and returns the last count, which can stay
// below n on time-out, so callers assert the exact count.
std::uint32_t WaitUntilWaiting(SerialPort& port, std::uint32_t n) {
  const auto deadline = Clock::now() + 3000ms;
  std::uint32_t waiting = port.BytesWaiting();
  while (waiting < n && Clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
    waiting = port.BytesWaiting();
  }
  return waiting;
}

TEST_F(Channel, AcknowledgementAlreadyWaitingIsTakenWithoutWaiting) {
  ASSERT_TRUE(pty.WriteAll(ACK));
  // All 12 bytes must be waiting before the clock starts, so the check finds the reply already
  // there.
  ASSERT_EQ(WaitUntilWaiting(channel, 12), 12u);
  const auto start = Clock::now();
  EXPECT_TRUE(Acknowledged(channel));
  EXPECT_LT(Clock::now() - start, ACK_TIME_OUT);  // did not wait out its time
  EXPECT_EQ(channel.BytesWaiting(), 0u);
  ExpectNothingMoreSent(channel, pty);  // no CMD_STOP
}

TEST_F(Channel, AcknowledgementArrivingInPiecesDuringTheWaitIsTaken) {
  // Sends the acknowledgement as 5 bytes and then 7 bytes, 50 ms apart, both well inside the 2 s
  // wait.
  std::thread receiver([&] {
    std::this_thread::sleep_for(50ms);
    pty.WriteAll(Bytes(ACK.begin(), ACK.begin() + 5));
    std::this_thread::sleep_for(50ms);
    pty.WriteAll(Bytes(ACK.begin() + 5, ACK.end()));
  });
  EXPECT_TRUE(Acknowledged(channel));
  receiver.join();
  ExpectNothingMoreSent(channel, pty);
}

TEST_F(Channel, OtherTwelveBytesFailAtOnceAreDroppedAndSendOneStop) {
  // Returns a copy of ACK with one byte replaced; for example, changed(11, 0x01) differs from it
  // only in the last byte.
  auto changed = [](std::size_t at, std::uint8_t value) {
    Bytes b = ACK;
    b[at] = value;
    return b;
  };
  // Each reply is exactly 12 bytes and none of them is ACK; Bytes(12, 0x00) also clears the
  // header.
  const Bytes replies[] = {
      Frame(0x10, 0x01, 0x00, 0x00),  // a VariantFrame
      Frame(0x10, 0x10, 0x00, 0x00),
      STOP,
      changed(0, 'z'),
      changed(7, 'O'),
      changed(10, 0x41),
      changed(11, 0x01),
      Bytes(12, 0x00),
  };
  for (const Bytes& reply : replies) {
    ASSERT_TRUE(pty.WriteAll(reply));
    ASSERT_EQ(WaitUntilWaiting(channel, 12), 12u);
    const auto start = Clock::now();
    EXPECT_FALSE(Acknowledged(channel));
    EXPECT_LT(Clock::now() - start, ACK_TIME_OUT);  // failed at once, not at its time
    EXPECT_EQ(channel.BytesWaiting(), 0u);
    // The failure sends exactly one STOP: twelve bytes are read here, and the next line checks
    // that nothing follows.
    EXPECT_EQ(pty.ReadExactly(12, 2000ms), STOP);
    ExpectNothingMoreSent(channel, pty);
  }
}

// The time-out cases each take 2 s of real time; they run side by side.
TEST(ChannelTimeOut, WrongCountFailsAfterTwoSecondsLeavesTheBytesAndSendsOneStop) {
  // Each case owns its own pty and channel, so the threads share nothing; the unique_ptr keeps
  // each Case at one address for the thread that uses it.
  struct Case {
    const char* name;
    Bytes waiting;
    PtyPair pty;
    ReceiverChannel channel;
    bool acknowledged = true;
    Clock::duration elapsed{};
  };
  Bytes ackThenStray = ACK;
  ackThenStray.push_back(0x00);
  Bytes strayThenAck = ACK;
  strayThenAck.insert(strayThenAck.begin(), 0xFF);
  std::vector<std::unique_ptr<Case>> cases;
  // The counts are 0, 11, 13 and 13 bytes, never exactly 12, so the check cannot take them as a
  // reply and must wait out its time.
  const std::pair<const char*, Bytes> inputs[] = {
      {"nothing", {}},
      {"eleven bytes", Bytes(ACK.begin(), ACK.begin() + 11)},
      {"ack then a stray byte", ackThenStray},
      {"a stray byte then ack", strayThenAck},
  };
  // Each case binds the next port number, starting at 1, so the channels do not collide.
  std::int64_t portNumber = 1;
  for (const auto& [name, bytes] : inputs) {
    auto c = std::make_unique<Case>();
    c->name = name;
    c->waiting = bytes;
    ASSERT_TRUE(c->pty.BindPort(portNumber));
    ASSERT_TRUE(c->channel.Open(portNumber, 115200));
    ++portNumber;
    ASSERT_TRUE(c->pty.WriteAll(bytes));
    ASSERT_EQ(WaitUntilWaiting(c->channel, static_cast<std::uint32_t>(bytes.size())),
              bytes.size());
    cases.push_back(std::move(c));
  }

  std::vector<std::thread> threads;
  for (auto& c : cases) {
    threads.emplace_back([&c = *c] {
      const auto start = Clock::now();
      c.acknowledged = Acknowledged(c.channel);
      c.elapsed = Clock::now() - start;
    });
  }
  for (auto& t : threads) t.join();

  for (auto& c : cases) {
    SCOPED_TRACE(c->name);
    EXPECT_FALSE(c->acknowledged);
    // Allows the measured wait to fall up to 10 ms short of the 2 s time-out.
    EXPECT_GE(c->elapsed, ACK_TIME_OUT - 10ms);
    EXPECT_EQ(c->pty.ReadExactly(12, 2000ms), STOP);
    ExpectNothingMoreSent(c->channel, c->pty);
    const auto n = static_cast<std::uint32_t>(c->waiting.size());
    // A time-out leaves the bytes unread: exactly what was written is still waiting and reads back
    // unchanged.
    ASSERT_EQ(c->channel.BytesWaiting(), n);
    Bytes left(n);
    EXPECT_EQ(c->channel.Read(left.data(), n), n);
    EXPECT_EQ(left, c->waiting);
  }
}

}  // namespace

}  // namespace morvane
