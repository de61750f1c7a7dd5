// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/receiver_look.h"

#include "link/port_list.h"
#include "link/serial_port.h"
#include "service/line_wait.h"
#include "service/stop_request.h"
#include "service/transfer_line.h"

namespace morvane {

std::string LookedUpDevice(const PortTarget& target) {
  return target.comNumber != 0 ? SerialPort::DeviceName(target.comNumber) : target.device;
}

bool LookedUpDeviceMissing(const PortTarget& target) {
  const std::string device = DeviceBehind(LookedUpDevice(target));
  return device.empty() || ProbePort(device).state == PortState::NO_DEVICE;
}

ReceiverLook::ReceiverLook(PortTarget target, LookDevice how) : target_(std::move(target)), how_(how) {}
ReceiverLook::~ReceiverLook() = default;

Sighting ReceiverLook::OpenIfClosed(std::string& failure) {
  if (line_) return Sighting::Silent;
  const std::string device = how_ == LookDevice::AsGiven ? target_.device : DeviceBehind(LookedUpDevice(target_));
  if (device.empty() && how_ == LookDevice::ByComNumber) return Sighting::Absent;
  std::unique_ptr<TransferLine> fresh = MakeTransferLine();
  if (fresh->OpenForExchange(device)) {
    line_ = std::move(fresh);
    device_ = device;
    return Sighting::Silent;
  }
  PortTarget named = target_;
  named.device = device;
  failure = fresh->OpenFailureText(named);
  // The open's own reason counts: a device that appears just after it (its
  // link made as a receiver is switched on) is no port that cannot be used.
  if (fresh->DeviceWasMissing() || ProbePort(device).state == PortState::NO_DEVICE) return Sighting::Absent;
  return Sighting::Unusable;
}

bool ReceiverLook::Open(std::string& failure) { return OpenIfClosed(failure) == Sighting::Silent; }

Sighting ReceiverLook::Look(const ConnectionCheck& check, std::string& failure) {
  const bool heedStop = check.answer.heedStop;
  if (heedStop && StopRequested()) return Sighting::Stopped;
  const Sighting opened = OpenIfClosed(failure);
  if (opened != Sighting::Silent) return opened;
  if (heedStop && StopRequested()) return Sighting::Stopped;
  switch (CheckConnection(*line_, check)) {
    case CheckAnswer::Answered: return Sighting::Answered;
    case CheckAnswer::Silent: return Sighting::Silent;
    case CheckAnswer::Other: return Sighting::Other;
    case CheckAnswer::Stopped: return Sighting::Stopped;
    case CheckAnswer::NotSent: break;
  }
  // The command did not go out: the device has gone. The port is closed, to be opened again.
  line_.reset();
  return Sighting::Lost;
}

bool ReceiverLook::DrainUntilQuiet() { return !line_ || morvane::DrainUntilQuiet(*line_); }

}  // namespace morvane
