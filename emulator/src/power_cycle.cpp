// SPDX-License-Identifier: GPL-3.0-or-later
// The unit on the bench: switched off and on while it runs, and deaf and mute
// while it saves a complete upgrade and reboots.

#include "emulator_state.h"

namespace morvane {

void ReceiverEmulator::PowerOff() {
  impl->powerWanted = false;
  impl->Wake();
}

void ReceiverEmulator::PowerOn() {
  impl->powerWanted = true;
  impl->Wake();
}

bool ReceiverEmulator::PoweredOn() const { return impl->powerWanted; }

void ReceiverEmulator::Impl::Wake() {
  std::uint8_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(wakeWrite.Get(), &one, 1);
}

void ReceiverEmulator::Impl::DrainWake() {
  std::uint8_t sink[64];
  while (::read(wakeRead.Get(), sink, sizeof sink) > 0) {
  }
}

void ReceiverEmulator::Impl::ApplyPower() {
  const bool wanted = powerWanted;
  if (wanted == powered) return;
  powered = wanted;
  // Either way the unit starts from nothing: no exchange, no half frame.
  BeginExchange(Mode::Idle);
  pending.clear();
  blocksSent = 0;
  blocksReceived = 0;
  rebooting = false;
  Event(powered ? "power on" : "power off");
}

void ReceiverEmulator::Impl::StartReboot() {
  pending.clear();
  if (options.rebootMs <= 0) return;
  rebooting = true;
  rebootEnds = Clock::now() + std::chrono::milliseconds(options.rebootMs);
  Event("rebooting ms=" + std::to_string(options.rebootMs));
}

bool ReceiverEmulator::Impl::Deaf() {
  if (!powered) return true;
  if (!rebooting) return false;
  if (Clock::now() < rebootEnds) return true;
  rebooting = false;
  std::vector<std::uint8_t> now;
  {
    std::lock_guard lock(mutex);
    now = flash;
  }
  Event("rebooted fnv1a=" + EmulatorChecksum(now));
  return false;
}

}  // namespace morvane
