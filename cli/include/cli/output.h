// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where progress and results go: a progress bar per port on a terminal, plain
// lines otherwise, nothing but failures with --quiet, or JSON lines for
// scripts. Calls come from one thread per port; each output serialises them.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/request.h"
#include "cli/display_text.h"
#include "base/json_line.h"
#include "service/port_result.h"
#include "service/transfer_progress.h"

namespace morvane {

// Told of each port's start, progress and result as well as the output is:
// the bench loop watches the jobs it runs with it. Calls come from the port's thread.
class OutputObserver {
 public:
  virtual ~OutputObserver() = default;
  virtual void Started(const std::string& port, const std::string& operation, std::uint32_t totalBlocks) = 0;
  virtual void Progressed(const std::string& port, std::uint32_t done, std::uint32_t total) = 0;
  virtual void Resulted(const PortResult& result) = 0;
};

struct OutputStreams {
  std::ostream& out;         // data and JSON
  std::ostream& err;         // progress and messages
  bool errIsTerminal = false;   // and not TERM=dumb: progress bars with escape codes
  int (*columns)() = nullptr;   // the terminal's current width; nullptr: 80
  bool outIsTerminal = false;   // "read -" refuses to put binary there
  OutputObserver* observer = nullptr;
  bool errColour = false;       // and NO_COLOR unset: the bench's state words in colour
};

class Output : public TransferProgress {
 public:
  virtual ~Output() = default;

  // `ports` in command-line order: a terminal keeps one line for each, named
  // for `operation` while the receiver is awaited.
  void Begin(const std::vector<std::string>& ports, const std::string& operation);
  void Start(const std::string& port, const std::string& operation, std::uint32_t totalBlocks) override;
  void Progress(const std::string& port, std::uint32_t done, std::uint32_t total, std::uint64_t bytes) override;
  void Note(const std::string& port, const std::string& text) override;
  // A passing state of the port ("all blocks in; checking the line"): a
  // terminal shows it in the port's bar until the next change, in its place;
  // the other outputs say it as a note.
  void Passing(const std::string& port, const std::string& text) override;
  void Result(const PortResult& result);
  void Finish(const std::vector<PortResult>& results);
  void Observe(OutputObserver* watcher) { observer = watcher; }

 protected:
  struct Line {
    std::string port;
    std::string operation;
    std::uint32_t done = 0;
    std::uint32_t total = 0;
    std::uint64_t bytes = 0;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    std::string status;   // set once the port's result is in
    std::string passing;  // said by Passing; cleared by the next start, progress or result
  };

  virtual void OnBegin() {}
  virtual void OnStart(const Line&) {}
  virtual void OnProgress(const Line&) {}
  virtual void OnNote(const Line&, const std::string&) {}
  virtual void OnPassing(const Line& line) { OnNote(line, line.passing); }
  virtual void OnResult(const Line&, const PortResult&) {}
  virtual void OnFinish(const std::vector<PortResult>&) {}

  Line& LineOf(const std::string& port);
  std::vector<Line> lines;

 private:
  std::mutex mutex;
  OutputObserver* observer = nullptr;
};

std::unique_ptr<Output> MakeOutput(OutputMode mode, OutputStreams streams);

// Bytes per second over `seconds` (the time since the line's start); 0 before any time has passed.
double BytesPerSecond(std::uint64_t bytes, double seconds);
// Seconds until `total` at the pace `done` took `seconds`; -1 before the first block.
double SecondsLeft(std::uint32_t done, std::uint32_t total, double seconds);
// "11.2 KiB/s"
std::string RateText(double bytesPerSecond);
// "1:05"
std::string DurationText(double seconds);
// A JSON line for an event: {"event":EVENT,"time":"2026-12-13T02:40:01.123Z" (now, UTC),
// and the members the caller adds.
JsonLine JsonEvent(std::string_view event);
// The result object of a run that failed before any port was opened.
std::string JsonFailure(const std::string& operation, int exitCode, const std::string& message);

}  // namespace morvane
