// SPDX-License-Identifier: GPL-3.0-or-later
// The commands that talk to receivers: connect, read, verify, upgrade, key.

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <optional>

#include "catalogue/rom_image.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/key_names.h"
#include "cli/line_wait.h"
#include "cli/port_runner.h"
#include "cli/receiver_transfer.h"
#include "cli/sha256.h"
#include "cli/stop_request.h"
#include "cli/terminal.h"
#include "command_support.h"
#include "failure_reasons.h"
#include "link/receiver_channel.h"
#include "operations/exchange_texts.h"
#include "resources/dialog_templates.h"

namespace morvane {

namespace {

// Control id of the warning text inside the upgrade dialog template, looked up by RebootWarning.
constexpr int ID_REBOOT_WARNING = 1093;
// FILE "-": standard output for a read, standard input for an upgrade.
constexpr const char* STANDARD_STREAM = "-";

// The upgrade dialog's closing warning, as its template holds it.
std::string RebootWarning() {
  // With no upgrade dialog template, or no control with that id, the warning is an empty string.
  if (const DialogTemplate* dialog = FindDialogTemplate(DIALOG_UPGRADE)) {
    for (const ControlTemplate& control : dialog->controls) {
      if (control.id == ID_REBOOT_WARNING) return control.text;
    }
  }
  return {};
}

// Through the error_code overload a failed check does not throw. It counts as "does not exist".
bool Exists(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::exists(path, ignored);
}

// The same file, also through links or another name.
bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ignored;
  // std::filesystem::equivalent reports an error and returns false when either path does not
  // exist. A backup path that does not exist yet is therefore never the same file as the image.
  return std::filesystem::equivalent(a, b, ignored);
}

// Several ports need a file each; an existing file needs --force.
void CheckDestinations(const std::string& file, const std::vector<PortTarget>& targets, bool force,
                       const char* what) {
  // "-" needs no existence check, but a single stream cannot carry more than one receiver's image.
  if (file == STANDARD_STREAM) {
    if (targets.size() > 1) FailUsage("standard output takes the image of one receiver only.");
    return;
  }
  CheckFilePerPort(file, targets, what);
  // Each port's own path is checked. The first existing one without --force ends the command,
  // before any port is opened.
  for (const PortTarget& target : targets) {
    const std::string path = PortFile(file, target);
    if (!force && Exists(path)) FailEarly(EXIT_FILE, path + " exists; give --force to replace it.");
  }
}

RomImage LoadImage(const std::string& path) {
  if (path == STANDARD_STREAM) {
    // Binary mode keeps the bytes of standard input unchanged by any line-end translation.
    UseBinaryStandardStreams();
    RomImage image;
    // Reads standard input to its end, then parses the bytes in place.
    image.bytes.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    const std::string_view failure = ParseRomImage(image);
    // ParseRomImage returns a non-empty text on failure, and that text becomes the error.
    if (!failure.empty()) FailEarly(EXIT_FILE, "standard input: " + std::string(failure));
    return image;
  }
  CollectedMessages messages;
  std::optional<RomImage> image = LoadRomImage(path, messages);
  // The last collected message gives the reason LoadRomImage failed.
  if (!image) FailEarly(EXIT_FILE, path + ": " + messages.last);
  return std::move(*image);
}

// The program's message, and the system's reason where it gave one.
std::string WithReason(const std::string& message, const std::string& reason) {
  // For example, message "cannot open x" with reason "access denied" gives "cannot open x (access
  // denied)".
  return reason.empty() ? message : message + " (" + reason + ")";
}

std::string BlocksDigest(std::span<const std::uint8_t> blocks) { return Sha256Hex(blocks); }

// Only the operation, exit code and message are set. Every other field keeps PortResult's default.
PortResult MakeResult(const std::string& operation, int exitCode, std::string message) {
  PortResult result;
  result.operation = operation;
  result.exitCode = exitCode;
  result.message = std::move(message);
  return result;
}

// Reads a receiver into `path`, or `stdOut` for "-"; the file appears only when every block came.
// The file is opened first, so a destination that cannot be written is known
// before anything goes to the receiver; without `force` nothing that appears
// at `path` meanwhile is replaced.
PortResult ReadToFile(const PortTarget& target, Output& output, const std::string& path,
                      const std::string& operation, bool force, std::ostream& stdOut) {
  CollectedMessages messages;
  RomImageFile file;
  // For "-" there is no file to open. Otherwise the open happens before the receiver is read, with
  // Replace::Never unless --force was given.
  if (path != STANDARD_STREAM &&
      !file.Open(path, force ? RomImageFile::Replace::Allowed : RomImageFile::Replace::Never, messages)) {
    PortResult refused = MakeResult(operation, EXIT_FILE, WithReason(messages.last, file.Reason()));
    refused.file = path;
    return refused;
  }
  TransferOutcome read = ReadReceiver(target, output, operation);
  PortResult result = MakeResult(operation, read.exitCode, read.message);
  result.file = path;
  result.variant = read.variant;
  result.blocks = read.blocks;
  // A receiver failure is reworded from the blocks that arrived and the count the reported variant
  // should have. Other failures keep the read's own message.
  if (read.exitCode == EXIT_RECEIVER) {
    result.message = ExplainReadFailure(read.message, read.blocks, BlockCount(read.variant));
  }
  if (read.exitCode != EXIT_OK) return result;
  // A stop request that arrives after a complete read still prevents anything being written. The
  // result is rebuilt, so the file, variant and blocks set above are not reported.
  if (StopRequested()) return MakeResult(operation, EXIT_INTERRUPTED, "interrupted");
  result.sha256 = BlocksDigest(read.image);
  if (path == STANDARD_STREAM) {
    // On standard output the variant's signature comes first, then the blocks, so the stream
    // carries the signature as well as the software.
    const std::string_view signature = Signature(read.variant);
    stdOut.write(signature.data(), static_cast<std::streamsize>(signature.size()));
    stdOut.write(reinterpret_cast<const char*>(read.image.data()), static_cast<std::streamsize>(read.image.size()));
    stdOut.flush();
    // The stream state is checked after the flush, so a failed write or flush (a closed pipe, for
    // example) ends as EXIT_FILE.
    if (!stdOut) {
      result.exitCode = EXIT_FILE;
      result.message = "cannot write standard output";
      return result;
    }
    result.message = BlocksText(read.blocks, read.blocks) + " read to standard output";
    return result;
  }
  // Save writes the signature for `read.variant` and the blocks into the file opened above. A
  // failure there is reported with the system's reason.
  if (!file.Save(read.variant, read.image, messages)) {
    result.exitCode = EXIT_FILE;
    result.message = WithReason(messages.last, file.Reason());
    return result;
  }
  result.message = BlocksText(read.blocks, read.blocks) + " read into " + path;
  return result;
}

}  // namespace

