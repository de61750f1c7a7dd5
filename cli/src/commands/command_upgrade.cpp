// SPDX-License-Identifier: GPL-3.0-or-later
// upgrade: sends an image to each receiver, after an optional backup of its software.

#include <chrono>
#include "cli/display_text.h"
#include <filesystem>
#include <span>

#include "catalogue/variants.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "cli/exit_codes.h"
#include "cli/port_runner.h"
#include "service/receiver_transfer.h"
#include "ports/port_recorder.h"
#include "service/receiver_wait.h"
#include "ports/wait_first.h"
#include "service/failure_reasons.h"
#include "base/sha256.h"
#include "operations/exchange_texts.h"
#include "resources/product.h"
#include "command_line/early_failure.h"
#include "ports/requested_ports.h"
#include "ports/port_files.h"
#include "rom_files/read_to_file.h"
#include "rom_files/image_input.h"
#include "service/upgrade_verify.h"
#include "base/utf8_path.h"

namespace morvane {

namespace {

// The same file, also through links or another name.
bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ignored;
  return std::filesystem::equivalent(Utf8Path(a), Utf8Path(b), ignored);
}

// What ends a message as a sentence before another follows: the program's own
// texts end in "!" or "！", a reason added in brackets does not.
std::string EndOfSentence(const std::string& message) {
  const bool ended = message.ends_with('.') || message.ends_with('!') || message.ends_with("！");
  return ended ? "" : ".";
}

}  // namespace

int RunUpgrade(const CliRequest& request, OutputStreams streams) {
  const auto targets = ResolvePorts(request.ports, request.devices);
  const std::string& file = request.files.front();
  if (request.backup) {
    if (*request.backup == STANDARD_STREAM) FailUsage("BACKUP must be a file.");
    // A backup over the image would write the old software over the new.
    for (const PortTarget& target : targets) {
      const std::string backupPath = PortFile(*request.backup, target);
      if (SameFile(file, backupPath)) FailUsage("the backup " + TerminalText(backupPath) + " is the image " + TerminalText(file) + " itself.");
    }
    CheckDestinations(*request.backup, targets, request.force, "BACKUP");
  }
  const RomImage loaded = LoadImage(file, request);
  CheckImageSize(loaded, file, request.ignoreSize);
  const RomImage* image = &loaded;
  auto output = MakeOutput(request.output, streams);
  const std::span<const std::uint8_t> blocks(image->bytes);
  PortRecorder recorder(request, streams.err, targets, "upgrade", file,
                        Sha256Hex(blocks.subspan(std::min(blocks.size(), ROM_SIGNATURE_LENGTH))), true);
  const auto results = RunOnPorts(targets, request.backup ? "backup" : "upgrade", WaitFirst(request, "upgrade", [&](const PortTarget& target, Output& out) {
    // The receiver names its variant first, in an exchange of its own (the
    // read command, its answer, the stop, then a quiet line): an image for
    // another variant is refused before a backup is read or a block is sent.
    // The backup's read or the upgrade then opens the port anew. With a
    // backup it runs once the backup file is open, so that a destination that
    // cannot be written still fails before anything is sent.
    const BeforeRead identify = [&]() -> std::optional<PortResult> {
      const TransferOutcome asked = IdentifyReceiver(target, out, "upgrade");
      if (asked.exitCode == EXIT_OK && asked.variant == image->variant) return std::nullopt;
      PortResult refused = MakeResult("upgrade", asked.exitCode, asked.message);
      refused.file = file;
      refused.variant = asked.variant;
      refused.receiverWritten = 0;
      if (asked.exitCode == EXIT_OK) {
        refused.exitCode = EXIT_RECEIVER;
        refused.message = VersionMismatchText(image->variant, asked.variant) + " (the receiver holds " +
                          std::string(DisplayName(asked.variant)) + ", the image is for " +
                          std::string(DisplayName(image->variant)) + "). Nothing was read. The receiver was not written.";
      } else if (asked.exitCode == EXIT_RECEIVER) {
        refused.message = ExplainReadFailure(asked.message, 0, 0) + ". The receiver was not written.";
      } else if (asked.exitCode == EXIT_INTERRUPTED) {
        refused.message += ": the receiver was not written.";
      }
      return refused;
    };
    if (!request.backup) {
      if (std::optional<PortResult> refused = identify()) return *refused;
    }
    if (request.backup) {
      const std::string backupPath = PortFile(*request.backup, target);
      const auto started = std::chrono::steady_clock::now();
      // The identification let only the image's variant through: the backup's
      // read must find that one again.
      PortResult backup =
          ReadToFile(target, out, backupPath, "backup", request.force, streams.out, identify, image->variant);
      // Refused at the identification: the upgrade's own result, no backup line.
      if (backup.operation == "upgrade") return backup;
      backup.port = target.label;
      recorder.EndedPart(target, backup,
                         std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
      if (backup.exitCode != EXIT_OK) {
        // Nothing was sent: the receiver keeps the software it had.
        backup.message += backup.exitCode == EXIT_INTERRUPTED ? ": the receiver was not written."
                                                              : EndOfSentence(backup.message) + " The receiver was not written.";
        backup.receiverWritten = 0;
        return backup;
      }
      out.Note(target.label, backup.message);
    }
    TransferOutcome sent = UpgradeReceiver(target, out, *image);
    PortResult result = MakeResult("upgrade", sent.exitCode, sent.message);
    result.file = file;
    result.variant = sent.variant;
    result.blocks = sent.blocks;
    result.receiverWritten = sent.sentBlocks > 0 ? 1 : 0;
    if (sent.exitCode == EXIT_OK) {
      result.message = BlocksText(sent.blocks, image->blockCount) + " sent.";
      result.warning = REBOOT_WARNING_TEXT;
      if (request.verify) VerifyAfterReboot(target, out, *image, request.rebootDelayMs, result, "morvane-cli verify");
    } else if (sent.exitCode != EXIT_PORT) {
      const std::string why = sent.exitCode == EXIT_INTERRUPTED
                                  ? std::string("interrupted.")
                                  : ExplainUpgradeFailure(sent.message, sent.sentBlocks) + ".";
      result.message = why + " " + UpgradeAftermath(sent.sentBlocks, sent.blocks, image->blockCount);
    }
    return result;
  }), *output, &recorder);
  return CombinedExitCode(results);
}

}  // namespace morvane
