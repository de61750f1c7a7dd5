// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalogue/variants.h"

#include "catalogue/rom_image.h"

#include <algorithm>
#include <array>

namespace morvane {

namespace {

using enum ReceiverFamily;
using enum FlashType;

// Block counts of size classes 1 and 2. TableKeepsItsRule checks every row's blockCount against
// these by its size class, so changing one means changing the rows that use it.
constexpr std::uint32_t BLOCKS_1 = 256;
constexpr std::uint32_t BLOCKS_2 = 512;

// clang-format off
// Indexed by ReceiverFamily.
constexpr std::array<FamilyInfo, 4> FAMILY_TABLE = {{
  // name   upgrade acknowledgements, in the order tested                                      unexpected reply
  {"Fta", {PLAIN_ACK,                   MakeFrame(0x11, 0x11, 0, 0), MakeFrame(0xAA, 0x00, 0, 0)}, "no answer F！"},
  {"CI",  {MakeFrame(0xF0, 0x00, 0, 0), MakeFrame(0xF2, 0x00, 0, 0), MakeFrame(0xFF, 0x00, 0, 0)}, "no answer C！"},
  {"HCI", {MakeFrame(0xF0, 0x00, 0, 0), MakeFrame(0xF2, 0x00, 0, 0), MakeFrame(0xFF, 0x00, 0, 0)}, "no answer C！"},
  {"T",   {PLAIN_ACK,                   MakeFrame(0x11, 0x11, 0, 0), MakeFrame(0xAA, 0x00, 0, 0)}, "no answer F！"},
}};

// shown is the number the display names carry between family and size class; name is what
// FlashName returns.
struct FlashInfo {
  std::string_view name;   // "AMD"
  std::string_view shown;  // "29", as the display names show it
};

// Indexed by FlashType.
constexpr std::array<FlashInfo, 2> FLASH_TABLE = {{
  {"AMD", "29"},
  {"SST", "39"},
}};

// The row order is fixed. The row at index i must hold 4 x family + 2 x flash + (sizeClass - 1)
// and reply with code i + 1, so that VariantRow can index by the variant number. Example: {CI,
// SST, 2} is at index 7 because 4 x 1 + 2 x 1 + 1 = 7, and it replies 0x08. The static_assert
// below fails the build if a row is moved or added out of step.
constexpr std::array<VariantInfo, VARIANT_COUNT> VARIANT_TABLE = {{
  // family flash size  displayName   signature        reply  blocks    tag    signature write-error message
  {Fta, AMD, 1, "Fta 29 1", "QD_RomFtaAMD1", 0x01, BLOCKS_1, "F1",  "write file error F1!"},
  {Fta, AMD, 2, "Fta 29 2", "QD_RomFtaAMD2", 0x02, BLOCKS_2, "F2",  "write file error F2!"},
  {Fta, SST, 1, "Fta 39 1", "QD_RomFtaSST1", 0x03, BLOCKS_1, "F3",  "write file error F3!"},
  {Fta, SST, 2, "Fta 39 2", "QD_RomFtaSST2", 0x04, BLOCKS_2, "F4",  "write file error F4!"},
  {CI,  AMD, 1, "CI 29 1",  "QD_Rom_CIAMD1", 0x05, BLOCKS_1, "C1",  "write file error C1!"},
  {CI,  AMD, 2, "CI 29 2",  "QD_Rom_CIAMD2", 0x06, BLOCKS_2, "C2",  "write file error C2!"},
  {CI,  SST, 1, "CI 39 1",  "QD_Rom_CISST1", 0x07, BLOCKS_1, "C3",  "write file error C3!"},
  {CI,  SST, 2, "CI 39 2",  "QD_Rom_CISST2", 0x08, BLOCKS_2, "C4",  "write file error C4!"},
  {HCI, AMD, 1, "HCI 29 1", "QD_RomHCIAMD1", 0x09, BLOCKS_1, "HC1", "write file error HC1!"},
  {HCI, AMD, 2, "HCI 29 2", "QD_RomHCIAMD2", 0x0A, BLOCKS_2, "HC2", "write file error HC2!"},
  {HCI, SST, 1, "HCI 39 1", "QD_RomHCISST1", 0x0B, BLOCKS_1, "HC3", "write file error HC3!"},
  {HCI, SST, 2, "HCI 39 2", "QD_RomHCISST2", 0x0C, BLOCKS_2, "HC4", "write file error HC4!"},
  {T,   AMD, 1, "T 29 1",   "QD_Rom_T_AMD1", 0x0D, BLOCKS_1, "T1",  "write file error T1!"},
  {T,   AMD, 2, "T 29 2",   "QD_Rom_T_AMD2", 0x0E, BLOCKS_2, "T2",  "write file error T2!"},
  {T,   SST, 1, "T 39 1",   "QD_Rom_T_SST1", 0x0F, BLOCKS_1, "T3",  "write file error T3!"},
  {T,   SST, 2, "T 39 2",   "QD_Rom_T_SST2", 0x10, BLOCKS_2, "T4",  "write file error T4!"},
}};
// clang-format on

// The display name is the family's name, the flash's number and the size
// class: "Fta 29 1".
constexpr bool NameFitsItsColumns(const VariantInfo& row) {
  // The family and flash values index the side tables directly. TableKeepsItsRule checks both
  // against the table sizes before it calls this function.
  const std::string_view family = FAMILY_TABLE[static_cast<std::size_t>(row.family)].name;
  const std::string_view flash = FLASH_TABLE[static_cast<std::size_t>(row.flash)].shown;
  const std::string_view name = row.displayName;
  // The exact length allows two single spaces and a one-digit size class. For "Fta 29 1" that is 3
  // + 2 + 3 = 8.
  if (name.size() != family.size() + flash.size() + 3) return false;
  return name.starts_with(family) && name[family.size()] == ' ' &&
         name.substr(family.size() + 1, flash.size()) == flash && name[family.size() + 1 + flash.size()] == ' ' &&
         name.back() == static_cast<char>('0' + row.sizeClass);
}

// Run at compile time through the static_assert below. A row that breaks the ordering, reply code,
// block count, signature length, display name or error message therefore stops the build instead
// of misbehaving at run time.
constexpr bool TableKeepsItsRule() {
  for (std::size_t i = 0; i < VARIANT_TABLE.size(); ++i) {
    const VariantInfo& row = VARIANT_TABLE[i];
    const auto index = 4 * static_cast<std::size_t>(row.family) +
                       2 * static_cast<std::size_t>(row.flash) +
                       static_cast<std::size_t>(row.sizeClass - 1);
    if (index != i) return false;
    if (static_cast<std::size_t>(row.family) >= FAMILY_TABLE.size()) return false;
    if (static_cast<std::size_t>(row.flash) >= FLASH_TABLE.size()) return false;
    // Because codes start at index + 1, no variant has code 0x00. VariantFrame relies on this for
    // values outside the table.
    if (row.replyCode != i + 1) return false;
    if (row.blockCount != (row.sizeClass == 1 ? BLOCKS_1 : BLOCKS_2)) return false;
    if (row.signature.size() != ROM_SIGNATURE_LENGTH) return false;
    if (!NameFitsItsColumns(row)) return false;
    // The message is "write file error " + tag + "!".
    constexpr std::string_view prefix = "write file error ";
    const std::string_view msg = row.signatureWriteError;
    if (msg.size() != prefix.size() + row.errorTag.size() + 1 || !msg.starts_with(prefix) ||
        msg.substr(prefix.size(), row.errorTag.size()) != row.errorTag || msg.back() != '!') {
      return false;
    }
  }
  return true;
}
static_assert(TableKeepsItsRule(),
              "index = 4 x family + 2 x flash + (size class - 1), reply code = index + 1, "
              "display name = family, flash number and size class");

// An acknowledgement equal to a variant's frame would be taken for that
// variant naming itself, never for an acknowledgement.
constexpr bool AcksNameNoVariant() {
  // Every family's acknowledgements are compared with every variant frame at compile time. A reply
  // is then never both an acknowledgement and a variant naming itself.
  for (const FamilyInfo& family : FAMILY_TABLE) {
    for (const CommandFrame& ack : family.upgradeAcks) {
      for (const VariantInfo& row : VARIANT_TABLE) {
        if (ack == MakeFrame(row.replyCode, FRAME_KIND_VARIANT, 0x00, 0x00)) return false;
      }
    }
  }
  return true;
}
static_assert(AcksNameNoVariant(), "an acknowledgement must not be a variant's frame");

// Returned for an index outside the table: empty texts and no blocks, so a
// caller that slips never reads or writes past a buffer.
constexpr VariantInfo NO_ROW = {Fta, AMD, 0, "", "", 0x00, 0, "", ""};

// Takes an int so that a negative or too-large value falls through to NO_ROW instead of indexing
// past the table.
constexpr bool InTable(int v) { return v >= 0 && v < VARIANT_COUNT; }

}  // namespace

const VariantInfo& VariantRow(SoftwareVariant v) {
  return InTable(v) ? VARIANT_TABLE[static_cast<std::size_t>(v)] : NO_ROW;
}

// A reply of any other length is refused before comparing, so std::equal never reads past its end.
// Frames are tried in table order and the first full match wins.
SoftwareVariant VariantFromReply(std::span<const std::uint8_t> reply) {
  if (reply.size() != FRAME_SIZE) return NO_VARIANT;
  for (SoftwareVariant v = 0; v < VARIANT_COUNT; ++v) {
    const FrameBytes expected = VariantFrame(v).Bytes();
    if (std::equal(expected.begin(), expected.end(), reply.begin())) return v;
  }
  return NO_VARIANT;
}

// Only the first ROM_SIGNATURE_LENGTH bytes are compared, and later bytes are ignored. The
// static_assert makes every signature exactly that long, so std::equal stays inside the length
// checked here. The lambda compares byte values, so bytes above 0x7F match whether char is signed
// or not.
SoftwareVariant VariantFromSignature(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < ROM_SIGNATURE_LENGTH) return NO_VARIANT;
  for (SoftwareVariant v = 0; v < VARIANT_COUNT; ++v) {
    const std::string_view sig = VariantRow(v).signature;
    if (std::equal(sig.begin(), sig.end(), bytes.begin(),
                   [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; })) {
      return v;
    }
  }
  return NO_VARIANT;
}

