// SPDX-License-Identifier: GPL-3.0-or-later
// The upgrade's failures before its dialog is shown: the image file's and the
// port's. No receiver is needed, so these run on both dialog backends.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "operations/upgrade_software_dialog.h"
#include "portless_fixture.h"
#include "testsupport/file_bytes.h"
#include "uitest/dialog_driver.h"

namespace morvane {

namespace {

constexpr std::size_t BLOCK = 4096;
constexpr std::size_t SMALL_FILE = 13 + 256 * BLOCK;
constexpr std::size_t LARGE_FILE = 13 + 512 * BLOCK;
constexpr const char* CAPTION = "Morvane 1.0";

// A file's bytes: the 13-byte signature, then content that differs in every block.
std::string ImageBytes(const std::string& signature, std::size_t size, std::uint32_t seed) {
  std::string bytes(size, '\0');
  std::copy(signature.begin(), signature.end(), bytes.begin());
  std::uint32_t x = seed * 2654435761u + 1;
  for (std::size_t i = signature.size(); i < size; ++i) {
    x = x * 1664525u + 1013904223u;
    bytes[i] = static_cast<char>(x >> 24);
  }
  return bytes;
}

// --- failures before the dialog is shown ----------------------------------

struct StartFailureCase {
  const char* name;
  std::size_t fileSize;  // 0: no file at all
  const char* signature;
  std::int32_t portIndex;
  std::string message;  // "<path>" stands for the file's path
};

void PrintTo(const StartFailureCase& c, std::ostream* os) { *os << c.name; }

class StartFailure : public PortlessTest, public ::testing::WithParamInterface<StartFailureCase> {};

TEST_P(StartFailure, EndsBeforeTheDialogIsShown) {
  const StartFailureCase& c = GetParam();
  const std::string path = Path("rom.bin");
  if (c.fileSize > 0) WriteBytes(path, ImageBytes(c.signature, c.fileSize, 1));
  // A loader failure must come before any port is opened: were it opened,
  // the missing device would add "open port1 error!".
  Bind(std::int64_t{c.portIndex} + 1, Path("no-such-port"));
  std::int32_t portIndex = c.portIndex;
  UpgradeSoftwareDialog dialog(path, portIndex);
  bool shown = false;
  const int result = uitest::RunModal(dialog, [&] { shown = true; });
  EXPECT_FALSE(shown);
  EXPECT_EQ(result, IDCANCEL);
  std::string expected = c.message;
  if (auto at = expected.find("<path>"); at != std::string::npos) expected.replace(at + 1, 4, path);
  ASSERT_EQ(prompts.MessageTexts(), std::vector<std::string>{expected});
  EXPECT_EQ(prompts.Messages()[0].caption, CAPTION);
  EXPECT_EQ(prompts.Messages()[0].owner, &dialog);
  EXPECT_FALSE(prompts.Messages()[0].ownerVisible);
  EXPECT_EQ(portIndex, c.portIndex);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartFailure,
    ::testing::Values(
        StartFailureCase{"MissingFile", 0, "", 0, "Open file<path> error！"},
        StartFailureCase{"ShortFile", SMALL_FILE - 1, "QD_RomFtaAMD1", 0, "file size error！"},
        StartFailureCase{"LongFile", LARGE_FILE + 1, "QD_RomFtaAMD2", 0, "file size error！"},
        StartFailureCase{"UnknownSignature", SMALL_FILE, "QD_ROMFTAAMD1", 0, "file data error！"},
        StartFailureCase{"SmallFileNamingLargeVariant", SMALL_FILE, "QD_Rom_CIAMD2", 0, "file size error！"},
        // Only its first 256 blocks would be sent: refused, as morvane-cli refuses it.
        StartFailureCase{"LargeFileNamingSmallVariant", LARGE_FILE, "QD_RomFtaAMD1", 0, "file size error！"},
        StartFailureCase{"PortMissing", SMALL_FILE, "QD_RomFtaAMD1", 2, "open port3 error!"},
        StartFailureCase{"PortIndexAtTheLimit", SMALL_FILE, "QD_RomFtaAMD1", 0x7FFFFFFF,
                         "open port2147483648 error!"},
        StartFailureCase{"PortIndexMinusOne", SMALL_FILE, "QD_RomFtaAMD1", -1, "open port0 error!"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace

}  // namespace morvane
