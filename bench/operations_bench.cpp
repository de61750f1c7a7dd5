// SPDX-License-Identifier: GPL-3.0-or-later
// morvane-bench: times a complete read and a complete upgrade of a 256-block
// image through the real dialogs against the receiver emulator on its own
// thread, and reports wall time against the line-rate time of the bytes moved
// and the GUI thread's CPU time against wall time.
//
//   morvane-bench [paced-read] [paced-upgrade] [fast-read] [fast-upgrade]
//
// With no argument all four run. Results go to standard output; the exit
// status is 0 when every run completed correctly, whatever the figures.

#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/variants.h"
#include "emulator/receiver_emulator.h"
#include "operations/read_software_dialog.h"
#include "operations/upgrade_software_dialog.h"
#include "ui/application.h"
#include "ui/prompts.h"

using namespace morvane;

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

constexpr int VARIANT = 0;  // Fta 29 1: 256 blocks
constexpr std::size_t BLOCK = 4096;
// 115,200 baud at 10 bits per byte (start bit, 8 data bits, stop bit) gives 11,520 bytes a second.
// Paced runs are measured against this rate.
constexpr double LINE_BYTES_PER_SECOND = 11520.0;  // 115,200 baud, 10 bits a byte
// Unpaced runs are measured against minimumTicks of these 50 ms ticks instead of against the line
// rate.
constexpr double TICK_SECONDS = 0.05;

// RUSAGE_THREAD counts only the calling thread, user plus system time. It is called on the thread
// that runs the dialog, so the emulator's own thread is left out.
double ThreadCpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_THREAD, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Answers the read's Save-As with a fixed path and keeps every message.
class BenchPrompts : public Prompts {
 public:
  void ShowMessage(Dialog*, const std::string& text, const std::string&) override { messages.push_back(text); }
  // Answers no to every question but still keeps its text. Any question asked during a run
  // therefore counts against the run, because success requires an empty message list.
  bool AskYesNo(Dialog*, const std::string& text, const std::string&) override {
    messages.push_back(text);
    return false;
  }
  // Every file request gets savePath, whatever it asks for.
  std::optional<std::string> ChooseFile(const FileRequest&) override { return savePath; }
  std::string savePath;
  std::vector<std::string> messages;
};

// Ends the upgrade as soon as it is done, as the user pressing "Close" would.
class TimedUpgrade : public UpgradeSoftwareDialog {
 public:
  using UpgradeSoftwareDialog::UpgradeSoftwareDialog;
  // After the dialog's own tick handling, a stopped upgrade timer while the dialog is still modal
  // is taken as the end of the upgrade. completed is set before OnCancel closes the dialog.
  void OnTimer(int id) override {
    UpgradeSoftwareDialog::OnTimer(id);
    if (IsRunningModal() && !IsTimerRunning(TIMER_UPGRADE)) {
      completed = true;
      OnCancel();
    }
  }
  bool completed = false;
};

struct Run {
  std::string name;
  bool paced = false;
  bool ok = false;
  double wall = 0;
  double cpu = 0;
  // Counts both directions: what the emulator received from the PC plus the `sent` counter of
  // receiver-to-PC bytes.
  std::uint64_t bytesMoved = 0;
  std::uint64_t minimumTicks = 0;
};

class Workspace {
 public:
  // mkdtemp replaces the XXXXXX in place. If it fails, path stays empty and the destructor removes
  // nothing.
  Workspace() {
    char pattern[] = "/tmp/morvane-bench-XXXXXX";
    if (::mkdtemp(pattern) != nullptr) path = pattern;
  }
  // Removes the directory with everything the run put in it. Errors are ignored, so teardown
  // cannot throw.
  ~Workspace() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  std::string path;
};

