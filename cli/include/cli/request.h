// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What one run of morvane-cli is asked to do: the command and its options as
// the parser (cli/arguments.h) or the bench (for each unit's job) made them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "service/record_filters.h"

namespace morvane {

enum class CliCommand { Ports, Connect, Identify, Read, Verify, Upgrade, Info, Key, History, Bench };
enum class OutputMode { Normal, Quiet, Json };

struct CliRequest {
  CliCommand command = CliCommand::Ports;
  OutputMode output = OutputMode::Normal;
  std::vector<std::string> ports;   // -p, in the order given
  std::vector<std::string> devices; // bench: the device each port's receiver answered at, for its unit's job
  std::vector<std::string> files;   // FILE (one) or FILE... for info
  std::vector<std::string> keys;    // KEY...
  std::optional<std::string> backup;
  bool force = false;                // read: replace FILE; upgrade: replace BACKUP
  bool ignoreSize = false;           // upgrade: send an image larger than its signature names
  bool verify = false;               // upgrade: read the receiver back after its restart
  std::optional<std::string> rebootDelay;  // upgrade --verify: SECONDS as typed
  std::uint32_t rebootDelayMs = 0;         // upgrade --verify: nothing sent for this long after the last block
  std::uint32_t delayMs = 300;      // between two keys
  bool listKeys = false;            // key --list
  bool probe = false;               // ports --probe
  // The service record: --record FILE, --no-record, --label TEXT.
  std::optional<std::string> record;
  bool noRecord = false;
  std::string label;
  // The program its record lines name: the bench window runs the same commands as "morvane".
  std::string program = "morvane-cli";
  // --wait[=SECONDS]: wait for the receiver to answer first; an empty limit waits until it does.
  std::optional<std::optional<double>> wait;
  // bench: the job's command line (the words after "--") and how many units each port takes (0: no end).
  std::vector<std::string> job;
  std::uint32_t count = 0;
  // history: its filters (as typed) and --check; the record to read is in `files` ("-": standard input).
  struct HistoryRequest : HistoryQuery {
    bool check = false;
  } history;
};

}  // namespace morvane
