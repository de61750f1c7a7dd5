// SPDX-License-Identifier: GPL-3.0-or-later
// morvane-receiver: the receiver emulator on a pseudo-terminal, until
// interrupted. One event per line on standard output.

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "emulator/receiver_emulator.h"
#include "morvane_version.h"
#include "startup/write_signals.h"

using namespace morvane;

namespace {

// Built on each call so the top of the --variant range is EmulatorVariantCount() - 1, the same
// bound ParseInt enforces for --variant below.
std::string Usage() {
  return "usage: morvane-receiver [--version] [--link PATH [--replace-link]] [--variant 0.." +
         std::to_string(EmulatorVariantCount() - 1) + "] [--rom FILE] [--save FILE] [--fast]\n"
         "                        [--trickle]  (pieces of 1 to 8 bytes with pauses)\n"
         "                        [--upgrade-reply R[,R...]]  R: variant ack 11 aa f0 f2 ff; the last repeats\n"
         "  faults: --silent  --stopped-line  --answer-variant N  --short-reply  --stray-byte  --bad-reply\n"
         "          --later-variant N (from the second read command on it is variant N)\n"
         "          --fault-reply K (first reply of an exchange the reply fault applies to, default 0)\n"
         "          --stop-after N  --hang-up-after N  --delay-ms MS  --stray-after N\n"
         "          --pause-before-last MS  (a read pauses before its very last byte)\n"
         "  bench:  --reboot-time MS  (silent after a complete upgrade; default 15000)  --keep-old  --off\n"
         "          SIGUSR1 powers it off, SIGUSR2 on\n";
}

// A real receiver erases and writes its flash after the last block, then
// boots: about a quarter of a minute for a 1 or 2 MiB flash.
constexpr int DEFAULT_REBOOT_MS = 15000;

// Parses base 10 and accepts only a string wholly consumed and inside [low, high]: "12x" fails
// because end stops at 'x', "" fails because end equals text, and "-1" fails the range when low is
// 0. The bounds are checked on the long before narrowing, so a huge value cannot wrap into range.
bool ParseInt(const char* text, int low, int high, int& value) {
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < low || v > high) return false;
  value = static_cast<int>(v);
  return true;
}

// Splits on commas and appends each recognised name to out. An empty item, as in "ack,,f0", is
// rejected, but a trailing comma is not, because the text is then empty and the loop ends. For
// example, "ack,f0" takes "ack", cuts 4 characters and leaves "f0", then takes "f0" and leaves
// nothing.
bool ParseReplies(std::string_view text, std::vector<UpgradeReply>& out) {
  while (!text.empty()) {
    std::string_view item = text.substr(0, text.find(','));
    // The min keeps the last item, which has no comma after it, from cutting one character past
    // the end: for "f0" it cuts min(2, 3) = 2.
    text.remove_prefix(std::min(text.size(), item.size() + 1));
    if (item == "variant") out.push_back(UpgradeReply::Variant);
    else if (item == "ack") out.push_back(UpgradeReply::PlainAck);
    else if (item == "11") out.push_back(UpgradeReply::Code11);
    else if (item == "aa") out.push_back(UpgradeReply::CodeAA);
    else if (item == "f0") out.push_back(UpgradeReply::CodeF0);
    else if (item == "f2") out.push_back(UpgradeReply::CodeF2);
    else if (item == "ff") out.push_back(UpgradeReply::CodeFF);
    else return false;
  }
  // Because entries are appended, a second --upgrade-reply adds to the first. An empty value then
  // passes only if earlier replies are already in out.
  return !out.empty();
}

}  // namespace

