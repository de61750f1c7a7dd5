// SPDX-License-Identifier: GPL-3.0-or-later
#include "rom_files/image_input.h"

#include "cli/display_text.h"

#include <filesystem>
#include <span>
#include <system_error>

#include "cli/command_table.h"
#include "base/sha256.h"
#include "base/system_files.h"
#include "base/utf8_path.h"
#include "cli/exit_codes.h"
#include "service/receiver_transfer.h"
#include "cli/terminal.h"
#include "command_line/early_failure.h"

namespace morvane {

namespace fs = std::filesystem;

namespace {

// Loads an image either from a named file through LoadRomImage, or from standard input when the
// path is "-". Each failure becomes an ImageInput holding an exit code, the place and a message. A
// file failure keeps the loader's last message and adds what FileDetail finds: a status error, a
// directory, a non-regular file, the system's refusal, or a wrong size. Standard input refuses a
// terminal, reads up to the large image size, and parses the bytes itself. LoadImage ends the run
// on failure, CheckImageSize ends it for an image longer than its signature names, and
// ImageInfoText describes a loaded image.
constexpr const char* STANDARD_INPUT = "standard input";
// The loader's text for a read that failed, with the system's reason after it.
constexpr const char* MSG_READ_FILE_DATA_ERROR = "read file data error！";

// The detail goes in parentheses only when there is one: With("x", "") gives "x", and With("x",
// "y") gives "x (y)".
std::string With(const std::string& text, const std::string& detail) {
  return detail.empty() ? text : text + " (" + detail + ")";
}

// What the loader cannot say itself: why the file could not be opened, or its size.
std::string FileDetail(const std::string& path) {
  const fs::path file = Utf8Path(path);
  std::error_code error;
  // The error_code overloads keep a missing or unreadable path from throwing, and that error's
  // message becomes the detail.
  const fs::file_status status = fs::status(file, error);
  if (error) return error.message();
  if (fs::is_directory(status)) return std::make_error_code(std::errc::is_a_directory).message();
  // Devices, pipes and other non-regular files are named as such before the read refusal is asked
  // for.
  if (!fs::is_regular_file(status)) return "not a regular file";
  // The system's own words: a file another program holds is "being used by
  // another process", not the C library's "Permission denied".
  const std::string refusal = ReadingRefusal(path);
  if (!refusal.empty()) return refusal;
  // A size of either accepted length adds no detail, and neither does a size that could not be
  // read; any other size, such as 1,048,588, is shown next to the two lengths a file may have.
  const std::uintmax_t size = fs::file_size(file, error);
  if (!error && size != ROM_SMALL_FILE_SIZE && size != ROM_LARGE_FILE_SIZE) return SizeDetail(size);
  return "";
}

ImageInput Failure(int exitCode, std::string where, std::string message) {
  ImageInput input;
  input.exitCode = exitCode;
  input.where = std::move(where);
  input.message = std::move(message);
  return input;
}

// The command as typed, its image coming through a pipe: "morvane-cli info -".
std::string PipedCommand(const CliRequest& request) {
  // The hint names the command and repeats every -p, so with COM1 and COM2 it ends in "- -p COM1
  // -p COM2".
  std::string command = std::string("gunzip -c new.bin.gz | morvane-cli ") + CommandName(request.command) + " -";
  for (const std::string& port : request.ports) command += " -p " + port;
  return command;
}

ImageInput FromStandardInput(const CliRequest& request) {
  // A terminal is refused before anything is read, and as a usage error rather than a file error.
  if (StandardInputIsTerminal()) {
    return Failure(EXIT_USAGE, STANDARD_INPUT,
                   "a terminal cannot carry the image; give it as a file name, or send it through a pipe (" +
                       PipedCommand(request) + ").");
  }
  UseBinaryStandardStreams();
  RomImage image;
  std::string reason;
  // One byte more than the larger image shows a longer input without holding all of it.
  switch (ReadStandardInput(image.bytes, ROM_LARGE_FILE_SIZE, reason)) {
    case InputRead::Stopped:
      return Failure(EXIT_INTERRUPTED, STANDARD_INPUT, "interrupted before the image was read; nothing was sent.");
    case InputRead::Failed:
      return Failure(EXIT_FILE, STANDARD_INPUT, With(MSG_READ_FILE_DATA_ERROR, reason));
    case InputRead::Complete:
      break;
  }
  // ParseRomImage returns an empty text when the bytes form an image; any other text is its
  // reason.
  const std::string_view failure = ParseRomImage(image);
  if (!failure.empty()) {
    const std::size_t size = image.bytes.size();
    const bool sizeWrong = size != ROM_SMALL_FILE_SIZE && size != ROM_LARGE_FILE_SIZE;
    // A length beyond the large size is described only as "more than" it; a wrong length within
    // that bound is given exactly; a right length with a parse failure adds no detail.
    const std::string detail = size > ROM_LARGE_FILE_SIZE
                                   ? "more than " + SizeDetail(ROM_LARGE_FILE_SIZE)
                                   : (sizeWrong ? SizeDetail(size) : "");
    return Failure(EXIT_FILE, STANDARD_INPUT, With(std::string(failure), detail));
  }
  ImageInput input;
  input.where = STANDARD_INPUT;
  input.image = std::move(image);
  return input;
}

}  // namespace

std::string SizeDetail(std::uintmax_t size) {
  return Grouped(size) + " bytes; a ROM image file has " + Grouped(ROM_SMALL_FILE_SIZE) + " or " +
         Grouped(ROM_LARGE_FILE_SIZE);
}

ImageInput LoadImageInput(const std::string& path, const CliRequest& request) {
  // Only the exact text "-" means standard input; every other path goes to the file loader.
  if (path == STANDARD_STREAM) return FromStandardInput(request);
  CollectedMessages messages;
  std::optional<RomImage> image = LoadRomImage(path, messages);
  // A failed load keeps the loader's last message and appends the file's own detail, for example
  // "(1,048,588 bytes; a ROM image file has 1,048,589 or 2,097,165)".
  if (!image) return Failure(EXIT_FILE, path, With(messages.last, FileDetail(path)));
  ImageInput input;
  input.where = path;
  input.image = std::move(image);
  return input;
}

RomImage LoadImage(const std::string& path, const CliRequest& request) {
  ImageInput input = LoadImageInput(path, request);
  // FailEarly ends the run here, so the dereference below is reached only with an image.
  if (!input.image) FailEarly(input.exitCode, TerminalText(input.where) + ": " + input.message);
  return std::move(*input.image);
}


// The rule is the catalogue's; --ignore-size sends the named blocks all the same.
void CheckImageSize(const RomImage& image, const std::string& file, bool ignoreSize) {
  // An empty text means upgrade would accept the image as it is.
  const std::string_view refused = UpgradeImageFailure(image);
  if (refused.empty() || ignoreSize) return;
  // The bytes the signature names are the signature plus blockCount whole blocks; the count is
  // made a size_t before the multiplication.
  const std::size_t named = ROM_SIGNATURE_LENGTH + std::size_t{image.blockCount} * ROM_BLOCK_SIZE;
  const std::string name = file == STANDARD_STREAM ? "standard input" : TerminalText(file);
  FailEarly(EXIT_FILE, name + ": " + std::string(refused) + " (the image holds more than its signature names: " +
                           std::to_string(image.bytes.size()) + " bytes; the signature names " +
                           std::string(DisplayName(image.variant)) + ", " + std::to_string(image.blockCount) +
                           " blocks in " + std::to_string(named) +
                           " bytes, and only those would be sent). Nothing was sent. Check that this is the image "
                           "you meant; --ignore-size sends the named blocks all the same.");
}

std::string ImageInfoText(const RomImage& image) {
  const std::size_t named = ROM_SIGNATURE_LENGTH + std::size_t{image.blockCount} * ROM_BLOCK_SIZE;
  // The digest covers only the named blocks, from just after the signature to the end of the last
  // named block, so bytes beyond them do not change it.
  const std::string digest =
      Sha256Hex(std::span<const std::uint8_t>(image.bytes).subspan(ROM_SIGNATURE_LENGTH, named - ROM_SIGNATURE_LENGTH));
  return "variant " + std::to_string(image.variant) + " \"" + std::string(DisplayName(image.variant)) + "\", " +
         std::to_string(image.blockCount) + " blocks, " +
         (SizeAgreesWithSignature(image) ? std::string("size agrees with the signature")
                                         : "size " + std::to_string(image.bytes.size()) +
                                               " bytes, more than the signature names") +
         ", sha256 " + digest;
}

}  // namespace morvane