struct Emulator {
  // `fast` is the inverse of paced. Start is attempted in the constructor and its error printed.
  // MORVANE_COM1 is then overwritten with the emulator's link path, so each run's dialogs reach
  // that run's emulator.
  explicit Emulator(const std::string& dir, bool fast) {
    EmulatorOptions options;
    options.variant = VARIANT;
    options.fast = fast;
    options.linkPath = dir + "/com1";
    // Estimates receiver-to-PC bytes from event lines: 12 per line beginning "reply " and 4096 per
    // line beginning "block-sent ". rfind(..., 0) == 0 is a prefix test. `sent` is atomic because
    // the callback adds to it while the benchmark reads it.
    options.onEvent = [this](const std::string& line) {
      if (line.rfind("reply ", 0) == 0) sent += 12;
      if (line.rfind("block-sent ", 0) == 0) sent += BLOCK;
    };
    emulator.emplace(std::move(options));
    std::string error;
    started = emulator->Start(error);
    if (!started) std::fprintf(stderr, "emulator: %s\n", error.c_str());
    ::setenv("MORVANE_COM1", emulator->LinkPath().c_str(), 1);
  }
  std::optional<ReceiverEmulator> emulator;
  std::atomic<std::uint64_t> sent{0};  // receiver to PC
  bool started = false;
};

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Times the modal read on this thread, then checks the result. The run passes only if no message
// appeared and the saved file equals the signature followed by the emulator's whole flash.
Run BenchRead(bool paced) {
  Run run{paced ? "paced read" : "unpaced read", paced};
  Workspace dir;
  Emulator receiver(dir.path, !paced);
  if (!receiver.started) return run;
  BenchPrompts prompts;
  prompts.savePath = dir.path + "/rom.bin";
  // InstallPrompts returns the prompts it replaces; they are restored once the dialog is over.
  Prompts* previous = InstallPrompts(&prompts);

  std::int32_t portIndex = 0;
  const double cpu0 = ThreadCpuSeconds();
  const auto t0 = Clock::now();
  {
    // The dialog is scoped so that its destruction falls inside the timed span, before the clock
    // is read.
    ReadSoftwareDialog dialog(portIndex);
    dialog.DoModal();
  }
  run.wall = std::chrono::duration<double>(Clock::now() - t0).count();
  run.cpu = ThreadCpuSeconds() - cpu0;
  InstallPrompts(previous);

  // Lets the emulator finish its side for up to 5 s before its byte counts and flash are read; the
  // wait's result is not checked.
  receiver.emulator->WaitForEvent("read-complete", std::chrono::seconds(5));
  run.bytesMoved = receiver.emulator->ReceivedBytes().size() + receiver.sent;
  // One tick per block, then the ticks that find the line quiet after the last.
  run.minimumTicks = BlockCount(VARIANT) + ReadExchange::END_QUIET_MS / ReadExchange::TICK_MS - 1;
  Bytes expected(Signature(VARIANT).begin(), Signature(VARIANT).end());
  const Bytes& flash = receiver.emulator->Flash();
  expected.insert(expected.end(), flash.begin(), flash.end());
  run.ok = prompts.messages.empty() && ReadFile(prompts.savePath) == expected;
  for (const std::string& m : prompts.messages) std::printf("  message: %s\n", m.c_str());
  receiver.emulator->Stop();
  return run;
}

