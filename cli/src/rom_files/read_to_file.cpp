// SPDX-License-Identifier: GPL-3.0-or-later
#include "rom_files/read_to_file.h"
#include "cli/display_text.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <optional>

#include "catalogue/rom_image.h"
#include "catalogue/variants.h"
#include "cli/exit_codes.h"
#include "service/receiver_transfer.h"
#include "base/sha256.h"
#include "cli/stop_request.h"
#include "cli/terminal.h"
#include "command_line/early_failure.h"
#include "service/failure_reasons.h"
#include "ports/port_files.h"
#include "operations/exchange_texts.h"
#include "terminal/write_failure.h"
#include "base/utf8_path.h"

namespace morvane {

namespace {

// Reads a receiver's image into a file for each port, or onto standard output. CheckDestinations
// runs before any port: it refuses several ports onto standard output, checks the file name
// against the ports through CheckFilePerPort, and, without force, refuses any port's file that
// exists. ReadToFile then, for each port, opens the file, runs the optional beforeRead step, reads
// the receiver, checks that the variant matches the identified one, and saves only after a read
// that succeeded. Exists treats a path whose status cannot be had as absent.
bool Exists(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::exists(Utf8Path(path), ignored);
}

// The program's message, and the system's reason where it gave one.
std::string WithReason(const std::string& message, const std::string& reason) {
  return reason.empty() ? message : message + " (" + reason + ")";
}

}  // namespace

void CheckDestinations(const std::string& file, const std::vector<PortTarget>& targets, bool force,
                       const char* what) {
  if (file == STANDARD_STREAM) {
    // Standard output carries one image only; with several targets the run ends as a usage error
    // before any port is touched.
    if (targets.size() > 1) FailUsage("standard output takes the image of one receiver only.");
    return;
  }
  CheckFilePerPort(file, targets, what);
  for (const PortTarget& target : targets) {
    // Each port's own path from PortFile is checked for existence, not only the name as given.
    const std::string path = PortFile(file, target);
    if (!force && Exists(path)) FailEarly(EXIT_FILE, TerminalText(path) + " exists; give --force to replace it.");
  }
}

PortResult ReadToFile(const PortTarget& target, Output& output, const std::string& path,
                      const std::string& operation, bool force, std::ostream& stdOut,
                      const BeforeRead& beforeRead, SoftwareVariant expected) {
  CollectedMessages messages;
  RomImageFile file;
  // The file is opened before the receiver is touched, so a destination that cannot be taken fails
  // without a read; standard output needs no opening.
  if (path != STANDARD_STREAM &&
      !file.Open(path, force ? RomImageFile::Replace::Allowed : RomImageFile::Replace::Never, messages)) {
    PortResult refused = MakeResult(operation, EXIT_FILE, WithReason(TerminalText(path) + ": " + messages.last, file.Reason()));
    refused.file = path;
    return refused;
  }
  if (beforeRead) {
    // beforeRead may end the port's operation with a result of its own; an empty optional lets the
    // read go on.
    if (std::optional<PortResult> ended = beforeRead()) return *ended;
  }
  TransferOutcome read = ReadReceiver(target, output, operation, expected);
  PortResult result = MakeResult(operation, read.exitCode, read.message);
  result.file = path;
  result.variant = read.variant;
  result.blocks = read.blocks;
  if (read.exitCode == EXIT_DIFFERENT) {
    // A receiver that names one variant, then streams another, is not one
    // whose software can be kept: its blocks would not be what it holds.
    result.exitCode = EXIT_RECEIVER;
    result.message = "the receiver named " + std::string(DisplayName(read.variant)) + " in the read but " +
                     std::string(DisplayName(expected)) + " when it was identified; nothing was saved";
    return result;
  }
  // A receiver failure's message is rewritten from the blocks read and the block count of the
  // variant.
  if (read.exitCode == EXIT_RECEIVER) {
    result.message = ExplainReadFailure(read.message, read.blocks, BlockCount(read.variant));
  }
  if (read.exitCode != EXIT_OK) return result;
  // A stop that arrives after a complete read still saves nothing; the result is replaced by a
  // plain interrupted one, without the file, variant or blocks.
  if (StopRequested()) return MakeResult(operation, EXIT_INTERRUPTED, "interrupted");
  result.sha256 = Sha256Hex(read.image);
  if (path == STANDARD_STREAM) {
    // errno is cleared first so that a stale value is never given as the reason; a failed write
    // that sets nothing adds no reason.
    errno = 0;
    if (!WriteRomImage(stdOut, read.variant, read.image)) {
      result.exitCode = EXIT_FILE;
      result.message = WithReason("cannot write standard output", errno != 0 ? std::strerror(errno) : "");
      MarkWriteFailureReported(stdOut);
      return result;
    }
    result.message = BlocksText(read.blocks, read.blocks) + " read to standard output";
    return result;
  }
  if (!file.Save(read.variant, read.image, messages)) {
    result.exitCode = EXIT_FILE;
    // A file taken meanwhile is named in the message already.
    const bool named = messages.last.find(path) != std::string::npos;
    result.message = WithReason(named ? messages.last : TerminalText(path) + ": " + messages.last, file.Reason());
    return result;
  }
  result.message = BlocksText(read.blocks, read.blocks) + " read into " + TerminalText(path);
  return result;
}

}  // namespace morvane
