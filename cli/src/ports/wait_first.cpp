// SPDX-License-Identifier: GPL-3.0-or-later
#include "ports/wait_first.h"

#include <cmath>
#include <utility>

#include "cli/exit_codes.h"
#include "operations/exchange_texts.h"
#include "service/receiver_wait.h"

namespace morvane {

// Wraps a port's job so that it runs only once WaitForReceiver has seen the receiver answer on
// that port. A stop, a port that cannot be used, or a timeout becomes the port's result, with
// EXIT_INTERRUPTED, EXIT_PORT or EXIT_RECEIVER, and the job never runs. The timeout message gives
// the limit rounded up to whole seconds, so a limit of 2.5 reads as 3 s. WaitFirst hands back the
// job untouched when the request has no wait.
PortJob WaitingFirst(std::optional<double> limitSeconds, const std::string& operation, PortJob job) {
  return [limitSeconds, operation, job = std::move(job)](const PortTarget& target, Output& out) {
    const ReceiverWaitOutcome waited =
        WaitForReceiver(target, limitSeconds, [&](const std::string& text) { out.Note(target.label, text); });
    switch (waited.presence) {
      case ReceiverPresence::Answered: return job(AnsweredTarget(target, waited), out);
      case ReceiverPresence::Stopped: return MakeResult(operation, EXIT_INTERRUPTED, "interrupted while waiting for the receiver");
      case ReceiverPresence::PortFailed: return MakeResult(operation, EXIT_PORT, waited.message);
      case ReceiverPresence::TimedOut: break;
    }
    const double seconds = limitSeconds.value_or(0);
    return MakeResult(operation, EXIT_RECEIVER,
                      std::string(MSG_NO_ANSWER) + " (no receiver answered on " + target.label + " within " +
                          std::to_string(static_cast<long long>(std::ceil(seconds))) +
                          " s of waiting; check that it is switched on and its cable is in this port)");
  };
}

PortJob WaitFirst(const CliRequest& request, const std::string& operation, PortJob job) {
  if (!request.wait) return job;
  return WaitingFirst(*request.wait, operation, std::move(job));
}

}  // namespace morvane
