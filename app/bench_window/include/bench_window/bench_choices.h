// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the bench window's set-up holds, and the bench request it makes: the
// request the terminal program makes from "bench -p P1 -p P2 -- JOB".
// The choices are kept for the next start in a small key=value UTF-8 file of
// the window's own (not the program's settings file):
//   $XDG_CONFIG_HOME/morvane/bench.conf (else ~/.config/morvane/bench.conf),
//   %APPDATA%\Morvane\bench.conf on Windows.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace morvane {

enum class BenchJobKind { BackupOnly, UpgradeWithBackup, Upgrade, VerifyFile };

struct BenchChoices {
  BenchJobKind job = BenchJobKind::UpgradeWithBackup;
  bool verifyAfter = false;
  std::string image;
  std::string folder;
  std::vector<std::string> ports;  // as -p takes them ("COM3", "/dev/ttyUSB0"), in Com order

  bool operator==(const BenchChoices&) const = default;
};

// Whether the job writes a unit (the verify after the restart is for those alone),
// takes an image, keeps files in the backup folder.
bool JobWrites(BenchJobKind job);
bool JobTakesImage(BenchJobKind job);
bool JobTakesFolder(BenchJobKind job);

// A listed port as -p names it: "COM1" to "COM4" by number, every other by its
// device (a Com number past 4 opens only by its device, as -p reads it).
std::string BenchPortWord(std::int64_t com, const std::string& device);

// The job's words after "--": "read F", "upgrade I --backup F [--verify]", "upgrade I [--verify]", "verify I",
// where F is the folder's {port}-{n}-{time}.bin.
std::vector<std::string> BenchJobWords(const BenchChoices& choices);
// The whole command line of the bench after the program's name: "bench -p P1 ... -- JOB".
std::vector<std::string> BenchCommandWords(const BenchChoices& choices);

// The file's text, and the choices read from one; a line that is not
// key=value with a value the window could have written is passed over, and a
// text that is no UTF-8 (or too long for such a file) gives the defaults.
std::string FormatBenchChoices(const BenchChoices& choices);
BenchChoices ParseBenchChoices(const std::string& text);

// The file's place; nothing when the system names no folder for settings.
std::optional<std::string> BenchChoicesFile();
// Defaults when the file is missing, unreadable, not a plain file, or hostile.
BenchChoices LoadBenchChoices(const std::string& file);
// Written beside under another name and then renamed over the file, its folder
// made first: never half-written. "" when done, else why not.
std::string SaveBenchChoices(const std::string& file, const BenchChoices& choices);

}  // namespace morvane
