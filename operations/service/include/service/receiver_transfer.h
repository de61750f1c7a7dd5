// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The read and the upgrade on one port, driven by the shared exchange steps
// and woken by the device as soon as a reply or a block is complete.

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/rom_image.h"
#include "service/port_target.h"
#include "service/transfer_progress.h"

namespace morvane {

struct TransferOutcome {
  int exitCode = 0;
  std::string message;         // the failure's text; empty on success
  SoftwareVariant variant = NO_VARIANT;
  std::uint32_t blocks = 0;    // blocks received or acknowledged
  std::uint32_t sentBlocks = 0;  // upgrade: blocks that went to the receiver
  std::vector<std::uint8_t> image;  // read: the blocks, without signature; empty unless the read succeeded
};

// Reads the whole software. `operation` names the progress line ("read",
// "verify", "backup"). Stopped: nothing is sent, the port is closed.
// With `expected` given, a receiver that names another variant is stopped at
// once (EXIT_DIFFERENT, `variant` set, no message): no need to read it all.
// The image is the exchange's own buffer, handed over without a copy; `buffer`,
// when given, is memory it may use (an image a caller is done with), so that a
// run of reads does not take fresh memory for each image.
TransferOutcome ReadReceiver(const PortTarget& target, TransferProgress& output, const std::string& operation,
                             SoftwareVariant expected = NO_VARIANT, std::vector<std::uint8_t> buffer = {});
// Asks the receiver for its variant and ends the exchange at once: CMD_READ,
// its answer, CMD_STOP, then the rest of anything it still sends is taken
// until the line is quiet. `variant` is set on success; no progress is shown.
TransferOutcome IdentifyReceiver(const PortTarget& target, TransferProgress& output, const std::string& operation);
// Sends a loaded image. Stopped: nothing more is sent, the port is closed.
TransferOutcome UpgradeReceiver(const PortTarget& target, TransferProgress& output, RomImage image);

// Collects the catalogue's messages instead of showing them.
class CollectedMessages : public RomMessages {
 public:
  void ShowMessage(const std::string& text) override { last = text; }
  std::string last;
};

}  // namespace morvane
