// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <cerrno>

#include "emulator_state.h"

namespace morvane {

// Each reply first waits out Delay() and is dropped if that fails. replyIndex counts replies since
// BeginExchange, so with faultReply = 2 the replies 0 and 1 go out clean and every later one
// carries options.replyFault.
void ReceiverEmulator::Impl::SendReply(const Frame& frame) {
  if (!Delay()) return;
  int index = replyIndex++;
  ReplyFault fault = index >= options.faultReply ? options.replyFault : ReplyFault::None;
  Frame out = frame;
  if (fault == ReplyFault::NotAccepted) {
    // The frame asked for is replaced by one the PC must refuse, chosen from the current mode.
    out = NotAccepted();
    Event("fault not-accepted");
  }
  if (fault == ReplyFault::StrayByte) {
    // The stray byte goes out as its own transmission ahead of the reply, and the reply still
    // follows it.
    std::uint8_t stray = emu::STRAY_BYTE;
    if (!Send(&stray, 1)) return;
    Event("stray-byte");
  }
  if (fault == ReplyFault::Short) {
    // Everything but the last byte is sent, then stalled is set. Until the next BeginExchange, no
    // further block or upgrade reply is sent.
    Send(out.data(), out.size() - 1);
    stalled = true;
    Event("reply-short " + FrameName(out) + " bytes=11");
    return;
  }
  if (Send(out.data(), out.size())) Event("reply " + FrameName(out));
}

// A well-formed frame the PC must refuse at this point of the exchange.
Frame ReceiverEmulator::Impl::NotAccepted() const {
  switch (mode) {
    case Mode::Reading: return emu::NO_SUCH_VARIANT;
    case Mode::Upgrading:
    // This is the opposite of the family's own acknowledgement in UpgradeReplyFor: an Fx receiver
    // refuses with PLAIN_ACK, and any other with CODE_F0.
    case Mode::UpgradeDone: return emu::Entry(variant).acks == emu::AckSet::Fx ? emu::PLAIN_ACK : emu::CODE_F0;
    default: return emu::Entry(variant).identification;
  }
}

bool ReceiverEmulator::Impl::HangUpDue(std::uint32_t blocks) {
  // A negative setting disables this. The exact match makes it fire only at that one count, before
  // block count+1 when reading and after the reply to block count when upgrading.
  if (options.hangUpAfterBlocks < 0 || blocks != static_cast<std::uint32_t>(options.hangUpAfterBlocks)) return false;
  HangUp();
  return true;
}

void ReceiverEmulator::Impl::SendNextBlock() {
  // This is cleared first, so every early return leaves no block waiting. An identification frame
  // echoed then sends nothing.
  awaitingAck = false;
  if (stalled || options.silent || blocksSent >= blockCount) return;
  if (HangUpDue(blocksSent)) return;
  // With stopAfterBlocks = 3, blocks 1 to 3 are sent and the fourth never is, while the exchange
  // stays open.
  if (options.stopAfterBlocks >= 0 && blocksSent >= static_cast<std::uint32_t>(options.stopAfterBlocks)) return;
  if (!Delay()) return;
  const std::uint8_t* block = flash.data() + std::size_t{blocksSent} * emu::BLOCK_SIZE;
  std::vector<std::uint8_t> bytes(block, block + emu::BLOCK_SIZE);
  // The stray byte travels in the same transmission, right behind the block.
  const bool stray = options.strayAfterBlock >= 0 && blocksSent == static_cast<std::uint32_t>(options.strayAfterBlock);
  if (stray) bytes.push_back(emu::STRAY_BYTE);
  // A receiver may pause inside a block; this one can do so before its very last byte.
  const bool pause = options.pauseBeforeLastMs > 0 && blocksSent + 1 == blockCount;
  // When pausing, only the block's first BLOCK_SIZE - 1 bytes go out before the sleep. The
  // remainder follows it: its last byte, plus the stray byte if there is one.
  const std::size_t head = pause ? emu::BLOCK_SIZE - 1 : bytes.size();
  if (!Send(bytes.data(), head)) return;
  if (pause) {
    Event("pause " + std::to_string(options.pauseBeforeLastMs));
    if (!SleepUntil(Clock::now() + std::chrono::milliseconds(options.pauseBeforeLastMs))) return;
    if (!Send(bytes.data() + head, bytes.size() - head)) return;
  }
  Event("block-sent " + std::to_string(blocksSent + 1));
  if (stray) Event("stray-byte");
  // A block counts as sent, and an acknowledgement is awaited, only after all of its bytes went
  // out.
  ++blocksSent;
  awaitingAck = true;
}

// The upgrade reply with number `index` of this exchange (0 answers CMD_UPGRADE).
void ReceiverEmulator::Impl::UpgradeReplyFor(std::size_t index) {
  if (options.silent || stalled) return;
  // With stopAfterBlocks = 2, replies 0, 1 and 2 are sent (to the command and to blocks 1 and 2),
  // and later ones are not.
  if (options.stopAfterBlocks >= 0 && index > static_cast<std::size_t>(options.stopAfterBlocks)) return;
  const auto& list = options.upgradeReplies;
  const UpgradeReply familyAck =
      emu::Entry(variant).acks == emu::AckSet::Fx ? UpgradeReply::CodeF0 : UpgradeReply::PlainAck;
  // Without a list, reply 0 names the variant and every later reply is the family's
  // acknowledgement. With a list, entry index is used and the last entry repeats: a 3-entry list
  // answers index 5 with its entry 2.
  UpgradeReply r = list.empty() ? (index == 0 ? UpgradeReply::Variant : familyAck)
                                : list[std::min(index, list.size() - 1)];
  SendReply(ReplyFrame(r, Identification()));
}

void ReceiverEmulator::Impl::ChangeVariantIfDue() {
  // readsSeen counts every READ. Only the second read switches, and only to a valid variant that
  // differs from the current one.
  if (++readsSeen != 2 || !ValidVariant(options.laterVariant) || options.laterVariant == variant) return;
  variant = options.laterVariant;
  blockCount = EmulatorBlockCount(variant);
  {
    std::lock_guard lock(mutex);
    // flash is replaced under the mutex, as are the other containers this file shares.
    flash = EmulatorFlashPattern(variant);
  }
  Event("variant-changed " + std::to_string(variant));
}

void ReceiverEmulator::Impl::BeginExchange(Mode next) {
  // Per-exchange state is reset here, so faultReply counts from each exchange's start and a short
  // reply stalls only its own exchange.
  mode = next;
  replyIndex = 0;
  stalled = false;
  awaitingAck = false;
}

void ReceiverEmulator::Impl::HandleFrame(const Frame& f) {
  {
    std::lock_guard lock(mutex);
    frames.push_back(f);
  }
  std::string name = FrameName(f);
  // This is a prefix test. Keys are recorded and logged by their byte at index 9, and are never
  // answered.
  if (name.rfind("KEY ", 0) == 0) {
    {
      std::lock_guard lock(mutex);
      keys.push_back(f[9]);
    }
    Event("key " + KeyName(f[9]));
    return;
  }
  Event("frame " + name);

  if (f == emu::CONNECT) {
    BeginExchange(Mode::Idle);
    if (!options.silent) SendReply(emu::PLAIN_ACK);
  } else if (f == emu::READ) {
    // The switch comes before the identification reply, so the second read already identifies and
    // sends the new variant's blocks.
    ChangeVariantIfDue();
    BeginExchange(Mode::Reading);
    blocksSent = 0;
    if (options.silent) return;
    SendReply(Identification());
    // Only the first block goes out here. Each later one waits for the PC to echo the
    // identification frame.
    SendNextBlock();
  } else if (f == emu::UPGRADE) {
    BeginExchange(Mode::Upgrading);
    blocksReceived = 0;
    {
      std::lock_guard lock(mutex);
      upgradeData.clear();
    }
    UpgradeReplyFor(0);
    // HangUpDue(0) lets hangUpAfterBlocks = 0 hang up right after the first reply. It is skipped
    // if that reply left the unit dead.
    if (mode != Mode::Dead) HangUpDue(0);
  } else if (f == emu::READ_DONE) {
    if (mode == Mode::Reading) Event("read-complete blocks=" + std::to_string(blocksSent));
    BeginExchange(Mode::Idle);
  } else if (f == emu::STOP) {
    if (mode == Mode::Reading) Event("read-stopped blocks=" + std::to_string(blocksSent));
    if (mode == Mode::Upgrading) Event("upgrade-stopped blocks=" + std::to_string(blocksReceived));
    // FinishUpgrade runs only for a STOP after every block arrived. Earlier stops are only logged.
    if (mode == Mode::UpgradeDone) FinishUpgrade();
    BeginExchange(Mode::Idle);
  } else if (mode == Mode::Reading && awaitingAck && f == Identification()) {
    SendNextBlock();
  }
}

// Takes upgrade block bytes from `pending`; false when it must wait for more.
bool ReceiverEmulator::Impl::TakeUpgradeData() {
  std::size_t partial = 0;
  {
    std::lock_guard lock(mutex);
    // partial is the byte count of the block in progress. With blocksReceived = 2 and upgradeData
    // holding two blocks plus 100 bytes, partial is 100.
    partial = upgradeData.size() - std::size_t{blocksReceived} * emu::BLOCK_SIZE;
  }
  // Only at a block boundary, and with a few bytes pending, might these bytes be a command frame
  // rather than block data. Larger runs are taken as data.
  if (partial == 0 && pending.size() <= emu::MAGIC.size() + 4) {
    std::size_t n = std::min(pending.size(), emu::MAGIC.size());
    if (std::equal(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(n), emu::MAGIC.begin())) {
      if (pending.size() < 12) return false;
      Frame f;
      std::copy_n(pending.begin(), 12, f.begin());
      if (IsPcCommand(f)) {
        // A command is accepted only after the line has stayed quiet for COMMAND_QUIET. Until then
        // the bytes wait, since more may follow and make them block data.
        if (Clock::now() - lastReceived < emu::COMMAND_QUIET) return false;
        pending.erase(pending.begin(), pending.begin() + 12);
        HandleFrame(f);
        return true;
      }
    }
  }
  if (partial == 0) blockStarted = lastReceived;
  // The take is capped at the block's remainder, so the next block's bytes stay in pending.
  std::size_t take = std::min(pending.size(), emu::BLOCK_SIZE - partial);
  {
    std::lock_guard lock(mutex);
    upgradeData.insert(upgradeData.end(), pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(take));
  }
  pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(take));
  if (partial + take < emu::BLOCK_SIZE) return false;

