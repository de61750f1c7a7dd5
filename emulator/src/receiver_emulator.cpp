// SPDX-License-Identifier: GPL-3.0-or-later
#include "emulator/receiver_emulator.h"

#include <algorithm>

#include "emulator_state.h"

namespace morvane {

// An answerVariant set by --answer-variant takes precedence. Otherwise it reads the current
// variant, which the thread may switch to laterVariant.
Frame ReceiverEmulator::Impl::Identification() const {
  return emu::Entry(ValidVariant(options.answerVariant) ? options.answerVariant : variant.load()).identification;
}

// Records the line and wakes WaitForEvent callers, then calls onEvent with the mutex released. A
// callback that calls back into the emulator therefore does not deadlock.
void ReceiverEmulator::Impl::Event(const std::string& line) {
  {
    std::lock_guard lock(mutex);
    events.push_back(line);
  }
  changed.notify_all();
  if (options.onEvent) options.onEvent(line);
}

ReceiverEmulator::ReceiverEmulator(EmulatorOptions options) : impl(std::make_unique<Impl>(std::move(options))) {}

// Stopping here joins the thread before Impl is destroyed, since the thread refers to it.
ReceiverEmulator::~ReceiverEmulator() { Stop(); }

bool ReceiverEmulator::Start(std::string& error) {
  Impl& d = *impl;
  // stopping is never cleared, so an emulator that has been stopped cannot be started again.
  if (d.started || d.stopping) {
    error = "already started";
    return false;
  }
  const std::string range = "0 to " + std::to_string(emu::VARIANT_COUNT - 1);
  // -1 means not set and is accepted; any other value outside the variant range is refused.
  if (d.options.variant != -1 && !ValidVariant(d.options.variant)) {
    error = "variant must be " + range;
    return false;
  }
  if (d.options.answerVariant != -1 && !ValidVariant(d.options.answerVariant)) {
    error = "answer variant must be " + range;
    return false;
  }
  if (d.options.laterVariant != -1 && !ValidVariant(d.options.laterVariant)) {
    error = "later variant must be " + range;
    return false;
  }
  if (d.options.rebootMs < 0) {
    error = "reboot time must not be negative";
    return false;
  }
  // LoadFlash fixes the variant, so blockCount can only be taken after it succeeds.
  if (!d.LoadFlash(error)) return false;
  d.blockCount = EmulatorBlockCount(d.variant);
  if (!d.OpenLine(error)) return false;
  // Without --link, linkPath is just the device path. MakeLink is not called, linkMade stays
  // false, and RemoveLink leaves the device alone.
  d.linkPath = d.options.linkPath.empty() ? d.devicePath : d.options.linkPath;
  if (!d.options.linkPath.empty() && !d.MakeLink(error)) {
    // The pseudo-terminal is closed again so a failed Start holds no descriptors.
    d.master.Reset();
    d.slave.Reset();
    return false;
  }
  d.started = true;
  // Setting both the wanted and the applied state means ApplyPower sees no change and logs
  // nothing. The "power off" event is raised just below instead.
  if (d.options.startOff) {
    d.powerWanted = false;
    d.powered = false;
  }
  if (!d.options.linkPath.empty()) d.Event("link " + d.linkPath);
  d.Event("device " + d.devicePath);
  if (d.options.startOff) d.Event("power off");
  // The thread captures Impl by reference; Stop joins it before Impl can go away.
  d.thread = std::thread([&d] { d.Run(); });
  return true;
}

void ReceiverEmulator::Stop() {
  Impl& d = *impl;
  if (!d.started) return;
  d.started = false;
  // Makes Interrupted() true, and the byte written to the wake pipe ends any poll the thread is
  // waiting in.
  d.stopping = true;
  std::uint8_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(d.wakeWrite.Get(), &one, 1);
  // The thread is joined before the link is removed and the descriptors are closed, so it never
  // uses a closed descriptor.
  if (d.thread.joinable()) d.thread.join();
  d.RemoveLink();
  d.master.Reset();
  d.slave.Reset();
}

const std::string& ReceiverEmulator::LinkPath() const { return impl->linkPath; }
std::string ReceiverEmulator::DevicePath() const { return impl->devicePath; }
int ReceiverEmulator::Variant() const { return impl->variant; }
// Returns a copy taken under the mutex, since FinishUpgrade may replace flash on the emulator's
// thread.
std::vector<std::uint8_t> ReceiverEmulator::Flash() const {
  std::lock_guard lock(impl->mutex);
  return impl->flash;
}

std::vector<std::uint8_t> ReceiverEmulator::ReceivedBytes() const {
  std::lock_guard lock(impl->mutex);
  return impl->received;
}

std::vector<std::array<std::uint8_t, 12>> ReceiverEmulator::FramesReceived() const {
  std::lock_guard lock(impl->mutex);
  return impl->frames;
}

std::vector<std::uint8_t> ReceiverEmulator::UpgradeReceived() const {
  std::lock_guard lock(impl->mutex);
  return impl->upgradeData;
}

std::vector<int> ReceiverEmulator::KeysReceived() const {
  std::lock_guard lock(impl->mutex);
  return impl->keys;
}

std::vector<std::string> ReceiverEmulator::Events() const {
  std::lock_guard lock(impl->mutex);
  return impl->events;
}

// The predicate is checked before any waiting and covers every event since Start, so an event
// already recorded returns true at once. It returns false only when the timeout passes with no
// matching event.
bool ReceiverEmulator::WaitForEvent(std::string_view substring, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl->mutex);
  return impl->changed.wait_for(lock, timeout, [&] {
    return std::any_of(impl->events.begin(), impl->events.end(),
                       [&](const std::string& e) { return e.find(substring) != std::string::npos; });
  });
}

}  // namespace morvane
