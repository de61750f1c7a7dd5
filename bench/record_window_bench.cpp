// SPDX-License-Identifier: GPL-3.0-or-later
// The record window on a long record, timed: from the start of the program to
// its first screen shown, then to every line indexed. Peak memory is read
// around it (bench/record.sh runs it under /usr/bin/time -v).
//   morvane-record-window-bench RECORD [--all]

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "record_window/record_window.h"
#include "ui/application.h"

namespace morvane {

namespace {

using Clock = std::chrono::steady_clock;
const Clock::time_point START = Clock::now();

double MsSinceStart() { return std::chrono::duration<double, std::milli>(Clock::now() - START).count(); }

constexpr int SHOWN_TIMER = 99;

class TimedWindow : public RecordWindow {
 public:
  TimedWindow(std::string path, bool all) : RecordWindow(std::move(path), nullptr), all_(all) {}
  bool OnInitDialog() override {
    const bool focus = RecordWindow::OnInitDialog();
    // The first tick comes once the window is up and painted.
    SetTimer(SHOWN_TIMER, 1);
    return focus;
  }
  void OnTimer(int id) override {
    if (id == SHOWN_TIMER) {
      KillTimer(SHOWN_TIMER);
      list.Repaint();
      std::printf("first screen: %.0f ms, %zu rows, %llu bytes read of %llu\n", MsSinceStart(), Rows().RowCount(),
                  static_cast<unsigned long long>(Rows().BytesRead()),
                  static_cast<unsigned long long>(Rows().Size()));
      if (!all_) EndDialog(0);
      return;
    }
    RecordWindow::OnTimer(id);
    if (all_ && !Busy()) {
      std::printf("all indexed: %.0f ms, %zu rows, %llu torn\n", MsSinceStart(), Rows().RowCount(),
                  static_cast<unsigned long long>(Rows().TornLines()));
      EndDialog(0);
    }
  }

 private:
  bool all_;
};

class BenchApp : public Application {
 public:
  BenchApp(std::string path, bool all) : path_(std::move(path)), all_(all) {}
  bool InitInstance() override {
    TimedWindow window(path_, all_);
    window.DoModal();
    return false;
  }

 private:
  std::string path_;
  bool all_;
};

}  // namespace

}  // namespace morvane

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: morvane-record-window-bench RECORD [--all]\n");
    return 4;
  }
  morvane::BenchApp app(argv[1], argc > 2 && std::strcmp(argv[2], "--all") == 0);
  int toolkitArgc = 1;
  return morvane::RunApplication(toolkitArgc, argv, app);
}
