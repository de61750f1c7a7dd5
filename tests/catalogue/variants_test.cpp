// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalogue/variants.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "catalogue/rom_image.h"

namespace morvane {

namespace {

// The reply code one past the last variant's: it names no variant.
constexpr auto CODE_PAST_THE_TABLE = static_cast<std::uint8_t>(VARIANT_COUNT + 1);

using Bytes = std::vector<std::uint8_t>;

// Builds a 12-byte reply: eight magic bytes, then kind, code and two parameters. FrameOf(0x10,
// 0x05) is the magic followed by 10 05 00 00.
Bytes FrameOf(std::uint8_t kind, std::uint8_t code, std::uint8_t param1 = 0, std::uint8_t param2 = 0) {
  // "ZulaPeKo" spelled out, independent of the constant under test.
  return {'Z', 'u', 'l', 'a', 'P', 'e', 'K', 'o', kind, code, param1, param2};
}

// Takes the string's size, not its terminator, so a string built with an explicit length keeps an
// embedded zero.
Bytes BytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// What a variant's texts are made of: its family, flash type and size class,
// each written the way the files and the messages write it.
const char* const FAMILY_SHOWN[] = {"Fta", "CI", "HCI", "T"};
// The signature's family field is three characters wide, so that "QD_Rom" (6) plus family (3),
// flash (3) and size class (1) make the 13 bytes asserted below.
const char* const FAMILY_IN_SIGNATURE[] = {"Fta", "_CI", "HCI", "_T_"};  // padded to three
// With the flash and size, these give the short tag that appears in write errors.
const char* const FAMILY_IN_TAG[] = {"F", "C", "HC", "T"};
const char* const FLASH_SHOWN[] = {"29", "39"};
const char* const FLASH_IN_SIGNATURE[] = {"AMD", "SST"};

// Whole ROM image files, signature included: 256 or 512 blocks of 4096 bytes.
constexpr std::size_t SMALL_FILE = 1048589;
// 13 + 512 * 4096; the small file is 13 + 256 * 4096 = 1048589.
constexpr std::size_t LARGE_FILE = 2097165;

// The parameter is a variant index, from 0 up to VARIANT_COUNT - 1.
class EveryVariant : public ::testing::TestWithParam<int> {};

// Rebuilds each text from the row's family, flash and size class. For Fta, AMD and size 1, the
// signature is "QD_RomFtaAMD1", the shown name "Fta 29 1" and the tag "F1". The tag number is 2 *
// flash + size, so SST with size 2 gives "F4".
TEST_P(EveryVariant, TextsNameItsFamilyFlashAndSize) {
  const int v = GetParam();
  const VariantInfo& row = VariantRow(v);
  const auto family = static_cast<std::size_t>(row.family);
  const auto flash = static_cast<std::size_t>(row.flash);
  const std::string size = std::to_string(row.sizeClass);
  // Stops the test before an out-of-range field could index the tables above.
  ASSERT_LT(family, 4u);
  ASSERT_LT(flash, 2u);
  ASSERT_TRUE(row.sizeClass == 1 || row.sizeClass == 2);

  EXPECT_EQ(Signature(v), std::string("QD_Rom") + FAMILY_IN_SIGNATURE[family] + FLASH_IN_SIGNATURE[flash] + size);
  EXPECT_EQ(DisplayName(v), std::string(FAMILY_SHOWN[family]) + " " + FLASH_SHOWN[flash] + " " + size);
  const std::string tag = FAMILY_IN_TAG[family] + std::to_string(2 * flash + static_cast<std::size_t>(row.sizeClass));
  EXPECT_EQ(ErrorTag(v), tag);
  EXPECT_EQ(SignatureWriteErrorMessage(v), "write file error " + tag + "!");
  EXPECT_EQ(Family(v), row.family);
  EXPECT_EQ(IsCiFamily(v), row.family == ReceiverFamily::CI);
  EXPECT_EQ(IsHciFamily(v), row.family == ReceiverFamily::HCI);
}

TEST_P(EveryVariant, FamilyAndFlashNamesAreThoseItsTextsAreMadeOf) {
  const int v = GetParam();
  const auto family = static_cast<std::size_t>(VariantRow(v).family);
  const auto flash = static_cast<std::size_t>(VariantRow(v).flash);
  EXPECT_EQ(FamilyName(v), FAMILY_SHOWN[family]);
  EXPECT_EQ(FlashName(v), FLASH_IN_SIGNATURE[flash]);
  EXPECT_EQ(FamilyRow(Family(v)).name, FAMILY_SHOWN[family]);
}

// Even indices are the 256-block variants. The image is the signature padded with 0xA5 up to its
// size class's file length; the parse must pick the variant and its block count.
TEST_P(EveryVariant, SignatureAtTheStartOfAFilePicksItAndTheFileSizeFitsItsBlocks) {
  const int v = GetParam();
  const std::string signature(Signature(v));
  ASSERT_EQ(signature.size(), 13u);
  EXPECT_EQ(BlockCount(v), v % 2 == 0 ? 256u : 512u);

  RomImage image;
  image.bytes = BytesOf(signature);
  image.bytes.resize(VariantRow(v).sizeClass == 1 ? SMALL_FILE : LARGE_FILE, 0xA5);
  EXPECT_EQ(VariantFromSignature(image.bytes), v);
  EXPECT_EQ(ParseRomImage(image), "");
  EXPECT_EQ(image.variant, v);
  EXPECT_EQ(image.blockCount, BlockCount(v));
  EXPECT_EQ(image.bytes.size(), 13 + std::size_t{BlockCount(v)} * 4096);
}

// The reply code is the index plus one, so code 0 names no variant.
TEST_P(EveryVariant, ReplyIsMagicThenKind10CodeIndexPlusOneAndZerosAndPicksIt) {
  const int v = GetParam();
  const auto code = static_cast<std::uint8_t>(v + 1);
  EXPECT_EQ(ReplyCode(v), code);
  const FrameBytes frame = VariantFrame(v).Bytes();
  EXPECT_EQ(Bytes(frame.begin(), frame.end()), FrameOf(0x10, code));
  EXPECT_EQ(VariantFromReply(FrameOf(0x10, code)), v);
}

// Range excludes its end, so every valid index runs once.
INSTANTIATE_TEST_SUITE_P(AllVariants, EveryVariant, ::testing::Range(0, VARIANT_COUNT),
                         [](const auto& p) { return "Variant" + std::to_string(p.param); });

// Strictly increasing tuples force the table's order and rule out two equal neighbours.
TEST(VariantTable, HoldsEachCombinationOnceInIndexOrder) {
  std::set<std::tuple<ReceiverFamily, FlashType, int>> combinations;
  std::set<std::string_view> signatures, names;
  for (int v = 0; v < VARIANT_COUNT; ++v) {
    const VariantInfo& row = VariantRow(v);
    combinations.insert({row.family, row.flash, row.sizeClass});
    signatures.insert(row.signature);
    names.insert(row.displayName);
    // Family, then flash, then size: each family's variants form one run of four.
    if (v > 0) {
      const VariantInfo& previous = VariantRow(v - 1);
      EXPECT_LT(std::tuple(previous.family, previous.flash, previous.sizeClass),
                std::tuple(row.family, row.flash, row.sizeClass))
          << v;
    }
  }
  // Each set the size of the table means no two rows share a combination, a signature or a shown
  // name.
  const auto rows = static_cast<std::size_t>(VARIANT_COUNT);
  EXPECT_EQ(combinations.size(), rows);
  EXPECT_EQ(signatures.size(), rows);
  EXPECT_EQ(names.size(), rows);
}

// Indices outside the table, the extremes of int included, must answer false.
TEST(VariantFamilies, CiAndHciNeverOverlapAndHoldNothingOutsideTheTable) {
  for (int v = 0; v < VARIANT_COUNT; ++v) EXPECT_FALSE(IsCiFamily(v) && IsHciFamily(v)) << v;
  for (int v : {INT_MIN, -1, VARIANT_COUNT, INT_MAX}) {
    EXPECT_FALSE(IsCiFamily(v)) << v;
    EXPECT_FALSE(IsHciFamily(v)) << v;
  }
}

// One reply and the variant it must give, or NO_VARIANT.
struct ReplyCase {
  const char* name;
  Bytes reply;
  SoftwareVariant expected;
};

// Names the row in gtest's output instead of dumping its bytes.
void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

class ReplyLookupTest : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(ReplyLookupTest, MatchesOnlyAWholeVariantFrame) {
  EXPECT_EQ(VariantFromReply(GetParam().reply), GetParam().expected);
}

// Takes `b` by value, so the frame passed in stays as it was.
Bytes WithByte(Bytes b, std::size_t at, std::uint8_t value) {
  b[at] = value;
  return b;
}

// Code 0x05 is index 4 and 0x10 is index 15. Any set parameter, kind 0x00, a magic byte in the
// wrong case, or a length other than 12 gives NO_VARIANT.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, ReplyLookupTest,
    ::testing::Values(ReplyCase{"Code00", FrameOf(0x10, 0x00), NO_VARIANT},
                      ReplyCase{"CodePastTheTable", FrameOf(0x10, CODE_PAST_THE_TABLE), NO_VARIANT},
                      ReplyCase{"Code05", FrameOf(0x10, 0x05), 4},
                      ReplyCase{"Code05Param1Set", FrameOf(0x10, 0x05, 0x01, 0x00), NO_VARIANT},
                      ReplyCase{"Code05Param2Set", FrameOf(0x10, 0x05, 0x00, 0x01), NO_VARIANT},
                      ReplyCase{"Kind00Code10", FrameOf(0x00, 0x10), NO_VARIANT},
                      ReplyCase{"Kind10Code10", FrameOf(0x10, 0x10), 15},
                      ReplyCase{"PlainAck", FrameOf(0x00, 0x00), NO_VARIANT},
                      ReplyCase{"WrongMagicFirstByte", WithByte(FrameOf(0x10, 0x01), 0, 'z'), NO_VARIANT},
                      ReplyCase{"WrongMagicLastByte", WithByte(FrameOf(0x10, 0x01), 7, 'O'), NO_VARIANT},
                      ReplyCase{"ElevenBytes", [] {
                                  // Drops the last parameter byte, leaving 11 bytes.
                                  Bytes b = FrameOf(0x10, 0x01);
                                  b.pop_back();
                                  return b;
                                }(),
                                NO_VARIANT},
                      ReplyCase{"ThirteenBytes", [] {
                                  // Adds a zero, making 13 bytes.
                                  Bytes b = FrameOf(0x10, 0x01);
                                  b.push_back(0);
                                  return b;
                                }(),
                                NO_VARIANT},
                      ReplyCase{"Empty", Bytes{}, NO_VARIANT}),
    [](const auto& p) { return std::string(p.param.name); });

struct SignatureCase {
  const char* name;
  Bytes bytes;
};

void PrintTo(const SignatureCase& c, std::ostream* os) { *os << c.name; }

class SignatureLookupTest : public ::testing::TestWithParam<SignatureCase> {};

// Each row differs from a real signature by case, length, padding or size class only.
TEST_P(SignatureLookupTest, NamesNoVariant) { EXPECT_EQ(VariantFromSignature(GetParam().bytes), NO_VARIANT); }

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, SignatureLookupTest,
    ::testing::Values(SignatureCase{"UpperCase", BytesOf("QD_ROMFTAAMD1")},
                      SignatureCase{"LowerCaseFamily", BytesOf("QD_RomftaAMD1")},
                      SignatureCase{"TruncatedThenZero", BytesOf(std::string("QD_RomFtaAMD\0", 13))},
                      SignatureCase{"TwelveBytesOnly", BytesOf("QD_RomFtaAMD")},
                      SignatureCase{"MissingUnderscorePadding", BytesOf("QD_RomCIAMD1x")},
                      SignatureCase{"SizeClassThree", BytesOf("QD_RomFtaAMD3")},
                      SignatureCase{"Empty", Bytes{}}),
    [](const auto& p) { return std::string(p.param.name); });