// Each port is opened at LINE_BAUD and sent the connect command. The receiver's acknowledgement
// decides the outcome.
int RunConnect(const CliRequest& request, OutputStreams streams) {
  const auto targets = ResolvePorts(request.ports);
  auto output = MakeOutput(request.output, streams);
  const auto results = RunOnPorts(targets, [](const PortTarget& target, Output&) {
    ReceiverChannel channel;
    // A port that cannot be opened is EXIT_PORT, and the message comes from the channel's own
    // failure text.
    if (!channel.OpenDevice(target.device, LINE_BAUD)) {
      return MakeResult("connect", EXIT_PORT, OpenFailureText(target, channel));
    }
    channel.SetBinaryMode(1);
    channel.SendCommand(CMD_CONNECT, FRAME_KIND_COMMAND, 0, 0);
    // CMD_STOP has gone out when this fails.
    if (!channel.WaitForAcknowledge()) {
      return MakeResult("connect", EXIT_RECEIVER,
                        std::string(MSG_NO_ANSWER) + " (the receiver did not acknowledge the connect command within 2 s)");
    }
    return MakeResult("connect", EXIT_OK, MSG_CONNECT_OK);
  }, *output);
  return CombinedExitCode(results);
}

// The checks run before the standard streams are switched and before any port is opened, so a
// usage or file error stops the command with nothing sent.
int RunRead(const CliRequest& request, OutputStreams streams) {
  const auto targets = ResolvePorts(request.ports);
  const std::string& file = request.files.front();
  if (file == STANDARD_STREAM && request.output == OutputMode::Json) {
    FailUsage("--json writes to standard output: the image cannot go there too.");
  }
  CheckDestinations(file, targets, request.force, "FILE");
  if (file == STANDARD_STREAM) UseBinaryStandardStreams();
  auto output = MakeOutput(request.output, streams);
  const auto results = RunOnPorts(targets, [&](const PortTarget& target, Output& out) {
    return ReadToFile(target, out, file == STANDARD_STREAM ? file : PortFile(file, target), "read", request.force,
                      streams.out);
  }, *output);
  return CombinedExitCode(results);
}

