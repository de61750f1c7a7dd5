// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalogue/rom_image.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <ostream>
#include <string_view>

#include "atomic_file.h"
#include "input_file.h"

namespace morvane {

namespace {

constexpr std::string_view MSG_CREATE_FILE_ERROR = "create file error!";
constexpr std::string_view MSG_WRITE_FILE_ERROR = "write file error!";

// The system's reason for the call that just failed; "" when it set none
// (the Win32 calls leave errno alone).
std::string SystemReason(int err) { return err != 0 ? std::string(std::strerror(err)) : std::string(); }
constexpr std::string_view MSG_OPEN_FILE_BEFORE_PATH = "Open file<";
constexpr std::string_view MSG_OPEN_FILE_AFTER_PATH = "> error！";
constexpr std::string_view MSG_FILE_SIZE_ERROR = "file size error！";
// The program's own message for missing memory, also shown by the read.
constexpr std::string_view MSG_ALLOC_MEMORY_ERROR = "alloc memory error！";
constexpr std::string_view MSG_READ_FILE_DATA_ERROR = "read file data error！";
constexpr std::string_view MSG_FILE_DATA_ERROR = "file data error！";

std::span<const std::uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Fills `image` from the file at `path`; returns the failure message, or an
// empty text on success. The file is closed when this returns.
std::string LoadFile(const std::string& path, RomImage& image) {
  InputFile file;
  // A directory, device or FIFO cannot be opened as a ROM image file.
  if (!file.Open(path)) {
    std::string text(MSG_OPEN_FILE_BEFORE_PATH);
    text += path;
    text += MSG_OPEN_FILE_AFTER_PATH;
    return text;
  }
  // A length that cannot be had is as wrong as a wrong length.
  const std::optional<std::uint64_t> length = file.Length();
  if (!length || (*length != ROM_SMALL_FILE_SIZE && *length != ROM_LARGE_FILE_SIZE)) {
    return std::string(MSG_FILE_SIZE_ERROR);
  }
  try {
    image.bytes.resize(static_cast<std::size_t>(*length));
  } catch (const std::bad_alloc&) {
    return std::string(MSG_ALLOC_MEMORY_ERROR);
  }
  if (!file.ReadAll(image.bytes)) return std::string(MSG_READ_FILE_DATA_ERROR);
  return std::string(ParseRomImage(image));
}

}  // namespace

std::string_view ParseRomImage(RomImage& image) {
  image.variant = NO_VARIANT;
  image.blockCount = 0;
  const std::size_t length = image.bytes.size();
  if (length != ROM_SMALL_FILE_SIZE && length != ROM_LARGE_FILE_SIZE) return MSG_FILE_SIZE_ERROR;
#ifdef MORVANE_BREAK_ROM_SIZE
  if (length == ROM_LARGE_FILE_SIZE) return MSG_FILE_SIZE_ERROR;  // broken on purpose: scripts/fuzz-prove.sh
#endif
  const SoftwareVariant named = VariantFromSignature(image.bytes);
  if (named == NO_VARIANT) return MSG_FILE_DATA_ERROR;
  // A file must hold every block its signature names; one that holds more
  // is accepted and only the named blocks are used.
  if (length < ROM_SIGNATURE_LENGTH + std::size_t{BlockCount(named)} * ROM_BLOCK_SIZE) {
    return MSG_FILE_SIZE_ERROR;
  }
  image.variant = named;
  image.blockCount = BlockCount(named);
  return {};
}

bool SizeAgreesWithSignature(const RomImage& image) {
  return image.blockCount != 0 &&
         image.bytes.size() == ROM_SIGNATURE_LENGTH + std::size_t{image.blockCount} * ROM_BLOCK_SIZE;
}

std::string_view UpgradeImageFailure(const RomImage& image) {
  return SizeAgreesWithSignature(image) ? std::string_view{} : MSG_FILE_SIZE_ERROR;
}

std::span<const std::uint8_t> RomImage::Block(std::size_t i) const {
  if (bytes.size() < ROM_SIGNATURE_LENGTH) return {};
  const std::size_t held = (bytes.size() - ROM_SIGNATURE_LENGTH) / ROM_BLOCK_SIZE;
  if (i >= blockCount || i >= held) return {};
  return std::span<const std::uint8_t>(bytes).subspan(ROM_SIGNATURE_LENGTH + i * ROM_BLOCK_SIZE,
                                                      ROM_BLOCK_SIZE);
}

RomImageFile::RomImageFile() = default;
RomImageFile::~RomImageFile() = default;

void RomImageFile::Discard() { file.reset(); }

bool RomImageFile::Open(const std::string& destination, Replace replace, RomMessages& messages) {
  path = destination;
  keptAs.clear();
  reason.clear();
  file = std::make_unique<AtomicFile>();
  // Room for the smaller image is taken at once; the larger needs the rest later.
  errno = 0;
  const AtomicFile::Opened opened = file->Open(path, replace == Replace::Allowed, ROM_SMALL_FILE_SIZE);
  if (opened == AtomicFile::Opened::Ready) return true;
  reason = SystemReason(errno);
  file.reset();
  // A file that may be written but not safely replaced is a write error: it
  // is never overwritten in place.
  messages.ShowMessage(std::string(opened == AtomicFile::Opened::CannotReplace ? MSG_WRITE_FILE_ERROR
                                                                                : MSG_CREATE_FILE_ERROR));
  return false;
}

bool RomImageFile::Save(SoftwareVariant variant, std::span<const std::uint8_t> blocks, RomMessages& messages) {
  const std::optional<RomFileParts> parts = RomFileLayout(variant, blocks);
  std::string failure;
  reason.clear();
  if (!file) {
    failure = MSG_CREATE_FILE_ERROR;
  } else if (!parts) {
    failure = MSG_WRITE_FILE_ERROR;
  } else if (errno = 0; !file->Write(parts->signature)) {
    // The signature goes out on its own, so a refusing device shows at once.
    failure = SignatureWriteErrorMessage(variant);
    reason = SystemReason(errno);
  } else if (errno = 0; !file->Write(parts->blocks)) {
    failure = MSG_WRITE_FILE_ERROR;
    reason = SystemReason(errno);
  } else {
    errno = 0;
    switch (file->Commit()) {
      case AtomicFile::Committed::Done:
        break;
      case AtomicFile::Committed::Failed:
        failure = MSG_WRITE_FILE_ERROR;
        reason = SystemReason(errno);
        keptAs = file->KeptAs();
        // The image is complete: say where it is, so it can still be put in place.
        if (!keptAs.empty()) failure += " The complete image is kept in " + keptAs + "; rename it to " + path + ".";
        break;
      case AtomicFile::Committed::Taken:
        keptAs = file->KeptAs();
        failure = path + " was created by someone else meanwhile and is left as it is; the image is in " + keptAs;
        break;
    }
  }
  // The temporary file is gone before the caller shows a message.
  file.reset();
  if (failure.empty()) return true;
  messages.ShowMessage(failure);
  return false;
}

std::optional<RomFileParts> RomFileLayout(SoftwareVariant variant, std::span<const std::uint8_t> blocks) {
  const VariantInfo& row = VariantRow(variant);
  const std::size_t needed = std::size_t{row.blockCount} * ROM_BLOCK_SIZE;
  if (row.blockCount == 0 || blocks.size() < needed) return std::nullopt;
  return RomFileParts{AsBytes(row.signature), blocks.first(needed)};
}

bool WriteRomImage(std::ostream& out, SoftwareVariant variant, std::span<const std::uint8_t> blocks) {
  const std::optional<RomFileParts> parts = RomFileLayout(variant, blocks);
  if (!parts) return false;
  for (const std::span<const std::uint8_t> part : {parts->signature, parts->blocks}) {
    out.write(reinterpret_cast<const char*>(part.data()), static_cast<std::streamsize>(part.size()));
  }
  out.flush();
  return static_cast<bool>(out);
}

bool WriteRomImage(const std::string& path, SoftwareVariant variant, std::span<const std::uint8_t> blocks,
                   RomMessages& messages) {
  RomImageFile file;
  return file.Open(path, RomImageFile::Replace::Allowed, messages) && file.Save(variant, blocks, messages);
}

std::optional<RomImage> LoadRomImage(const std::string& path, RomMessages& messages) {
  RomImage image;
  std::string failure;
  try {
    failure = LoadFile(path, image);
  } catch (const std::bad_alloc&) {
    failure = MSG_ALLOC_MEMORY_ERROR;
  }
  if (failure.empty()) return image;
  messages.ShowMessage(failure);
  return std::nullopt;
}

}  // namespace morvane
