// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/transfer_line.h"

#include <utility>

#include "link/receiver_channel.h"
#include "link/receiver_line.h"

namespace morvane {

namespace {

// Forwards every call to the ReceiverChannel it owns, so the channel lives exactly as long as the
// line.
class SerialTransferLine : public TransferLine {
 public:
  bool OpenForExchange(const std::string& device) override { return OpenReceiverLine(channel, device, LineUse::Exchange); }
  std::string OpenFailureText(const PortTarget& target) const override {
    // Qualified, since inside the class the plain name would find this member instead of the free
    // function.
    return morvane::OpenFailureText(target, channel);
  }
  // Looks at the error left by the last open attempt.
  bool DeviceWasMissing() const override { return channel.OpenError().state == PortState::NO_DEVICE; }
  bool WaitForBytes(std::uint32_t count, std::uint32_t timeoutMs) override {
    return channel.WaitForBytes(count, timeoutMs);
  }
  std::uint32_t BytesWaiting() override { return channel.BytesWaiting(); }
  std::uint32_t Read(void* buffer, std::uint32_t length) override { return channel.Read(buffer, length); }
  std::uint32_t Write(const void* buffer, std::uint32_t length) override { return channel.Write(buffer, length); }
  std::uint32_t SendCommand(std::uint8_t code, std::uint8_t kind, std::uint8_t param1,
                            std::uint8_t param2) override {
    return channel.SendCommand(code, kind, param1, param2);
  }

 private:
  ReceiverChannel channel;
};

std::function<std::unique_ptr<TransferLine>()>& Factory() {
  // Empty until SetTransferLineFactory is given a function.
  static std::function<std::unique_ptr<TransferLine>()> factory;
  return factory;
}

}  // namespace

std::unique_ptr<TransferLine> MakeTransferLine() {
  // A set factory makes every line from then on; otherwise each call gets a new serial line.
  if (Factory()) return Factory()();
  return std::make_unique<SerialTransferLine>();
}

void SetTransferLineFactory(std::function<std::unique_ptr<TransferLine>()> factory) {
  // An empty function brings the serial line back.
  Factory() = std::move(factory);
}

}  // namespace morvane
