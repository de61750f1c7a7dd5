// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The real morvane-cli as a child process, its output on a pipe, for the
// tests that send it real signals.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace morvane {

class CliProcess {
 public:
  enum class Input {
    Inherited,
    Closed,      // `<&-`
    File,        // `<inputPath`, which may be a folder
    SilentPipe,  // a pipe whose writer stays and sends nothing, as `sleep 30 |`
    Terminal,    // a pseudo-terminal no one types on
  };
  struct Options {
    bool standardErrorToo = false;  // else standard error goes to /dev/null
    rlim_t fileSizeLimit = 0;       // bytes, as `ulimit -f` sets it; 0: none
    Input input = Input::Inherited;
    std::string inputPath{};
    std::string outputPath{};       // standard output there, not on the pipe (standard error stays)
    std::vector<std::string> environment{};  // NAME=VALUE added to its environment
  };

  explicit CliProcess(const std::vector<std::string>& args) : CliProcess(args, Options{}) {}
  CliProcess(const std::vector<std::string>& args, Options options) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    int inputFd = -1;
    if (options.input == Input::File) inputFd = ::open(options.inputPath.c_str(), O_RDONLY);
    if (options.input == Input::SilentPipe) {
      int silent[2];
      if (::pipe(silent) != 0) return;
      inputFd = silent[0];
      writer = silent[1];
    }
    if (options.input == Input::Terminal) {
      writer = ::posix_openpt(O_RDWR | O_NOCTTY);
      if (writer < 0 || ::grantpt(writer) != 0 || ::unlockpt(writer) != 0) return;
      inputFd = ::open(::ptsname(writer), O_RDWR | O_NOCTTY);
    }
    std::vector<char*> argv{const_cast<char*>(MORVANE_CLI_PROGRAM)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid = ::fork();
    if (pid == 0) {
      ::dup2(options.outputPath.empty() ? fds[1] : ::open(options.outputPath.c_str(), O_WRONLY), 1);
      ::dup2(options.standardErrorToo ? fds[1] : ::open("/dev/null", O_WRONLY), 2);
      if (options.input == Input::Closed) ::close(0);
      if (inputFd >= 0) ::dup2(inputFd, 0);
      if (writer >= 0) ::close(writer);
      if (options.fileSizeLimit != 0) {
        const rlimit limit{options.fileSizeLimit, options.fileSizeLimit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
      }
      for (const std::string& setting : options.environment) ::putenv(const_cast<char*>(setting.c_str()));
      ::execv(MORVANE_CLI_PROGRAM, argv.data());
      ::_exit(127);
    }
    ::close(fds[1]);
    if (inputFd >= 0) ::close(inputFd);
    out = fds[0];
  }
  CliProcess(const CliProcess&) = delete;
  CliProcess& operator=(const CliProcess&) = delete;
  ~CliProcess() {
    if (pid > 0 && !reaped) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    if (out >= 0) ::close(out);
    if (writer >= 0) ::close(writer);
  }

  // Waits until the program has put its handler for `signalNumber` in place
  // (SigCgt in /proc), so a signal sent then is the program's to handle.
  bool WaitUntilCatching(int signalNumber, std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    const unsigned long long bit = 1ULL << (signalNumber - 1);
    while (std::chrono::steady_clock::now() < until) {
      std::ifstream status("/proc/" + std::to_string(pid) + "/status");
      std::string line;
      while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) == 0 && (std::stoull(line.substr(7), nullptr, 16) & bit) != 0) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  // Reads its output until `text` has appeared (or the end, or `timeout`).
  bool WaitForOutput(const std::string& text, std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (seen.find(text) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{out, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(out, buffer, sizeof buffer);
      if (n <= 0) return false;
      seen.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
  }

  // Sends `signalNumber` (0: none) and waits for the end: its exit code, or
  // minus the signal that ended it.
  int Finish(int signalNumber = 0) {
    if (signalNumber != 0) ::kill(pid, signalNumber);
    WaitForOutput("\x01", std::chrono::seconds(20));  // everything it wrote, up to its end
    int status = 0;
    ::waitpid(pid, &status, 0);
    reaped = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  }
  const std::string& Output() const { return seen; }
  pid_t Pid() const { return pid; }

 private:
  pid_t pid = -1;
  int out = -1;
  int writer = -1;  // the silent pipe's writer or the terminal's master, held for the run
  bool reaped = false;
  std::string seen;
};

}  // namespace morvane
