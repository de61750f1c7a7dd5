// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The ROM image file: a 13-byte signature naming the variant, then the raw
// 4096-byte blocks. Nothing else: no header, checksum or padding.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/variants.h"

namespace morvane {

inline constexpr std::size_t ROM_BLOCK_SIZE = 4096;
inline constexpr std::size_t ROM_SIGNATURE_LENGTH = 13;
inline constexpr std::size_t ROM_SMALL_FILE_SIZE = ROM_SIGNATURE_LENGTH + 256 * ROM_BLOCK_SIZE;  // 1,048,589
inline constexpr std::size_t ROM_LARGE_FILE_SIZE = ROM_SIGNATURE_LENGTH + 512 * ROM_BLOCK_SIZE;  // 2,097,165

// What the file dialogs for ROM image files offer.
inline constexpr const char* ROM_FILE_FILTER = "rom image file(*.bin)|*.bin||";
inline constexpr const char* ROM_DEFAULT_NAME = "rom.bin";

// Where the catalogue's messages go; the calling dialog shows them.
class RomMessages {
 public:
  virtual ~RomMessages() = default;
  virtual void ShowMessage(const std::string& text) = 0;
};

struct RomImage {
  SoftwareVariant variant = NO_VARIANT;
  std::uint32_t blockCount = 0;      // from the signature, not the length
  std::vector<std::uint8_t> bytes;   // the whole file, signature included

  // Block i as a view into `bytes`; empty when it would reach past the end.
  std::span<const std::uint8_t> Block(std::size_t i) const;
};

class AtomicFile;

// A ROM image file being saved, opened before the blocks are read so that a
// destination that cannot be written fails before anything is asked of the
// receiver. An existing file is only ever replaced whole, never written in
// place: a failed save leaves it and every other name of it untouched. A run
// that is killed leaves no temporary file behind (on Linux).
//
//   RomImageFile file;
//   if (!file.Open(path, RomImageFile::Replace::Never, messages)) return;   // "create file error!"
//   ... read the receiver ...
//   if (!file.Save(variant, blocks, messages)) ...                          // file.KeptAs() if kept
class RomImageFile {
 public:
  enum class Replace { Allowed, Never };

  RomImageFile();
  ~RomImageFile();
  RomImageFile(const RomImageFile&) = delete;
  RomImageFile& operator=(const RomImageFile&) = delete;

  // False after "create file error!" when the destination cannot be written,
  // or after "write file error!" when an existing file could be written but
  // its folder takes no new file beside it (no leave, no room).
  bool Open(const std::string& path, Replace replace, RomMessages& messages);
  // Writes signature and blocks and puts the file in place; on failure
  // reports the message and leaves any existing file untouched. With
  // Replace::Never and a file that took the name meanwhile, nothing is
  // replaced: the image is kept under KeptAs() and the message says so. A
  // complete image whose final step fails is kept under KeptAs() as well.
  bool Save(SoftwareVariant variant, std::span<const std::uint8_t> blocks, RomMessages& messages);
  // Gives up a file that was opened but not saved: its temporary file and a
  // name claimed for it go at once, not when the owner goes. After Save it
  // changes nothing.
  void Discard();
  // Where the image went instead of its name; empty otherwise.
  const std::string& KeptAs() const { return keptAs; }
  // Why the last Open or Save failed, in the system's words ("No space left
  // on device"); empty when the system gave no reason.
  const std::string& Reason() const { return reason; }

 private:
  std::unique_ptr<AtomicFile> file;
  std::string path;
  std::string keptAs;
  std::string reason;
};

// The two parts of a ROM image file in their order: the variant's signature,
// then exactly the variant's blocks. Nothing when `blocks` holds fewer blocks
// than the variant has (or there is no variant): that would be an incomplete
// image. Every writer of the file, to a path or to a stream, lays it out so.
struct RomFileParts {
  std::span<const std::uint8_t> signature;
  std::span<const std::uint8_t> blocks;
};
std::optional<RomFileParts> RomFileLayout(SoftwareVariant variant, std::span<const std::uint8_t> blocks);

// Writes the file to a stream (standard output); false when the blocks are
// short of the variant's or the stream fails (errno may tell why).
bool WriteRomImage(std::ostream& out, SoftwareVariant variant, std::span<const std::uint8_t> blocks);

// Writes signature and blocks; on failure reports the message and leaves any
// existing file at `path` untouched. Returns true when the file is complete.
bool WriteRomImage(const std::string& path, SoftwareVariant variant,
                   std::span<const std::uint8_t> blocks, RomMessages& messages);

// Checks the whole file's `bytes` of `image` and sets its variant and block
// count; returns the failure message, or an empty text when the image is good.
// The same check LoadRomImage makes once the file is read, without any file.
std::string_view ParseRomImage(RomImage& image);

// Loads and checks a whole file; on failure reports the message and returns
// nothing. A file shorter than the blocks its signature names is refused.
std::optional<RomImage> LoadRomImage(const std::string& path, RomMessages& messages);

// Whether the image is exactly as long as the blocks its signature names.
bool SizeAgreesWithSignature(const RomImage& image);

// The rule for an image about to be sent, which every program that upgrades
// keeps: one that holds more than its signature names (2 MiB + 13 bytes under
// a 256-block signature) is most likely another file than the one meant, and
// only its first blocks would reach the receiver. Returns "file size error！"
// for such an image, or an empty text when it may be sent.
std::string_view UpgradeImageFailure(const RomImage& image);

}  // namespace morvane