// A frame built for an index outside the table, whatever bytes it holds, must not read back as a
// variant.
TEST(VariantOutsideTable, HasNoNameNoSignatureAndNoBlocks) {
  for (int v : {NO_VARIANT, VARIANT_COUNT, INT_MIN, INT_MAX}) {
    EXPECT_EQ(DisplayName(v), "") << v;
    EXPECT_EQ(Signature(v), "") << v;
    EXPECT_EQ(BlockCount(v), 0u) << v;
    EXPECT_EQ(SignatureWriteErrorMessage(v), "") << v;
    const FrameBytes frame = VariantFrame(v).Bytes();
    EXPECT_EQ(VariantFromReply(frame), NO_VARIANT) << v;
  }
}

TEST(VariantOutsideTable, HasNoFamilyOrFlashName) {
  for (int v : {NO_VARIANT, VARIANT_COUNT, INT_MIN, INT_MAX}) {
    EXPECT_EQ(FamilyName(v), "") << v;
    EXPECT_EQ(FlashName(v), "") << v;
  }
}

// Index 0 is Fta, 29, size 1 and index 13 is T, 29, size 2. The four lines are CRLF-joined, and
// the third line is empty.
TEST(VersionMismatchText, IsFourCrLfLinesWithFullWidthMarksAndQuotedNames) {
  EXPECT_EQ(VersionMismatchText(0, 13),
            "software version incorrect\xEF\xBC\x81\r\n"
            "pls send below information to your provider\xEF\xBC\x81\r\n"
            "\r\n"
            "\"error version <Fta 29 1> to <T 29 2>\"");
}

// The file's variant comes first: 2 is "Fta 39 1", 3 is "Fta 39 2" and 5 is "CI 29 2".
TEST(VersionMismatchText, NamesTheFileVariantFirst) {
  const std::string text = VersionMismatchText(2, 3);
  EXPECT_TRUE(text.ends_with("\r\n\"error version <Fta 39 1> to <Fta 39 2>\"")) << text;
  EXPECT_TRUE(VersionMismatchText(5, 0).ends_with("\"error version <CI 29 2> to <Fta 29 1>\""));
}

}  // namespace

}  // namespace morvane