  // The block is not counted before the line could have carried it.
  if (!options.fast && !SleepUntil(blockStarted + LineTime(emu::BLOCK_SIZE))) return false;
  Event("block-received " + std::to_string(blocksReceived + 1) + " bytes=4096");
  ++blocksReceived;
  // After the last block, mode becomes UpgradeDone, so a later STOP finishes the upgrade.
  if (blocksReceived == blockCount) mode = Mode::UpgradeDone;
  // Block n is answered with reply index n, the command itself having taken index 0.
  UpgradeReplyFor(blocksReceived);
  if (mode != Mode::Dead) HangUpDue(blocksReceived);
  return true;
}

void ReceiverEmulator::Impl::Process() {
  while (!stopping && mode != Mode::Dead && !rebooting && !Interrupted()) {
    if (mode == Mode::Upgrading) {
      if (pending.empty() || !TakeUpgradeData()) return;
      continue;
    }
    // Frame mode: drop whatever cannot start a frame.
    std::size_t start = 0;
    // The scan stops at the first position whose remaining bytes match the magic as far as they
    // go. A magic split across reads is kept at the end.
    while (start < pending.size()) {
      std::size_t n = std::min(pending.size() - start, emu::MAGIC.size());
      if (std::equal(pending.begin() + static_cast<std::ptrdiff_t>(start),
                     pending.begin() + static_cast<std::ptrdiff_t>(start + n), emu::MAGIC.begin()))
        break;
      ++start;
    }
    if (start > 0) {
      pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(start));
      Event("junk " + std::to_string(start));
    }
    // A frame is 12 bytes. Fewer wait for the next read.
    if (pending.size() < 12) return;
    Frame f;
    std::copy_n(pending.begin(), 12, f.begin());
    pending.erase(pending.begin(), pending.begin() + 12);
    HandleFrame(f);
  }
}