int RunVerify(const CliRequest& request, OutputStreams streams) {
  const auto targets = ResolvePorts(request.ports);
  const std::string& file = request.files.front();
  // Loading fails early, before any port is opened, if the file or standard input holds no valid
  // image.
  const RomImage loaded = LoadImage(file);
  const RomImage* image = &loaded;
  auto output = MakeOutput(request.output, streams);
  const auto results = RunOnPorts(targets, [&](const PortTarget& target, Output& out) {
    // Another variant is known from the receiver's first answer: it is stopped there.
    TransferOutcome read = ReadReceiver(target, out, "verify", image->variant);
    PortResult result = MakeResult("verify", read.exitCode, read.message);
    result.file = file;
    result.variant = read.variant;
    result.blocks = read.blocks;
    if (read.exitCode == EXIT_DIFFERENT) {
      result.message = "the receiver holds " + std::string(DisplayName(read.variant)) + ", the file " +
                       std::string(DisplayName(image->variant));
      // The first difference is index 0, the same 0-based numbering the block loop uses.
      result.firstDifference = 0;
      result.differingBlocks = std::max(BlockCount(read.variant), image->blockCount);
      return result;
    }
    if (read.exitCode == EXIT_RECEIVER) {
      result.message = ExplainReadFailure(read.message, read.blocks, BlockCount(read.variant));
    }
    if (read.exitCode != EXIT_OK) return result;
    result.sha256 = BlocksDigest(read.image);
    // Block i of the received data starts at i * ROM_BLOCK_SIZE. Block 2, for example, starts at
    // byte 2 * ROM_BLOCK_SIZE.
    for (std::uint32_t i = 0; i < read.blocks; ++i) {
      const std::span<const std::uint8_t> fileBlock = image->Block(i);
      const std::span<const std::uint8_t> received(read.image.data() + std::size_t{i} * ROM_BLOCK_SIZE,
                                                   ROM_BLOCK_SIZE);
      // The four-iterator std::equal also treats blocks of different lengths as unequal.
      if (!std::equal(fileBlock.begin(), fileBlock.end(), received.begin(), received.end())) {
        // Once set, firstDifference is no longer negative, so it keeps the lowest differing index.
        if (result.firstDifference < 0) result.firstDifference = i;
        ++result.differingBlocks;
      }
    }
    if (result.differingBlocks == 0) {
      result.message = "equal: " + BlocksText(read.blocks, read.blocks);
    } else {
      result.exitCode = EXIT_DIFFERENT;
      result.message = "different: first at block " + std::to_string(result.firstDifference) + ", " +
                       std::to_string(result.differingBlocks) + " of " + std::to_string(read.blocks) +
                       " blocks differ";
    }
    return result;
  }, *output);
  return CombinedExitCode(results);
}

int RunUpgrade(const CliRequest& request, OutputStreams streams) {
  const auto targets = ResolvePorts(request.ports);
  const std::string& file = request.files.front();
  if (request.backup) {
    // The backup is written to one file per port. Standard output cannot take it.
    if (*request.backup == STANDARD_STREAM) FailUsage("BACKUP must be a file.");
    // A backup over the image would write the old software over the new.
    for (const PortTarget& target : targets) {
      const std::string backupPath = PortFile(*request.backup, target);
      // Each port's backup path is compared with the image before the image is even loaded.
      if (SameFile(file, backupPath)) FailUsage("the backup " + backupPath + " is the image " + file + " itself.");
    }
    CheckDestinations(*request.backup, targets, request.force, "BACKUP");
  }
  // The image is loaded after the backup checks and before any port is opened.
  const RomImage loaded = LoadImage(file);
  const RomImage* image = &loaded;
  auto output = MakeOutput(request.output, streams);
  const auto results = RunOnPorts(targets, [&](const PortTarget& target, Output& out) {
    // The backup read comes before anything is sent. A failed or interrupted backup returns
    // without the upgrade running.
    if (request.backup) {
      const std::string backupPath = PortFile(*request.backup, target);
      PortResult backup = ReadToFile(target, out, backupPath, "backup", request.force, streams.out);
      if (backup.exitCode != EXIT_OK) {
        // Nothing was sent: the receiver keeps the software it had.
        backup.message += backup.exitCode == EXIT_INTERRUPTED ? ": the receiver was not written."
                                                              : " The receiver was not written.";
        backup.receiverWritten = 0;
        return backup;
      }
      // A successful backup is reported as a note, and then the upgrade goes ahead on the same
      // port.
      out.Note(target.label, backup.message);
    }
    TransferOutcome sent = UpgradeReceiver(target, out, *image);
    PortResult result = MakeResult("upgrade", sent.exitCode, sent.message);
    result.file = file;
    result.variant = sent.variant;
    result.blocks = sent.blocks;
    // receiverWritten is 1 as soon as any block went out, even when the upgrade failed partway.
    result.receiverWritten = sent.sentBlocks > 0 ? 1 : 0;
    if (sent.exitCode == EXIT_OK) {
      result.message = BlocksText(sent.blocks, image->blockCount) + " sent.";
      // The warning text is taken from the upgrade dialog template and is empty when that text is
      // absent.
      result.warning = RebootWarning();
    } else if (sent.exitCode != EXIT_PORT) {
      const std::string why = sent.exitCode == EXIT_INTERRUPTED
                                  ? std::string("interrupted.")
                                  : ExplainUpgradeFailure(sent.message, sent.sentBlocks) + ".";
      result.message = why + " " + UpgradeAftermath(sent.sentBlocks, sent.blocks, image->blockCount);
    }
    return result;
  }, *output);
  return CombinedExitCode(results);
}

