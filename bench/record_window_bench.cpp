// SPDX-License-Identifier: GPL-3.0-or-later
// The record window on a long record, timed: from the start of the program to
// its first screen shown, then to every line indexed. Peak memory is read
// around it (bench/record.sh runs it under /usr/bin/time -v).
//   morvane-record-window-bench RECORD [--all | --rows]
// --rows: the rows alone, without the window, indexed to the record's start.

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

}  // namespace

double MsSinceStart() { return std::chrono::duration<double, std::milli>(Clock::now() - START).count(); }

namespace {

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
    const double before = MsSinceStart();
    RecordWindow::OnTimer(id);
    inTicks_ += MsSinceStart() - before;
    ++ticks_;
    if (all_ && !Busy()) {
      std::printf("all indexed: %.0f ms, %zu rows, %llu torn; %d ticks, %.0f ms in them\n", MsSinceStart(),
                  Rows().RowCount(), static_cast<unsigned long long>(Rows().TornLines()), ticks_, inTicks_);
      EndDialog(0);
    }
  }

 private:
  bool all_;
  int ticks_ = 0;
  double inTicks_ = 0;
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
  if (argc > 2 && std::strcmp(argv[2], "--rows") == 0) {
    morvane::RecordRows rows;
    std::string reason;
    if (!rows.Open(argv[1], {}, reason)) {
      std::fprintf(stderr, "%s\n", reason.c_str());
      return 1;
    }
    while (rows.IndexMore(morvane::RECORD_SLICE_BYTES)) {
    }
    std::printf("rows alone: %.0f ms, %zu rows\n", morvane::MsSinceStart(), rows.RowCount());
    return 0;
  }
  morvane::BenchApp app(argv[1], argc > 2 && std::strcmp(argv[2], "--all") == 0);
  int toolkitArgc = 1;
  return morvane::RunApplication(toolkitArgc, argv, app);
}
