// SPDX-License-Identifier: GPL-3.0-or-later
// Every run of this test program keeps its service record in a folder of the
// build, also when the program is started by hand rather than by ctest: the
// developer's own record never gets a test's lines.

#include <cstdlib>

namespace {

const bool kStateHomeSet = [] {
  ::setenv("XDG_STATE_HOME", MORVANE_TEST_STATE_HOME, 1);
  ::unsetenv("MORVANE_RECORD");
  return true;
}();

}  // namespace