Run BenchUpgrade(bool paced) {
  Run run{paced ? "paced upgrade" : "unpaced upgrade", paced};
  Workspace dir;
  // Signature plus 256 blocks of 4096 bytes: 13 + 1,048,576 = 1,048,589 bytes.
  Bytes image(Signature(VARIANT).size() + BlockCount(VARIANT) * BLOCK);
  std::copy(Signature(VARIANT).begin(), Signature(VARIANT).end(), image.begin());
  // A fixed-seed linear congruential generator fills every byte after the 13-byte signature with
  // the top byte of each state. Every run therefore sends the same pseudo-random image.
  std::uint32_t x = 12345;
  for (std::size_t i = 13; i < image.size(); ++i) {
    x = x * 1664525u + 1013904223u;
    image[i] = static_cast<std::uint8_t>(x >> 24);
  }
  const std::string path = dir.path + "/upgrade.bin";
  // The image is on disk before the emulator starts and before the dialog is given its path.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                              static_cast<std::streamsize>(image.size()));
  Emulator receiver(dir.path, !paced);
  if (!receiver.started) return run;
  BenchPrompts prompts;
  Prompts* previous = InstallPrompts(&prompts);

  std::int32_t portIndex = 0;
  bool completed = false;
  const double cpu0 = ThreadCpuSeconds();
  const auto t0 = Clock::now();
  {
    TimedUpgrade dialog(path, portIndex);
    dialog.DoModal();
    // Copied out inside the scope, while the dialog still exists.
    completed = dialog.completed;
  }
  run.wall = std::chrono::duration<double>(Clock::now() - t0).count();
  run.cpu = ThreadCpuSeconds() - cpu0;
  InstallPrompts(previous);

  receiver.emulator->WaitForEvent("upgrade-complete", std::chrono::seconds(5));
  run.bytesMoved = receiver.emulator->ReceivedBytes().size() + receiver.sent;
  // One tick per block plus one: 256 + 1 = 257 ticks, or 12.85 s at 50 ms a tick.
  run.minimumTicks = BlockCount(VARIANT) + 1;
  // The emulator must have received exactly the image without its 13-byte signature, the dialog
  // must have ended through TimedUpgrade, and no message may have appeared.
  run.ok = completed && prompts.messages.empty() &&
           receiver.emulator->UpgradeReceived() == Bytes(image.begin() + 13, image.end());
  for (const std::string& m : prompts.messages) std::printf("  message: %s\n", m.c_str());
  receiver.emulator->Stop();
  return run;
}

void Report(const Run& run) {
  std::printf("%s: %s\n", run.name.c_str(), run.ok ? "complete, data verified" : "FAILED");
  std::printf("  wall %.2f s, bytes moved %llu, GUI thread CPU %.3f s (%.2f %% of wall)\n", run.wall,
              static_cast<unsigned long long>(run.bytesMoved), run.cpu, 100.0 * run.cpu / run.wall);
  if (run.paced) {
    // Example: 1,100,000 bytes moved at 11,520 bytes/s is about 95.5 s; a wall time of 100 s gives
    // a ratio of about 1.047.
    const double lineTime = static_cast<double>(run.bytesMoved) / LINE_BYTES_PER_SECOND;
    std::printf("  line-rate time %.2f s, wall / line-rate %.3f (target <= 1.10), CPU share target < 2 %%\n",
                lineTime, run.wall / lineTime);
  } else {
    const double tickTime = static_cast<double>(run.minimumTicks) * TICK_SECONDS;
    std::printf("  %llu ticks of 50 ms = %.2f s, wall / ticks %.3f (target <= 1.05 for the read)\n",
                static_cast<unsigned long long>(run.minimumTicks), tickTime, run.wall / tickTime);
  }
  std::fflush(stdout);
}

class BenchApp : public Application {
 public:
  std::vector<std::string> runs;
  int status = 0;
  // Runs the named runs in order. An unknown name sets status 2 and is skipped; a failed run sets
  // status 1. Whichever assignment comes last decides the exit status.
  bool InitInstance() override {
    for (const std::string& r : runs) {
      Run run;
      if (r == "paced-read") run = BenchRead(true);
      else if (r == "paced-upgrade") run = BenchUpgrade(true);
      else if (r == "fast-read") run = BenchRead(false);
      else if (r == "fast-upgrade") run = BenchUpgrade(false);
      else {
        std::fprintf(stderr, "morvane-bench: unknown run %s\n", r.c_str());
        status = 2;
        continue;
      }
      Report(run);
      if (!run.ok) status = 1;
    }
    return false;
  }
};

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  BenchApp app;
  // Each argument names one run, and repeats run again. With no arguments all four run, the
  // unpaced ones first.
  for (int i = 1; i < argc; ++i) app.runs.emplace_back(argv[i]);
  if (app.runs.empty()) app.runs = {"fast-read", "fast-upgrade", "paced-read", "paced-upgrade"};
  // Qt sees only the program name.
  int qtArgc = 1;
  RunApplication(qtArgc, argv, app);
  // The exit status is the benchmark's own; RunApplication's result is not used.
  return app.status;
}
