// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/transfer_line.h"

#include <utility>

#include "link/receiver_channel.h"
#include "link/receiver_line.h"

namespace morvane {

bool ChannelLine::OpenForExchange(const std::string& device) {
  return OpenReceiverLine(channel, device, LineUse::Exchange);
}

std::string ChannelLine::OpenFailureText(const PortTarget& target) const {
  return morvane::OpenFailureText(target, channel);
}

// True only when the last open failed because no device was there, as opposed to any other open
// error.
bool ChannelLine::DeviceWasMissing() const { return channel.OpenError().state == PortState::NO_DEVICE; }

bool ChannelLine::WaitForBytes(std::uint32_t count, std::uint32_t timeoutMs) {
  return channel.WaitForBytes(count, timeoutMs);
}

namespace {

// A receiver's serial port of its own.
class SerialTransferLine : public ChannelLine {
 public:
  SerialTransferLine() : ChannelLine(port) {}

 private:
  ReceiverChannel port;
};

// A function-local static, so the factory exists on first use; it stays empty until
// SetTransferLineFactory gives it a function.
std::function<std::unique_ptr<TransferLine>()>& Factory() {
  static std::function<std::unique_ptr<TransferLine>()> factory;
  return factory;
}

}  // namespace

std::unique_ptr<TransferLine> MakeTransferLine() {
  // While a factory is set, every line comes from it; otherwise each call gets a serial line with
  // a receiver channel of its own.
  if (Factory()) return Factory()();
  return std::make_unique<SerialTransferLine>();
}

// Passing an empty function brings back the serial default.
void SetTransferLineFactory(std::function<std::unique_ptr<TransferLine>()> factory) {
  Factory() = std::move(factory);
}

}  // namespace morvane
