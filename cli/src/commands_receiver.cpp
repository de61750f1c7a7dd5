// The commands that talk to receivers: connect, read, verify, upgrade, key.

#include <filesystem>
#include <optional>

#include "catalogue/rom_image.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/key_names.h"
#include "cli/line_wait.h"
#include "cli/port_runner.h"
#include "cli/receiver_transfer.h"
#include "cli/stop_request.h"
#include "command_support.h"
#include "link/receiver_channel.h"
#include "operations/exchange_texts.h"
#include "resources/dialog_templates.h"

namespace {

constexpr int ID_REBOOT_WARNING = 1093;

// The upgrade dialog's closing warning, as its template holds it.
std::string RebootWarning() {
  if (const DialogTemplate* dialog = FindDialogTemplate(DIALOG_UPGRADE)) {
    for (const ControlTemplate& control : dialog->controls) {
      if (control.id == ID_REBOOT_WARNING) return control.text;
    }
  }
  return {};
}

bool Exists(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::exists(path, ignored);
}

// The same file, also through links or another name.
bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ignored;
  return std::filesystem::equivalent(a, b, ignored);
}

// Several ports need a file each; an existing file needs --force.
std::optional<int> CheckDestinations(const std::string& file, const std::vector<PortTarget>& targets,
                                     bool force, const char* what, std::ostream& err) {
  if (targets.size() > 1 && !NamesAFilePerPort(file)) {
    UsageError(err, std::string("with several ports the ") + what + " must contain {port} or name a folder.");
    return EXIT_USAGE;
  }
  for (const PortTarget& target : targets) {
    const std::string path = PortFile(file, target);
    if (!force && Exists(path)) {
      err << "morvane-cli: " << path << " exists; give --force to replace it.\n";
      return EXIT_FILE;
    }
  }
  return std::nullopt;
}

std::optional<RomImage> LoadImage(const std::string& path, std::string& message) {
  CollectedMessages messages;
  std::optional<RomImage> image = LoadRomImage(path, messages);
  message = messages.last;
  return image;
}

PortResult MakeResult(const std::string& operation, int exitCode, std::string message) {
  PortResult result;
  result.operation = operation;
  result.exitCode = exitCode;
  result.message = std::move(message);
  return result;
}

// Reads a receiver into `path`; the file appears only when every block came.
// The file is opened first, so a destination that cannot be written is known
// before anything goes to the receiver; without `force` nothing that appears
// at `path` meanwhile is replaced.
PortResult ReadToFile(const PortTarget& target, Output& output, const std::string& path,
                      const std::string& operation, bool force) {
  CollectedMessages messages;
  RomImageFile file;
  if (!file.Open(path, force ? RomImageFile::Replace::Allowed : RomImageFile::Replace::Never, messages)) {
    PortResult refused = MakeResult(operation, EXIT_FILE, messages.last);
    refused.file = path;
    return refused;
  }
  TransferOutcome read = ReadReceiver(target, output, operation);
  PortResult result = MakeResult(operation, read.exitCode, read.message);
  result.file = path;
  result.variant = read.variant;
  result.blocks = read.blocks;
  if (read.exitCode != EXIT_OK) return result;
  if (StopRequested()) return MakeResult(operation, EXIT_INTERRUPTED, "interrupted");
  if (!file.Save(read.variant, read.image, messages)) {
    result.exitCode = EXIT_FILE;
    result.message = messages.last;
    return result;
  }
  result.message = BlocksText(read.blocks, read.blocks) + " read into " + path;
  return result;
}

}  // namespace

int RunConnect(const CliRequest& request, OutputStreams streams) {
  const auto targets = ResolvePorts(request.ports, streams.err);
  if (!targets) return EXIT_USAGE;
  auto output = MakeOutput(request.output, streams);
  const auto results = RunOnPorts(*targets, [](const PortTarget& target, Output&) {
    ReceiverChannel channel;
    if (!channel.OpenDevice(target.device, LINE_BAUD)) return MakeResult("connect", EXIT_PORT, OpenErrorText(target));
    channel.SetBinaryMode(1);
    channel.SendCommand(CMD_CONNECT, FRAME_KIND_COMMAND, 0, 0);
    // CMD_STOP has gone out when this fails.
    if (!channel.WaitForAcknowledge()) return MakeResult("connect", EXIT_RECEIVER, MSG_NO_ANSWER);
    return MakeResult("connect", EXIT_OK, MSG_CONNECT_OK);
  }, *output);
  return CombinedExitCode(results);
}

int RunRead(const CliRequest& request, OutputStreams streams) {
  const auto targets = ResolvePorts(request.ports, streams.err);
  if (!targets) return EXIT_USAGE;
  const std::string& file = request.files.front();
  if (auto failed = CheckDestinations(file, *targets, request.force, "FILE", streams.err)) return *failed;
  auto output = MakeOutput(request.output, streams);
  const auto results = RunOnPorts(*targets, [&](const PortTarget& target, Output& out) {
    return ReadToFile(target, out, PortFile(file, target), "read", request.force);
  }, *output);
  return CombinedExitCode(results);
}

