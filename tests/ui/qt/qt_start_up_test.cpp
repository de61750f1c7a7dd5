// SPDX-License-Identifier: GPL-3.0-or-later
// The application start-up, in a process of its own (RunApplication makes the
// one Qt application): writes that the program checks must fail with an
// error, not end the process with SIGPIPE or SIGXFSZ.

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>

#include "ui/application.h"

namespace morvane {

namespace {

class SignalProbe : public Application {
 public:
  bool InitInstance() override {
    struct sigaction action {};
    sigaction(SIGPIPE, nullptr, &action);
    pipeIgnored = action.sa_handler == SIG_IGN;
    sigaction(SIGXFSZ, nullptr, &action);
    fileSizeIgnored = action.sa_handler == SIG_IGN;
    // A pipe whose reader has gone, as a FIFO destination whose reader quits.
    int fds[2];
    if (pipe(fds) == 0) {
      close(fds[0]);
      const char byte = 0;
      writeFailedWithEpipe = write(fds[1], &byte, 1) < 0 && errno == EPIPE;
      close(fds[1]);
    }
    return false;
  }
  bool pipeIgnored = false;
  bool fileSizeIgnored = false;
  bool writeFailedWithEpipe = false;
};

TEST(StartUp, IgnoresBrokenPipeAndFileSizeSignalsBeforeTheProgramRuns) {
  signal(SIGPIPE, SIG_DFL);
  signal(SIGXFSZ, SIG_DFL);
  SignalProbe probe;
  char name[] = "start-up-test";
  char* argv[] = {name, nullptr};

  RunApplication(1, argv, probe);

  EXPECT_TRUE(probe.pipeIgnored);
  EXPECT_TRUE(probe.fileSizeIgnored);
  EXPECT_TRUE(probe.writeFailedWithEpipe);
}

}  // namespace

}  // namespace morvane