CommandFrame VariantFrame(SoftwareVariant v) {
  // Outside the table the code is 0x00, a frame that names no variant.
  return MakeFrame(VariantRow(v).replyCode, FRAME_KIND_VARIANT, 0x00, 0x00);
}

std::string_view DisplayName(int v) { return VariantRow(v).displayName; }
std::string_view Signature(SoftwareVariant v) { return VariantRow(v).signature; }
std::uint8_t ReplyCode(SoftwareVariant v) { return VariantRow(v).replyCode; }
std::uint32_t BlockCount(SoftwareVariant v) { return VariantRow(v).blockCount; }
std::string_view ErrorTag(SoftwareVariant v) { return VariantRow(v).errorTag; }
std::string_view SignatureWriteErrorMessage(SoftwareVariant v) {
  return VariantRow(v).signatureWriteError;
}
ReceiverFamily Family(SoftwareVariant v) { return VariantRow(v).family; }

// A family outside the table falls back to row 0, so the reference stays inside FAMILY_TABLE.
const FamilyInfo& FamilyRow(ReceiverFamily family) {
  const auto i = static_cast<std::size_t>(family);
  return FAMILY_TABLE[i < FAMILY_TABLE.size() ? i : 0];
}

// Both names check InTable first. An out-of-table value therefore gives an empty name, not the Fta
// and AMD names that NO_ROW's fields would lead to.
std::string_view FamilyName(int v) { return InTable(v) ? FamilyRow(Family(v)).name : std::string_view(); }
std::string_view FlashName(int v) {
  return InTable(v) ? FLASH_TABLE[static_cast<std::size_t>(VariantRow(v).flash)].name : std::string_view();
}

// The explicit InTable keeps out-of-table values out even if NO_ROW's family changes.
bool IsCiFamily(int v) { return InTable(v) && Family(v) == ReceiverFamily::CI; }
bool IsHciFamily(int v) { return InTable(v) && Family(v) == ReceiverFamily::HCI; }

// Example: file variant 0 and receiver variant 4 end the text with "error version <Fta 29 1> to
// <CI 29 1>". A variant outside the table leaves its angle brackets empty.
std::string VersionMismatchText(SoftwareVariant fileVariant, SoftwareVariant receiverVariant) {
  std::string text = "software version incorrect！\r\npls send below information to your provider！\r\n\r\n";
  text += "\"error version <";
  text += DisplayName(fileVariant);
  text += "> to <";
  text += DisplayName(receiverVariant);
  text += ">\"";
  return text;
}

}  // namespace morvane
