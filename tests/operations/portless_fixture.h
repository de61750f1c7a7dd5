// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The operation dialogs up to the point where a port would open: a folder of
// the test's own, COM ports bound by name to files in it, and scripted
// prompts. Portable: the tests built on it alone run on both dialog backends.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "testsupport/environment.h"
#include "testsupport/temp_dir.h"
#include "uitest/scripted_prompts.h"

namespace morvane {

class PortlessTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir.empty()); }

  std::string Path(const std::string& name) const { return (std::filesystem::path(dir) / name).string(); }

  // COM port names `device` for the rest of the test.
  void Bind(std::int64_t port, const std::string& device) {
    environment.Set("MORVANE_COM" + std::to_string(port), device);
  }
  // COM port names a device that does not exist: any open of it fails.
  void BindMissing(std::int64_t port) { Bind(port, Path("no-such-device")); }

  TempDir temp{"morvane-ops"};
  std::string dir = temp.path;
  ScopedEnvironment environment;
  uitest::ScriptedPrompts prompts;
};

}  // namespace morvane
