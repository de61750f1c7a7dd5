// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/stop_request.h"

#include <csignal>

#include "cli/exit_codes.h"
#include "link/port_release.h"

namespace morvane {

namespace {

// A program that does not stop can still be ended: the ports are put back as
// they were found, then the signal ends it.
extern "C" void OnSecondStopSignal(int signalNumber) {
  ReleaseOpenPortsNow();
  std::signal(signalNumber, SIG_DFL);
  std::raise(signalNumber);
}

extern "C" void OnStopSignal(int signalNumber) {
  RequestStopBySignal(signalNumber);
  std::signal(signalNumber, OnSecondStopSignal);
}

}  // namespace

void InstallStopHandlers() {
  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);
#ifdef SIGHUP
  // A closed terminal: the same clean stop, so the line is restored and the
  // port released for the next run.
  std::signal(SIGHUP, OnStopSignal);
#endif
#ifdef SIGQUIT
  // Ctrl-\ would otherwise end the program with the line's settings and the
  // exclusive flag left on the port.
  std::signal(SIGQUIT, OnStopSignal);
#endif
}

int StopExitCode(int exitCode) {
  if (exitCode != EXIT_INTERRUPTED) return exitCode;
  switch (StopSignal()) {
#ifdef SIGHUP
    case SIGHUP: return EXIT_HANGUP;
#endif
#ifdef SIGQUIT
    case SIGQUIT: return EXIT_QUIT;
#endif
    case SIGTERM: return EXIT_TERMINATED;
    default: return exitCode;
  }
}

}  // namespace morvane
