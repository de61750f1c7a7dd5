// SPDX-License-Identifier: GPL-3.0-or-later
// The emulator keeps a table of variants of its own, the tests' second
// opinion on the program's: the two must know the same variants, and the
// emulator refuses any other.

#include <gtest/gtest.h>

#include <string>

#include "catalogue/variants.h"
#include "emulator/receiver_emulator.h"

namespace morvane {

namespace {

TEST(EmulatorVariants, AreTheProgramsVariantsWithTheSameBlockCounts) {
  ASSERT_EQ(EmulatorVariantCount(), VARIANT_COUNT);
  for (int v = 0; v < VARIANT_COUNT; ++v) EXPECT_EQ(EmulatorBlockCount(v), BlockCount(v)) << v;
  for (int v : {-1, VARIANT_COUNT}) EXPECT_EQ(EmulatorBlockCount(v), 0u) << v;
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
