// SPDX-License-Identifier: GPL-3.0-or-later
// identify: which software variant each receiver holds, without a transfer.

#include "catalogue/rom_image.h"
#include "catalogue/variants.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "cli/display_text.h"
#include "cli/exit_codes.h"
#include "cli/port_runner.h"
#include "service/receiver_transfer.h"
#include "service/failure_reasons.h"
#include "ports/port_recorder.h"
#include "ports/requested_ports.h"
#include "catalogue/variants.h"
#include "service/receiver_wait.h"
#include "ports/wait_first.h"

namespace morvane {

namespace {

// "Fta 29 1 (variant 0): family Fta, AMD flash, 256 blocks (1,048,576 bytes)"
std::string IdentityText(int variant) {
  // Builds the text shown for an identified variant from the catalogue's name, family, flash and
  // block count.
  const std::uint32_t blocks = BlockCount(variant);
  std::string text(DisplayName(variant));
  text += " (variant ";
  text += std::to_string(variant);
  text += "): family ";
  text += FamilyName(variant);
  text += ", ";
  text += FlashName(variant);
  text += " flash, ";
  text += std::to_string(blocks);
  text += " blocks (";
  // blocks is widened to 64 bits before the multiply, so a large block count cannot overflow a
  // 32-bit product.
  text += Grouped(std::uint64_t{blocks} * ROM_BLOCK_SIZE);
  text += " bytes)";
  return text;
}

}  // namespace

// Each port asks only for the receiver's identity; nothing is read or written. The ports' codes
// are then combined into one.
int RunIdentify(const CliRequest& request, OutputStreams streams) {
  const auto targets = ResolvePorts(request.ports, request.devices);
  auto output = MakeOutput(request.output, streams);
  PortRecorder recorder(request, streams.err, targets, "identify");
  const auto results = RunOnPorts(targets, "identify", WaitFirst(request, "identify", [](const PortTarget& target, Output& out) {
    const TransferOutcome asked = IdentifyReceiver(target, out, "identify");
    PortResult result = MakeResult("identify", asked.exitCode, asked.message);
    // The variant is copied whatever the outcome, so a failed result still carries the value the
    // transfer reported.
    result.variant = asked.variant;
    // On success the outcome's message gives way to the full identity text.
    if (asked.exitCode == EXIT_OK) result.message = IdentityText(asked.variant);
    // A receiver failure is reworded by the same explanation that reads use, with both counts at
    // zero. Other codes, such as EXIT_PORT, keep the outcome's own message.
    if (asked.exitCode == EXIT_RECEIVER) result.message = ExplainReadFailure(asked.message, 0, 0);
    return result;
  }), *output, &recorder);
  return CombinedExitCode(results);
}

}  // namespace morvane
