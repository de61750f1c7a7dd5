// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A target's invariant: when it does not hold, say which one and where, then
// abort, which libFuzzer reports as a crash and keeps the input of.

#include <cstdio>
#include <cstdlib>

namespace morvane {

[[noreturn]] inline void FuzzCheckFailed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
  std::abort();
}

#define FUZZ_CHECK(condition) ((condition) ? void() : FuzzCheckFailed(#condition, __FILE__, __LINE__))

}  // namespace morvane
