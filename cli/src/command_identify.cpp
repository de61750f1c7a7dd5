// SPDX-License-Identifier: GPL-3.0-or-later
// identify: which software variant each receiver holds, without a transfer.

#include "catalogue/rom_image.h"
#include "catalogue/variants.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/port_runner.h"
#include "cli/receiver_transfer.h"
#include "command_support.h"
#include "failure_reasons.h"
#include "image_files.h"
#include "port_recorder.h"

namespace morvane {

namespace {

// "1,048,576"
std::string Grouped(std::uint64_t value) {
  std::string digits = std::to_string(value);
  // Works right to left so each inserted comma leaves the positions still to visit unchanged:
  // "1048576" gets a comma at 4, then at 1, giving "1,048,576"; three or fewer digits get none.
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<std::size_t>(at), ",");
  return digits;
}

// "Fta 29 1 (variant 0): family Fta, AMD flash, 256 blocks (1,048,576 bytes)"
std::string IdentityText(int variant) {
  const std::uint32_t blocks = BlockCount(variant);
  // The block count is widened to 64 bits before it is multiplied, so the byte total cannot
  // overflow a 32-bit product.
  return std::string(DisplayName(variant)) + " (variant " + std::to_string(variant) + "): family " +
         FamilyName(variant) + ", " + FlashName(variant) + " flash, " + std::to_string(blocks) + " blocks (" +
         Grouped(std::uint64_t{blocks} * ROM_BLOCK_SIZE) + " bytes)";
}

}  // namespace

int RunIdentify(const CliRequest& request, OutputStreams streams) {
  const auto targets = ResolvePorts(request.ports);
  auto output = MakeOutput(request.output, streams);
  PortRecorder recorder(request, streams.err, targets, "identify");
  const auto results = RunOnPorts(targets, "identify", [](const PortTarget& target, Output& out) {
    const TransferOutcome asked = IdentifyReceiver(target, out, "identify");
    PortResult result = MakeResult("identify", asked.exitCode, asked.message);
    result.variant = asked.variant;
    // Only a successful answer is replaced by the identity line; other exit codes keep the
    // receiver's own message, except for the case below.
    if (asked.exitCode == EXIT_OK) result.message = IdentityText(asked.variant);
    // A receiver failure is reworded through the read-failure explanations, with both numeric
    // arguments passed as zero.
    if (asked.exitCode == EXIT_RECEIVER) result.message = ExplainReadFailure(asked.message, 0, 0);
    return result;
  }, *output, &recorder);
  // Each port's result feeds one exit code for the whole run.
  return CombinedExitCode(results);
}

}  // namespace morvane
