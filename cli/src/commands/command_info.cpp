// SPDX-License-Identifier: GPL-3.0-or-later
// info: what a ROM image file holds, without a receiver.

#include <optional>

#include "catalogue/rom_image.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "cli/display_text.h"
#include "cli/exit_codes.h"
#include "service/receiver_transfer.h"
#include "rom_files/image_input.h"
#include "base/sha256.h"

namespace morvane {

// Describes each file on its own, so one bad file does not stop the rest. In JSON mode every file
// gets a "file" event and the run ends with one "result" event.
int RunInfo(const CliRequest& request, OutputStreams streams) {
  int exitCode = EXIT_OK;
  const bool json = request.output == OutputMode::Json;
  for (const std::string& file : request.files) {
    // "-" is standard input, as for verify and upgrade.
    const ImageInput input = LoadImageInput(file, request);
    const std::optional<RomImage>& image = input.image;
    if (!image) {
      // The first failing file's code is the run's code; a later failure with another code does
      // not replace it.
      if (exitCode == EXIT_OK) exitCode = input.exitCode;
      if (json) {
        streams.out << JsonEvent("file")
                           .Text("file", file)
                           .Bool("ok", false)
                           .Number("exit_code", input.exitCode)
                           .Text("message", input.message)
                           .Line();
      } else {
        // Outside JSON, a failure goes to standard error under input.where, so standard output
        // holds only the good files.
        streams.err << "morvane-cli: " << TerminalText(input.where) << ": " << TerminalLines(input.message) << "\n";
      }
      continue;
    }
    // named is the size the signature claims: the signature plus blockCount blocks. The digest
    // covers only those blocks, with the signature left out. With 2 blocks it hashes 2 ×
    // ROM_BLOCK_SIZE bytes starting right after the signature, and any bytes past named are left
    // out. sizeAgrees reports whether the file's size matches.
    const std::size_t named = ROM_SIGNATURE_LENGTH + std::size_t{image->blockCount} * ROM_BLOCK_SIZE;
    const bool sizeAgrees = SizeAgreesWithSignature(*image);
    const std::string digest =
        Sha256Hex(std::span<const std::uint8_t>(image->bytes).subspan(ROM_SIGNATURE_LENGTH, named - ROM_SIGNATURE_LENGTH));
    const std::string name(DisplayName(image->variant));
    if (json) {
      streams.out << JsonEvent("file")
                         .Text("file", file)
                         .Bool("ok", true)
                         .Number("exit_code", 0)
                         .Number("variant", image->variant)
                         .Text("variant_name", name)
                         .Number("blocks", image->blockCount)
                         .Number("bytes", image->bytes.size())
                         .Bool("size_agrees", sizeAgrees)
                         .Text("sha256", digest)
                         .Line();
    } else {
      streams.out << TerminalText(input.where) << ": " << ImageInfoText(*image) << "\n";
    }
  }
  // The closing event covers every file. ok is false as soon as any file failed.
  if (json) {
    streams.out << JsonEvent("result")
                       .Text("operation", "info")
                       .Bool("ok", exitCode == EXIT_OK)
                       .Number("exit_code", exitCode)
                       .Text("message", exitCode == EXIT_OK ? "every file is a good ROM image" : "a file is no good ROM image")
                       .Number("files", request.files.size())
                       .Line();
  }
  // The flush makes the output leave before the code is returned, whichever mode wrote it.
  streams.out << std::flush;
  return exitCode;
}

}  // namespace morvane
