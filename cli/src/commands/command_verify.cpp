// SPDX-License-Identifier: GPL-3.0-or-later
// verify: whether each receiver holds the image's software, block by block.

#include <algorithm>

#include "service/block_comparison.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "cli/exit_codes.h"
#include "cli/port_runner.h"
#include "service/receiver_transfer.h"
#include "base/sha256.h"
#include "ports/port_recorder.h"
#include "service/receiver_wait.h"
#include "ports/wait_first.h"
#include "service/failure_reasons.h"
#include "operations/exchange_texts.h"
#include "ports/requested_ports.h"
#include "rom_files/image_input.h"

namespace morvane {

int RunVerify(const CliRequest& request, OutputStreams streams) {
  const auto targets = ResolvePorts(request.ports, request.devices);
  const std::string& file = request.files.front();
  // The image is loaded once, before any port is touched. Every port's lambda reads it through
  // `image`.
  const RomImage loaded = LoadImage(file, request);
  const RomImage* image = &loaded;
  auto output = MakeOutput(request.output, streams);
  PortRecorder recorder(request, streams.err, targets, "verify", file);
  const auto results = RunOnPorts(targets, "verify", WaitFirst(request, "verify", [&](const PortTarget& target, Output& out) {
    // Another variant is known from the receiver's first answer: it is stopped there.
    TransferOutcome read = ReadReceiver(target, out, "verify", image->variant);
    PortResult result = MakeResult("verify", read.exitCode, read.message);
    result.file = file;
    result.variant = read.variant;
    result.blocks = read.blocks;
    // EXIT_DIFFERENT from the read means the receiver holds another variant, so no block is
    // compared. The first difference is block 1. The differing count is the larger of the two
    // block counts: 4 blocks against 6 gives 6.
    if (read.exitCode == EXIT_DIFFERENT) {
      result.message = "the receiver holds " + std::string(DisplayName(read.variant)) + ", the file " +
                       std::string(DisplayName(image->variant));
      result.firstDifference = 1;
      result.differingBlocks = std::max(BlockCount(read.variant), image->blockCount);
      return result;
    }
    // Only a receiver failure is reworded, using the blocks that arrived and the count the variant
    // should have. Other failures keep the read's message.
    if (read.exitCode == EXIT_RECEIVER) {
      result.message = ExplainReadFailure(read.message, read.blocks, BlockCount(read.variant));
    }
    if (read.exitCode != EXIT_OK) return result;
    result.sha256 = Sha256Hex(read.image);
    // Only the blocks read are compared, `read.blocks` of them.
    const BlockDifferences differences = CompareBlocks(*image, read.image, read.blocks);
    // Counted from 1, as the progress counts blocks.
    result.firstDifference = differences.count == 0 ? -1 : differences.first + 1;
    result.differingBlocks = differences.count;
    if (result.differingBlocks == 0) {
      result.message = "equal: " + BlocksText(read.blocks, read.blocks);
    } else {
      // A complete read that differs still ends as EXIT_DIFFERENT, not EXIT_OK.
      result.exitCode = EXIT_DIFFERENT;
      result.message = "different: first at block " + std::to_string(result.firstDifference) + ", " +
                       std::to_string(result.differingBlocks) + " of " + std::to_string(read.blocks) +
                       " blocks differ";
    }
    return result;
  }), *output, &recorder);
  return CombinedExitCode(results);
}

}  // namespace morvane
