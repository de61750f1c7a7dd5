// SPDX-License-Identifier: GPL-3.0-or-later
// The bottom library's file rules that the ROM image writer and the record
// share: a move that never replaces a file, the names tried beside a taken
// one, and the device a port's name leads to.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/device_behind.h"
#include "base/file_moves.h"
#include "testsupport/temp_dir.h"

namespace morvane {

namespace {

namespace fs = std::filesystem;

void Put(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FileMoves, AMoveTakesAFreeNameAndNeverReplacesATakenOne) {
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  Put(dir.Path("new"), "new");
  Put(dir.Path("taken"), "old");

  EXPECT_FALSE(MoveWithoutReplacing(dir.Path("new").string(), dir.Path("taken").string()));
  EXPECT_TRUE(NameWasTaken());
  EXPECT_EQ(Contents(dir.Path("taken")), "old");
  EXPECT_EQ(Contents(dir.Path("new")), "new");

  ASSERT_TRUE(MoveWithoutReplacing(dir.Path("new").string(), dir.Path("free").string()));
  EXPECT_EQ(Contents(dir.Path("free")), "new");
  EXPECT_FALSE(fs::exists(dir.Path("new")));
}

TEST(FileMoves, TheFileGoesBesideUnderTheFirstFreeName) {
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  const auto name = [&](int n) { return dir.Path("file.new" + std::to_string(n)).string(); };
  Put(dir.Path("file"), "image");
  Put(name(0), "earlier");
  Put(name(1), "earlier");
  std::string placed;
  ASSERT_TRUE(PlaceBeside(name, [&](const std::string& to) { return MoveWithoutReplacing(dir.Path("file").string(), to); },
                          placed));
  EXPECT_EQ(placed, name(2));
  EXPECT_EQ(Contents(name(2)), "image");
  EXPECT_EQ(Contents(name(0)), "earlier");
}

// A failure that is not a taken name would be the same under every name: one try.
TEST(FileMoves, AnyOtherFailureEndsTheSearchAtOnce) {
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  Put(dir.Path("file"), "image");
  int tries = 0;
  std::string placed = "before";
  EXPECT_FALSE(PlaceBeside([&](int n) { return dir.Path("no-folder").string() + "/file" + std::to_string(n); },
                           [&](const std::string& to) {
                             ++tries;
                             return MoveWithoutReplacing(dir.Path("file").string(), to);
                           },
                           placed));
  EXPECT_FALSE(NameWasTaken());
  EXPECT_EQ(tries, 1);
  EXPECT_EQ(placed, "");
  EXPECT_EQ(Contents(dir.Path("file")), "image");
}

#ifndef _WIN32
// A port named through a link (a by-id name, an emulator's --link) and by its
// device is one port; a name that leads nowhere now stays as it was given.
TEST(DeviceBehindTest, EveryLinkIsFollowedToTheDevice) {
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  Put(dir.Path("ttyUSB0"), "");
  fs::create_directory(dir.Path("by-id"));
  fs::create_symlink(dir.Path("ttyUSB0"), dir.Path("by-id/usb-A1-if00-port0"));
  fs::create_symlink(dir.Path("by-id/usb-A1-if00-port0"), dir.Path("link-to-link"));
  fs::create_symlink(dir.Path("gone"), dir.Path("dangling"));
  const std::string device = fs::canonical(dir.Path("ttyUSB0")).string();
  const struct {
    std::string given;
    std::string expected;
  } cases[] = {
      {dir.Path("by-id/usb-A1-if00-port0").string(), device},
      {dir.Path("link-to-link").string(), device},
      {dir.Path("by-id/../ttyUSB0").string(), device},
      {device, device},
      {dir.Path("dangling").string(), dir.Path("dangling").string()},
      {dir.Path("missing").string(), dir.Path("missing").string()},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DeviceBehind(c.given), c.expected) << c.given;
}
#endif

}  // namespace

}  // namespace morvane
