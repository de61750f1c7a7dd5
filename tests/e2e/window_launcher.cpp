// SPDX-License-Identifier: GPL-3.0-or-later
// Not part of the program: opens the bench window (--bench) or the record
// window (--record[=FILE]) alone, for the desktop runs, while the program
// itself has no option for them. A run picks the program when it has them.
#include <iostream>
#include <string>
#include <string_view>

#include "ui/application.h"
#ifdef MORVANE_HAS_BENCH_WINDOW
#include "bench_window/bench_window.h"
#endif
#ifdef MORVANE_HAS_RECORD_WINDOW
#include "record_window/record_window.h"
#endif

using namespace morvane;

namespace {

class WindowApp : public Application {
 public:
  explicit WindowApp(std::string option) : which(std::move(option)) {}
  bool InitInstance() override {
    constexpr std::string_view recordOption = "--record";
#ifdef MORVANE_HAS_BENCH_WINDOW
    if (which == "--bench") {
#ifdef MORVANE_HAS_RECORD_WINDOW
      BenchWindow window([](Dialog& owner) {
        RecordWindow record("", &owner);
        record.DoModal();
      });
#else
      BenchWindow window;
#endif
      SetMainWindow(&window);
      window.DoModal();
      SetMainWindow(nullptr);
      return false;
    }
#endif
#ifdef MORVANE_HAS_RECORD_WINDOW
    if (which.compare(0, recordOption.size(), recordOption) == 0) {
      const std::string path = which.size() > recordOption.size() + 1 ? which.substr(recordOption.size() + 1) : "";
      RecordWindow window(path, nullptr);
      SetMainWindow(&window);
      window.DoModal();
      SetMainWindow(nullptr);
      return false;
    }
#endif
    (void)recordOption;
    failed = true;
    return false;
  }
  bool failed = false;

 private:
  std::string which;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: morvane-window-launcher --bench | --record[=FILE]\n";
    return 2;
  }
  WindowApp app(argv[1]);
  const int code = RunApplication(1, argv, app);
  if (app.failed) {
    std::cerr << "morvane-window-launcher: this build has no window for " << argv[1] << "\n";
    return 2;
  }
  return code;
}