void ReceiverEmulator::Impl::Run() {
  std::uint8_t buffer[4096];
  while (!stopping) {
    // A dead unit reads nothing from the line and only waits, without a timeout, for the wake
    // pipe.
    if (mode == Mode::Dead) {
      pollfd p{wakeRead.Get(), POLLIN, 0};
      ::poll(&p, 1, -1);
      DrainWake();
      continue;
    }
    ApplyPower();
    pollfd p[2] = {{master.Get(), POLLIN, 0}, {wakeRead.Get(), POLLIN, 0}};
    // The POLL_MS timeout lets Process run without new bytes, so waits such as COMMAND_QUIET can
    // end.
    int ready = ::poll(p, 2, emu::POLL_MS);
    if (ready > 0 && (p[1].revents & POLLIN)) DrainWake();
    if (ready > 0 && (p[0].revents & POLLIN)) {
      ssize_t n = ::read(master.Get(), buffer, sizeof buffer);
      if (n > 0) {
        lastReceived = Clock::now();
        {
          std::lock_guard lock(mutex);
          // received logs every byte, including those a deaf unit then drops.
          received.insert(received.end(), buffer, buffer + n);
        }
        // A unit that is off or rebooting takes nothing in: the bytes are lost.
        const bool off = !powered;
        if (Deaf()) {
          Event("ignored " + std::to_string(n) + (off ? " off" : " rebooting"));
          continue;
        }
        pending.insert(pending.end(), buffer, buffer + n);
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        Event("error line lost");
        HangUp();
        continue;
      }
    } else if (ready > 0 && (p[0].revents & (POLLHUP | POLLERR | POLLNVAL))) {
      // Only happens if the device side is gone despite the descriptor held on it.
      Event("error line lost");
      HangUp();
      continue;
    }
    if (!Deaf()) Process();
  }
}

}  // namespace morvane
