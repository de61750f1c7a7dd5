// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Environment variables a test sets for its own run and takes away again.

#include <cstdlib>
#include <string>
#include <vector>

namespace morvane {

class ScopedEnvironment {
 public:
  ScopedEnvironment() = default;
  ~ScopedEnvironment() {
    for (const std::string& name : names) Unset(name);
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  void Set(const std::string& name, const std::string& value) {
#ifdef _WIN32
    _putenv_s(name.c_str(), value.c_str());
#else
    ::setenv(name.c_str(), value.c_str(), 1);
#endif
    names.push_back(name);
  }

 private:
  static void Unset(const std::string& name) {
#ifdef _WIN32
    _putenv_s(name.c_str(), "");
#else
    ::unsetenv(name.c_str());
#endif
  }
  std::vector<std::string> names;
};

}  // namespace morvane
