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
#include <string>
#include <vector>

namespace morvane {

class CliProcess {
 public:
  struct Options {
    bool standardErrorToo = false;  // else standard error goes to /dev/null
    rlim_t fileSizeLimit = 0;       // bytes, as `ulimit -f` sets it; 0: none
    std::vector<std::string> environment{};  // NAME=VALUE added to its environment
  };

  explicit CliProcess(const std::vector<std::string>& args) : CliProcess(args, Options{}) {}
  CliProcess(const std::vector<std::string>& args, Options options) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    std::vector<char*> argv{const_cast<char*>(MORVANE_CLI_PROGRAM)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid = ::fork();
    if (pid == 0) {
      ::dup2(fds[1], 1);
      ::dup2(options.standardErrorToo ? fds[1] : ::open("/dev/null", O_WRONLY), 2);
      if (options.fileSizeLimit != 0) {
        const rlimit limit{options.fileSizeLimit, options.fileSizeLimit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
      }
      for (const std::string& setting : options.environment) ::putenv(const_cast<char*>(setting.c_str()));
      ::execv(MORVANE_CLI_PROGRAM, argv.data());
      ::_exit(127);
    }
    ::close(fds[1]);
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

 private:
  pid_t pid = -1;
  int out = -1;
  bool reaped = false;
  std::string seen;
};

}  // namespace morvane
