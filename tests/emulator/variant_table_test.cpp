// SPDX-License-Identifier: GPL-3.0-or-later
// The emulator keeps a table of variants of its own, the tests' second
// opinion on the program's: the two must know the same variants, row for
// row, and the emulator refuses any other.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "catalogue/variants.h"
#include "emulator/receiver_emulator.h"

namespace morvane {

namespace {

TEST(EmulatorVariants, AreTheProgramsVariantsWithTheSameBlockCounts) {
  ASSERT_EQ(EmulatorVariantCount(), VARIANT_COUNT);
  for (int v = 0; v < VARIANT_COUNT; ++v) EXPECT_EQ(EmulatorBlockCount(v), BlockCount(v)) << v;
  for (int v : {-1, VARIANT_COUNT}) EXPECT_EQ(EmulatorBlockCount(v), 0u) << v;
}

std::vector<std::uint8_t> BytesOf(const CommandFrame& frame) {
  const auto bytes = frame.Bytes();
  return {bytes.begin(), bytes.end()};
}

// Row by row, what a receiver of each variant sends is what the program takes
// for that variant: its file's signature, the frame it names itself with and
// the replies its family accepts a block with.
TEST(EmulatorVariants, EachRowSaysWhatTheProgramsRowSays) {
  for (int v = 0; v < VARIANT_COUNT; ++v) {
    EXPECT_EQ(EmulatorSignature(v), Signature(v)) << v;
    const std::vector<std::uint8_t> identification = EmulatorIdentification(v);
    EXPECT_EQ(identification, BytesOf(VariantFrame(v))) << v;
    EXPECT_EQ(VariantFromReply(identification), v) << v;
    std::vector<std::vector<std::uint8_t>> familyAcks;
    for (const CommandFrame& ack : FamilyRow(Family(v)).upgradeAcks) familyAcks.push_back(BytesOf(ack));
    EXPECT_EQ(EmulatorUpgradeAcks(v), familyAcks) << v;
  }
  for (int v : {-1, VARIANT_COUNT}) {
    EXPECT_EQ(EmulatorSignature(v), "") << v;
    EXPECT_TRUE(EmulatorIdentification(v).empty()) << v;
    EXPECT_TRUE(EmulatorUpgradeAcks(v).empty()) << v;
  }
}

// The documents name the variants' range as the table has it, so a variant
// added to the table shows every page that must say so.
TEST(EmulatorVariants, TheDocumentsNameTheTablesRange) {
  const std::string last = std::to_string(VARIANT_COUNT - 1);
  const std::regex range(R"((variant[\s\S]{0,40}?)\b0(\.\.| to )(\d+))", std::regex::icase);
  for (const char* document : {MORVANE_README, MORVANE_CLI_MANPAGE, MORVANE_RECEIVER_MANPAGE}) {
    std::ifstream in(document, std::ios::binary);
    ASSERT_TRUE(in) << document;
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    int found = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), range); it != std::sregex_iterator(); ++it, ++found) {
      EXPECT_EQ((*it)[3].str(), last) << document << ": " << it->str();
    }
    EXPECT_GT(found, 0) << document << " names no range of variants";
  }
}

struct RefusedCase {
  const char* name;
  int variant;
  int answerVariant;
  const char* error;
};

TEST(EmulatorVariants, AVariantOutsideTheTableIsRefusedBeforeTheLineOpens) {
  const std::string last = std::to_string(EmulatorVariantCount() - 1);
  const RefusedCase cases[] = {
      {"OneAfterTheLast", EmulatorVariantCount(), -1, "variant must be 0 to "},
      {"BelowNone", -2, -1, "variant must be 0 to "},
      {"AnswerOneAfterTheLast", 0, EmulatorVariantCount(), "answer variant must be 0 to "},
  };
  for (const RefusedCase& c : cases) {
    EmulatorOptions options;
    options.variant = c.variant;
    options.answerVariant = c.answerVariant;
    ReceiverEmulator emulator(options);
    std::string error;
    EXPECT_FALSE(emulator.Start(error)) << c.name;
    EXPECT_EQ(error, c.error + last) << c.name;
  }
}

}  // namespace

}  // namespace morvane