int main(int argc, char** argv) {
  IgnoreWriteSignals();
  EmulatorOptions options;
  // Set before parsing so that --reboot-time can override it.
  options.rebootMs = DEFAULT_REBOOT_MS;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // The argument after the option, or null at the end of argv. Flags set takesValue false and
    // never use it.
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    bool ok = true;
    bool takesValue = true;
    // The comma operator sets the flag and clears takesValue in one statement.
    if (arg == "--fast") options.fast = true, takesValue = false;
    else if (arg == "--trickle") options.trickle = true, takesValue = false;
    else if (arg == "--silent") options.silent = true, takesValue = false;
    else if (arg == "--stopped-line") options.stoppedLine = true, takesValue = false;
    else if (arg == "--short-reply") options.replyFault = ReplyFault::Short, takesValue = false;
    else if (arg == "--stray-byte") options.replyFault = ReplyFault::StrayByte, takesValue = false;
    else if (arg == "--bad-reply") options.replyFault = ReplyFault::NotAccepted, takesValue = false;
    else if (arg == "--keep-old") options.keepOld = true, takesValue = false;
    else if (arg == "--off") options.startOff = true, takesValue = false;
    else if (arg == "--replace-link") options.replaceLink = true, takesValue = false;
    else if (arg == "--help" || arg == "-h") {
      // Returns at once with status 0, so any later arguments are never checked.
      std::cout << Usage();
      return 0;
    } else if (arg == "--version") {
      std::cout << "morvane-receiver " << MORVANE_VERSION << "\n";
      return 0;
    } else if (value == nullptr) ok = false;
    else if (arg == "--link") options.linkPath = value;
    else if (arg == "--rom") options.romFile = value;
    else if (arg == "--save") options.savePath = value;
    else if (arg == "--variant") ok = ParseInt(value, 0, EmulatorVariantCount() - 1, options.variant);
    else if (arg == "--answer-variant") ok = ParseInt(value, 0, EmulatorVariantCount() - 1, options.answerVariant);
    else if (arg == "--later-variant") ok = ParseInt(value, 0, EmulatorVariantCount() - 1, options.laterVariant);
    else if (arg == "--fault-reply") ok = ParseInt(value, 0, 1 << 20, options.faultReply);
    else if (arg == "--stop-after") ok = ParseInt(value, 0, 1 << 20, options.stopAfterBlocks);
    else if (arg == "--hang-up-after") ok = ParseInt(value, 0, 1 << 20, options.hangUpAfterBlocks);
    else if (arg == "--stray-after") ok = ParseInt(value, 0, 1 << 20, options.strayAfterBlock);
    else if (arg == "--delay-ms") ok = ParseInt(value, 0, 3600000, options.delayMs);
    else if (arg == "--pause-before-last") ok = ParseInt(value, 0, 3600000, options.pauseBeforeLastMs);
    else if (arg == "--reboot-time") ok = ParseInt(value, 0, 3600000, options.rebootMs);
    else if (arg == "--upgrade-reply") ok = ParseReplies(value, options.upgradeReplies);
    else ok = false;
    // This branch is also reached for an option that needs a value but comes last in argv. Such an
    // option leaves value null.
    if (!ok) {
      // The value is echoed only for options that take one. For an unknown option, takesValue is
      // still true, so the next argument is printed with it.
      std::cerr << "morvane-receiver: bad option " << arg << (value && takesValue ? std::string(" ") + value : "")
                << "\n" << Usage();
      // Status 2 marks a bad command line, status 1 a failed start, and 0 a normal run.
      return 2;
    }
    // Skips the value just consumed so it is not read as an option.
    if (takesValue) ++i;
  }

  // Signals are taken by sigwait below; blocked before the emulator's thread
  // starts, so that thread never receives them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGHUP);
  // SIGUSR1 and SIGUSR2 are blocked as well, so they wait for sigwait instead of taking their
  // default action, which would end the process.
  sigaddset(&stopSignals, SIGUSR1);
  sigaddset(&stopSignals, SIGUSR2);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  // Called from whichever thread raises the event: the main thread inside Start, the emulator's
  // thread afterwards. The flush after every line lets a program reading the pipe see each event
  // as it happens.
  options.onEvent = [](const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  };
  // options is moved into the emulator and not used again here.
  ReceiverEmulator emulator(std::move(options));
  std::string error;
  if (!emulator.Start(error)) {
    std::cerr << "morvane-receiver: " << error << "\n";
    return 1;
  }
  // SIGUSR1 and SIGUSR2 are the unit's power switch; any other signal ends the run.
  for (;;) {
    int signalNumber = 0;
    sigwait(&stopSignals, &signalNumber);
    // Both calls only record the wanted power state and wake the emulator's thread, which applies
    // the change itself.
    if (signalNumber == SIGUSR1) emulator.PowerOff();
    else if (signalNumber == SIGUSR2) emulator.PowerOn();
    else break;
  }
  // Joins the emulator's thread, removes the link if one was made and closes the pseudo-terminal.
  emulator.Stop();
  return 0;
}
