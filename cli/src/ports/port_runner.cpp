// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/port_runner.h"

#include <chrono>
#include <thread>

#include "cli/exit_codes.h"
#include "cli/stop_request.h"
#include "ports/port_recorder.h"

namespace morvane {

// Runs one job per port and collects exactly one result per port, in the order of the targets.
// With several targets, each runs on its own thread, and every thread writes only its own slot of
// a vector sized beforehand. Output is called in order: Begin with every label, then Result for
// each port as it ends, then Finish with all the results. The recorder, when given, is told of
// each start and of each end with the seconds taken. CombinedExitCode folds the results into the
// program's status.
std::vector<PortResult> RunOnPorts(const std::vector<PortTarget>& targets, const std::string& operation,
                                   const PortJob& job, Output& output, PortRecorder* recorder) {
  std::vector<std::string> labels;
  for (const PortTarget& target : targets) labels.push_back(target.label);
  output.Begin(labels, operation);

  std::vector<PortResult> results(targets.size());
  auto run = [&](std::size_t i) {
    const auto started = std::chrono::steady_clock::now();
    if (recorder != nullptr) recorder->Started(targets[i], i);
    try {
      results[i] = job(targets[i], output);
    } catch (const std::exception& e) {
      // One port's trouble (no memory for its image) must not end the others.
      results[i] = PortResult{};
      results[i].exitCode = EXIT_RECEIVER;
      results[i].message = e.what();
    }
    // A stop by SIGTERM is 143 in the result object too, as the program's own status.
    results[i].exitCode = StopExitCode(results[i].exitCode);
    // The label is set after the job or the catch, so a result built by the job or by the
    // exception handler still names its port.
    results[i].port = targets[i].label;
    if (recorder != nullptr) {
      recorder->Ended(targets[i], i, results[i],
                      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    }
    output.Result(results[i]);
  };
  // A single port runs on the calling thread, and no thread is made.
  if (targets.size() == 1) {
    run(0);
  } else {
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < targets.size(); ++i) threads.emplace_back(run, i);
    for (std::thread& t : threads) t.join();
  }
  output.Finish(results);
  return results;
}

int CombinedExitCode(const std::vector<PortResult>& results) {
  for (const PortResult& r : results) {
    // A stop outranks any failure: if one port was stopped and another failed, the stop is the
    // status; otherwise the first non-OK result in target order is.
    if (r.exitCode == StopExitCode(EXIT_INTERRUPTED)) return r.exitCode;
  }
  for (const PortResult& r : results) {
    if (r.exitCode != EXIT_OK) return r.exitCode;
  }
  return EXIT_OK;
}

}  // namespace morvane
