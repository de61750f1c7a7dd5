// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The emulator's inside, shared by the files that each do one of its jobs:
// the pseudo-terminal (pty_line.cpp), pacing the line (line_pacing.cpp), the
// protocol (receiver_protocol.cpp), the ROM and save files (flash_files.cpp)
// and the frames' names (frame_names.cpp).

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/unique_fd.h"
#include "emulator/receiver_emulator.h"
#include "frames.h"

namespace morvane {

namespace emu {

using Clock = std::chrono::steady_clock;

// 115,200 baud with a start bit, 8 data bits and a stop bit: 11,520 bytes a second.
constexpr double BYTES_PER_SECOND = 11520.0;
constexpr std::size_t PACE_CHUNK = 64;
constexpr int POLL_MS = 20;
// A lone command frame at a block boundary of an upgrade is taken for a
// command, not for the start of a block, once the PC has been quiet this long.
constexpr auto COMMAND_QUIET = std::chrono::milliseconds(150);
constexpr std::uint8_t STRAY_BYTE = 0xA5;
// Between the pieces of an unpaced trickle; a paced one keeps the line's time.
constexpr auto TRICKLE_PAUSE = std::chrono::microseconds(50);
constexpr std::size_t TRICKLE_TAIL = 64;

// Time the line needs for `bytes`.
Clock::duration LineTime(std::size_t bytes);
std::string FrameName(const Frame& f);
// A remote key as the programs name it ("MENU", "CH_UP", "1"); a code without
// a name as "0xNN".
std::string KeyName(std::uint8_t code);
bool IsPcCommand(const Frame& f);
const Frame& ReplyFrame(UpgradeReply r, const Frame& identification);

}  // namespace emu

using emu::Clock;
using emu::Frame;
using emu::FrameName;
using emu::IsPcCommand;
using emu::KeyName;
using emu::LineTime;
using emu::ReplyFrame;
using emu::ValidVariant;

struct ReceiverEmulator::Impl {
  enum class Mode { Idle, Reading, Upgrading, UpgradeDone, Dead };

  explicit Impl(EmulatorOptions o) : options(std::move(o)) {}

  EmulatorOptions options;
  std::atomic<int> variant{0};  // the thread changes it (laterVariant); Variant() reads it
  int readsSeen = 0;
  std::uint32_t blockCount = 256;
  std::vector<std::uint8_t> flash;
  std::string devicePath;
  std::string linkPath;
  bool linkMade = false;

  UniqueFd master;
  UniqueFd slave;
  UniqueFd wakeRead;
  UniqueFd wakeWrite;
  std::thread thread;
  std::atomic<bool> stopping{false};
  std::atomic<bool> powerWanted{true};  // asked for by PowerOff/PowerOn
  bool started = false;

  // Thread state.
  Mode mode = Mode::Idle;
  std::vector<std::uint8_t> pending;  // received, not yet taken
  Clock::time_point lastReceived{};
  Clock::time_point txLineFree{};
  std::uint32_t trickleState = 1;  // picks the trickle's piece sizes
  int replyIndex = 0;   // replies sent in this exchange
  bool stalled = false; // a short reply ended this exchange
  std::uint32_t blocksSent = 0;
  bool awaitingAck = false;
  std::uint32_t blocksReceived = 0;
  Clock::time_point blockStarted{};
  bool powered = true;        // as the thread has applied it
  bool rebooting = false;     // saving a complete upgrade and rebooting
  Clock::time_point rebootEnds{};

  // Shared with callers.
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  std::vector<std::uint8_t> received;
  std::vector<Frame> frames;
  std::vector<std::uint8_t> upgradeData;
  std::vector<int> keys;
  std::vector<std::string> events;


  Frame Identification() const;
  // A stop, or a power off the thread has not applied yet: what is being
  // sent or waited for ends there.
  bool Interrupted() const { return stopping || (powered && !powerWanted); }
  void Wake();
  void DrainWake();
  // Applies a power change asked for since the last call.
  void ApplyPower();
  void StartReboot();
  // True while the line is dead: powered off or rebooting (ends a reboot that is due).
  bool Deaf();
  void Event(const std::string& line);
  // Waits until `until`; false on a stop request or a power off.
  bool SleepUntil(Clock::time_point until);
  bool Delay();
  // Writes everything, no faster than the line unless fast; false when the
  // line is gone, a stop was requested or the power went off.
  bool Send(const std::uint8_t* data, std::size_t size);
  void SendReply(const Frame& frame);
  // A well-formed frame the PC must refuse at this point of the exchange.
  Frame NotAccepted() const;
  void HangUp();
  bool HangUpDue(std::uint32_t blocks);
  void SendNextBlock();
  // The upgrade reply with number `index` of this exchange (0 answers CMD_UPGRADE).
  void UpgradeReplyFor(std::size_t index);
  void BeginExchange(Mode next);
  // Becomes the later variant at the second read command.
  void ChangeVariantIfDue();
  void FinishUpgrade();
  void HandleFrame(const Frame& f);
  // Takes upgrade block bytes from `pending`; false when it must wait for more.
  bool TakeUpgradeData();
  void Process();
  void Run();
  bool LoadFlash(std::string& error);
  bool MakeLink(std::string& error);
  void RemoveLink();

  // Opens the pseudo-terminal and the wake-up pipe; false with `error` set.
  bool OpenLine(std::string& error);
};

}  // namespace morvane