int RunKey(const CliRequest& request, OutputStreams streams) {
  if (request.listKeys) {
    // The names without KEY_, as they are typed; the code follows.
    const bool json = request.output == OutputMode::Json;
    for (const RemoteKey& key : RemoteKeyTable()) {
      char code[8];
      // The code as two-digit hexadecimal, for example 10 is printed as "0x0A".
      std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned>(key.code));
      const std::string name(std::string_view(key.name).substr(4));
      if (json) {
        streams.out << "{\"event\":\"key\"," << JsonTime() << ",\"name\":" << JsonString(name)
                    << ",\"code\":" << static_cast<unsigned>(key.code) << "}\n";
      } else {
        streams.out << name << "\t" << code << "\n";
      }
    }
    if (json) {
      // One closing result event, whose message counts the listed keys.
      streams.out << "{\"event\":\"result\"," << JsonTime() << ",\"operation\":\"key\",\"ok\":true,\"exit_code\":0"
                  << ",\"message\":\"" << RemoteKeyTable().size() << " keys\"}\n";
    }
    return EXIT_OK;
  }
  // Every name is parsed before any port is opened, so a mistyped key fails the command with
  // nothing sent.
  std::vector<RemoteKeyCode> codes;
  for (const std::string& text : request.keys) {
    const std::optional<RemoteKeyCode> code = ParseKey(text);
    if (!code) {
      FailUsage("no remote key is called \"" + text + "\"; morvane-cli key --list shows them.");
    }
    codes.push_back(*code);
  }
  const auto targets = ResolvePorts(request.ports);
  auto output = MakeOutput(request.output, streams);
  const auto results = RunOnPorts(targets, [&](const PortTarget& target, Output&) {
    ReceiverChannel channel;
    if (!channel.OpenDevice(target.device, LINE_BAUD)) {
      return MakeResult("key", EXIT_PORT, OpenFailureText(target, channel));
    }
    std::uint32_t sent = 0;
    for (const RemoteKeyCode code : codes) {
      // The pause comes only between keys, never before the first. A stop during the pause ends
      // the loop.
      if (sent > 0 && !PauseUnlessStopped(request.delayMs)) break;
      if (StopRequested()) break;
      const FrameBytes frame = MakeKeyFrame(code).Bytes();
      // A write shorter than the frame counts as a failure. `blocks` then reports how many keys
      // went out before it.
      if (channel.Write(frame.data(), static_cast<std::uint32_t>(frame.size())) != frame.size()) {
        PortResult failed = MakeResult("key", EXIT_RECEIVER, "the receiver's line took no more keys");
        failed.blocks = sent;
        return failed;
      }
      ++sent;
    }
    // An early end of the loop is reported as interrupted. For example, 3 keys with a stop after 2
    // gives EXIT_INTERRUPTED.
    if (sent < codes.size()) return MakeResult("key", EXIT_INTERRUPTED, "interrupted");
    // The message gives the count, with "key" for 1 and "keys" otherwise.
    return MakeResult("key", EXIT_OK, std::to_string(sent) + (sent == 1 ? " key sent" : " keys sent"));
  }, *output);
  return CombinedExitCode(results);
}

}  // namespace morvane