int RunVerify(const CliRequest& request, OutputStreams streams) {
  const auto targets = ResolvePorts(request.ports, streams.err);
  if (!targets) return EXIT_USAGE;
  const std::string& file = request.files.front();
  std::string message;
  const std::optional<RomImage> image = LoadImage(file, message);
  if (!image) {
    streams.err << message << "\n";
    return EXIT_FILE;
  }
  auto output = MakeOutput(request.output, streams);
  const auto results = RunOnPorts(*targets, [&](const PortTarget& target, Output& out) {
    TransferOutcome read = ReadReceiver(target, out, "verify");
    PortResult result = MakeResult("verify", read.exitCode, read.message);
    result.file = file;
    result.variant = read.variant;
    result.blocks = read.blocks;
    if (read.exitCode != EXIT_OK) return result;
    if (read.variant != image->variant) {
      result.exitCode = EXIT_DIFFERENT;
      result.message = "the receiver holds " + std::string(DisplayName(read.variant)) + ", the file " +
                       std::string(DisplayName(image->variant));
      result.firstDifference = 0;
      result.differingBlocks = std::max(read.blocks, image->blockCount);
      return result;
    }
    for (std::uint32_t i = 0; i < read.blocks; ++i) {
      const std::span<const std::uint8_t> fileBlock = image->Block(i);
      const std::span<const std::uint8_t> received(read.image.data() + std::size_t{i} * ROM_BLOCK_SIZE,
                                                   ROM_BLOCK_SIZE);
      if (!std::equal(fileBlock.begin(), fileBlock.end(), received.begin(), received.end())) {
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
  const auto targets = ResolvePorts(request.ports, streams.err);
  if (!targets) return EXIT_USAGE;
  const std::string& file = request.files.front();
  if (request.backup) {
    // A backup over the image would write the old software over the new.
    for (const PortTarget& target : *targets) {
      if (SameFile(file, PortFile(*request.backup, target))) {
        UsageError(streams.err, "the backup " + PortFile(*request.backup, target) + " is the image " + file + " itself.");
        return EXIT_USAGE;
      }
    }
    if (auto failed = CheckDestinations(*request.backup, *targets, request.force, "BACKUP", streams.err)) {
      return *failed;
    }
  }
  std::string message;
  const std::optional<RomImage> image = LoadImage(file, message);
  if (!image) {
    streams.err << message << "\n";
    return EXIT_FILE;
  }
  auto output = MakeOutput(request.output, streams);
  const auto results = RunOnPorts(*targets, [&](const PortTarget& target, Output& out) {
    if (request.backup) {
      const std::string backupPath = PortFile(*request.backup, target);
      PortResult backup = ReadToFile(target, out, backupPath, "backup", request.force);
      if (backup.exitCode != EXIT_OK) {
        backup.operation = "upgrade";
        return backup;
      }
      out.Note(target.label, backup.message);
    }
    TransferOutcome sent = UpgradeReceiver(target, out, *image);
    PortResult result = MakeResult("upgrade", sent.exitCode, sent.message);
    result.file = file;
    result.variant = sent.variant;
    result.blocks = sent.blocks;
    if (sent.exitCode == EXIT_OK) result.message = BlocksText(sent.blocks, image->blockCount) + " sent. " + RebootWarning();
    return result;
  }, *output);
  return CombinedExitCode(results);
}

int RunKey(const CliRequest& request, OutputStreams streams) {
  std::vector<RemoteKeyCode> codes;
  for (const std::string& text : request.keys) {
    const std::optional<RemoteKeyCode> code = ParseKey(text);
    if (!code) {
      UsageError(streams.err, "no remote key is called \"" + text + "\".");
      return EXIT_USAGE;
    }
    codes.push_back(*code);
  }
  const auto targets = ResolvePorts(request.ports, streams.err);
  if (!targets) return EXIT_USAGE;
  auto output = MakeOutput(request.output, streams);
  const auto results = RunOnPorts(*targets, [&](const PortTarget& target, Output&) {
    ReceiverChannel channel;
    if (!channel.OpenDevice(target.device, LINE_BAUD)) return MakeResult("key", EXIT_PORT, OpenErrorText(target));
    std::uint32_t sent = 0;
    for (const RemoteKeyCode code : codes) {
      if (sent > 0 && !PauseUnlessStopped(request.delayMs)) break;
      if (StopRequested()) break;
      const FrameBytes frame = MakeKeyFrame(code).Bytes();
      if (channel.Write(frame.data(), static_cast<std::uint32_t>(frame.size())) != frame.size()) {
        PortResult failed = MakeResult("key", EXIT_RECEIVER, "the receiver's line took no more keys");
        failed.blocks = sent;
        return failed;
      }
      ++sent;
    }
    if (sent < codes.size()) return MakeResult("key", EXIT_INTERRUPTED, "interrupted");
    return MakeResult("key", EXIT_OK, std::to_string(sent) + (sent == 1 ? " key sent" : " keys sent"));
  }, *output);
  return CombinedExitCode(results);
}
