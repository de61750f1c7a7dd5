// SPDX-License-Identifier: GPL-3.0-or-later
// The service record's benchmark helper (bench/record.sh):
//   morvane-record-bench generate FILE LINES    a chained record as a busy shop's would be
//   morvane-record-bench append FILE WRITERS N  WRITERS processes append N lines each at once;
//                                               prints each append's cost, 50th/99th percentile and most

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "record/record_checkpoint.h"
#include "record/record_reader.h"
#include "record/service_record.h"
#include "base/sha256.h"

namespace morvane {

namespace {

// Writes `lines` chained entries, each one RecordObjectText's text closed with a "prev" field.
// That field holds RecordLineHash of the previous line, empty for the first. Afterwards a
// checkpoint is written beside the record.
int Generate(const char* path, long lines) {
  std::FILE* out = std::fopen(path, "wb");
  if (out == nullptr) return 1;
  const char* operations[] = {"started", "read", "verify", "upgrade", "backup", "connect", "key"};
  std::string prev;
  for (long i = 0; i < lines; ++i) {
    RecordEntry e;
    // The date advances a day every 220 lines. Months stay in 1–12 and days in 1–28. For example,
    // i = 500 gives day 2 and "2022-01-03T08:20:20.000Z".
    const long day = i / 220;
    char time[40];
    std::snprintf(time, sizeof time, "20%02ld-%02ld-%02ldT%02ld:%02ld:%02ld.000Z", 22 + day / 365, 1 + day % 365 / 31,
                  1 + day % 31 % 28, 8 + i % 10, i % 60, (i * 7) % 60);
    e.time = time;
    e.program = i % 3 == 0 ? "morvane" : "morvane-cli";
    // Every seventh line (op "started") starts a read; the others end the named operation.
    const char* op = operations[i % 7];
    e.operation = op[0] == 's' ? "read" : op;
    e.event = op[0] == 's' ? "started" : "ended";
    e.port = "COM" + std::to_string(1 + i % 4);
    e.device = "/dev/ttyUSB" + std::to_string(i % 4);
    e.usbSerial = "A10K" + std::to_string(1000 + i % 16);
    e.variant = static_cast<int>(i % 16);
    e.file = "/srv/shop/images/unit-" + std::to_string(i % 5000) + ".bin";
    e.sha256 = Sha256Hex(std::vector<std::uint8_t>{static_cast<std::uint8_t>(i % 251), static_cast<std::uint8_t>(i % 13)});
    e.blocksDone = e.variant % 2 == 0 ? 256 : 512;
    e.blocksTotal = e.blocksDone;
    // Among ending lines, those with i a multiple of 50 fail, with exit code 1 and a failure
    // message; the rest succeed.
    e.result = e.event == "started" ? "started" : i % 50 == 0 ? "failed" : "ok";
    e.exitCode = e.result == "failed" ? 1 : 0;
    e.message = e.result == "failed" ? "no answer！ (the receiver sent nothing for 3 s after block 12 of 256)"
                                     : std::to_string(e.blocksDone) + "/" + std::to_string(e.blocksDone) + " blocks read";
    e.durationSeconds = 91.5;
    e.label = "job " + std::to_string(4000 + i / 7);
    const std::string line = RecordObjectText(e) + ",\"prev\":\"" + prev + "\"}";
    prev = RecordLineHash(line);
    std::fputs(line.c_str(), out);
    std::fputc('\n', out);
  }
  // The checkpoint records the line count, the byte size at ftell (taken after the last line and
  // before the close) and the last line's hash.
  RecordCheckpoint checkpoint;  // as the appends would have left it, for history --check
  checkpoint.lines = static_cast<std::uint64_t>(lines);
  checkpoint.size = static_cast<std::uint64_t>(std::ftell(out));
  checkpoint.last = prev;
  std::FILE* beside = std::fopen(RecordCheckpointPath(path).c_str(), "wb");
  if (beside == nullptr) return 1;
  // Only the text half of the returned pair is written into the checkpoint file.
  const std::string slot = NextRecordCheckpointSlot(checkpoint).second;
  const bool written = std::fwrite(slot.data(), 1, slot.size(), beside) == slot.size();
  return std::fclose(beside) == 0 && written && std::fclose(out) == 0 ? 0 : 1;
}

// Forks `writers` children that each append `count` entries to the same record at once, timing
// every AppendRecord in microseconds. Each child sends its timings as raw doubles through one
// shared pipe.
int Append(const char* path, int writers, int count) {
  int pipes[2];
  if (::pipe(pipes) != 0) return 1;
  for (int w = 0; w < writers; ++w) {
    // A nonzero return means the parent, which goes on forking; the child falls through and never
    // returns from the loop.
    if (::fork() != 0) continue;
    ::close(pipes[0]);
    const RecordPlace place{true, path, false, {}};
    std::vector<double> costs;
    for (int i = 0; i < count; ++i) {
      RecordEntry e;
      e.program = "bench";
      e.operation = "connect";
      e.port = "COM" + std::to_string(1 + w % 4);
      e.label = "writer " + std::to_string(w) + " line " + std::to_string(i);
      const auto start = std::chrono::steady_clock::now();
      // The child leaves with _exit: 2 when an append was not written, 3 when its timings did not
      // fit in one write, 0 otherwise.
      if (!AppendRecord(place, e).written) ::_exit(2);
      costs.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    const auto bytes = static_cast<ssize_t>(costs.size() * sizeof(double));
    ::_exit(::write(pipes[1], costs.data(), static_cast<std::size_t>(bytes)) == bytes ? 0 : 3);
  }
  ::close(pipes[1]);
  // The parent has closed its write end, so read reports end of file only after every child has
  // exited and closed its own.
  std::vector<double> all;
  double cost = 0;
  while (::read(pipes[0], &cost, sizeof cost) == static_cast<ssize_t>(sizeof cost)) all.push_back(cost);
  int failed = 0;
  // Reaps one child per writer, counting any that did not exit normally with status 0.
  for (int w = 0; w < writers; ++w) {
    int status = 0;
    ::wait(&status);
    failed += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  if (all.empty()) return 1;
  std::sort(all.begin(), all.end());
  // Nearest rank with the index capped at n − 1. For example, with 1000 costs, p50 is element 500
  // and p99 is element 990.
  const auto at = [&](double q) { return all[std::min(all.size() - 1, static_cast<std::size_t>(q * static_cast<double>(all.size())))]; };
  std::printf("%zu appends by %d writers: p50 %.0f us, p99 %.0f us, max %.0f us%s\n", all.size(), writers, at(0.50),
              at(0.99), all.back(), failed != 0 ? " (a writer failed)" : "");
  return failed != 0 ? 1 : 0;
}

}  // namespace

}  // namespace morvane

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  // atol and atoi yield 0 for text that is not a number. A wrong mode or argument count prints
  // usage and exits with 4.
  if (mode == "generate" && argc == 4) return morvane::Generate(argv[2], std::atol(argv[3]));
  if (mode == "append" && argc == 5) return morvane::Append(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
  std::fprintf(stderr, "usage: morvane-record-bench generate FILE LINES | append FILE WRITERS N\n");
  return 4;
}
