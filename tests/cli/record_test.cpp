// SPDX-License-Identifier: GPL-3.0-or-later
// morvane-cli and the service record: the lines each command writes, the
// history's filters, the round trip of its lines, and many writers at once.

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <span>

#include "catalogue/variants.h"
#include "cli/exit_codes.h"
#include "cli_fixture.h"
#include "cli_process.h"
#include "base/json.h"
#include "record/service_record.h"

namespace morvane {

namespace {

// Splits on '\n' without keeping a last empty element: "a\nb" and "a\n" give ["a","b"] and ["a"],
// an empty text gives none, and "a\n\nb" keeps the empty middle line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

std::string TextOf(const std::filesystem::path& path) {
  const auto bytes = FileBytes(path);
  return {bytes.begin(), bytes.end()};
}

// Lines that parse as a flat JSON object are kept in `whole`, in file order; every other line,
// such as one cut off mid-write, only adds to `torn`.
struct Parsed {
  std::vector<std::unique_ptr<FlatJsonObject>> whole;
  std::size_t torn = 0;
};

// Each line gets a fresh object, so a failed parse leaves nothing behind for the next line.
Parsed ParseRecord(const std::filesystem::path& path) {
  Parsed parsed;
  for (const std::string& line : Lines(TextOf(path))) {
    auto object = std::make_unique<FlatJsonObject>();
    if (object->Parse(line)) {
      parsed.whole.push_back(std::move(object));
    } else {
      ++parsed.torn;
    }
  }
  return parsed;
}

std::string Field(const FlatJsonObject& object, const char* key) {
  const JsonMember* member = object.Find(key);
  return member != nullptr ? member->value : "<none>";
}

class CliRecordTest : public CliTest {
 protected:
  std::string Record() const { return Path("record.jsonl"); }
  // Sixteen ports in one morvane-cli and four more processes appending at once;
  // with `killed`, a fifth writer is killed with SIGKILL in the middle of its line.
  void ManyWriters(bool killed);
};

// The {port} in the file name and the {n} in the label are filled in per port, with n counting the
// -p options from 1. Each port should give one "started" and one ended line, so two ports give
// four whole lines.
TEST_F(CliRecordTest, AReadOnTwoPortsWritesAStartedAndAnEndedLineForEach) {
  ReceiverEmulator& a = Emulator();
  EmulatorOptions options;
  options.variant = 3;
  ReceiverEmulator& b = Emulator(options);
  const CliRun run = RunCliWith({"read", Path("rom-{port}.bin"), "-p", a.LinkPath(), "-p", b.LinkPath(), "-q",
                                 "--record", Record(), "--label", "job 7 unit {n}"});
  ASSERT_EQ(run.code, EXIT_OK) << run.err;
  const Parsed parsed = ParseRecord(Record());
  ASSERT_EQ(parsed.whole.size(), 4u);
  EXPECT_EQ(parsed.torn, 0u);
  std::size_t started = 0;
  for (const auto& line : parsed.whole) {
    EXPECT_EQ(Field(*line, "program"), "morvane-cli");
    EXPECT_EQ(Field(*line, "operation"), "read");
    const bool first = Field(*line, "port") == a.LinkPath();
    EXPECT_EQ(Field(*line, "label"), first ? "job 7 unit 1" : "job 7 unit 2");
    // The record keeps the device the link resolves to, not the link path given with -p.
    EXPECT_EQ(Field(*line, "device"), std::filesystem::canonical(first ? a.LinkPath() : b.LinkPath()).string());
    const std::string file = Field(*line, "file");
    EXPECT_TRUE(std::filesystem::path(file).is_absolute()) << file;
    // A started line has result "started" and none of the end fields, so it skips the remaining
    // checks.
    if (Field(*line, "event") == "started") {
      ++started;
      EXPECT_EQ(Field(*line, "result"), "started");
      continue;
    }
    const auto rom = FileBytes(file);
    // Guards the subspan below. The recorded hash covers the saved file from byte 13 on, not the
    // whole file.
    ASSERT_GT(rom.size(), 13u);
    EXPECT_EQ(Field(*line, "sha256"), Sha256Hex(std::span(rom).subspan(13)));
    EXPECT_EQ(Field(*line, "variant"), first ? "0" : "3");
    // Variant 0 gives 256 blocks and variant 3 gives 512, read in full, so blocks equals
    // blocks_total.
    EXPECT_EQ(Field(*line, "blocks"), first ? "256" : "512");
    EXPECT_EQ(Field(*line, "blocks_total"), first ? "256" : "512");
    EXPECT_EQ(Field(*line, "result"), "ok");
    EXPECT_EQ(Field(*line, "exit_code"), "0");
    EXPECT_NE(Field(*line, "time").find('T'), std::string::npos);
    EXPECT_NE(Field(*line, "duration_s"), "<none>");
    EXPECT_NE(Field(*line, "host"), "<none>");
    EXPECT_NE(Field(*line, "user"), "<none>");
  }
  EXPECT_EQ(started, 2u);
}

// An upgrade with --backup should append three lines in this order: its start, the backup read as
// its own operation, and the upgrade's end.
TEST_F(CliRecordTest, AnUpgradeRecordsItsStartItsBackupAndItsEnd) {
  ReceiverEmulator& receiver = Emulator();
  // 256 blocks of 4096 bytes each, matching the 256 blocks that variant 0 reports in the read
  // test.
  std::vector<std::uint8_t> blocks(256 * 4096, 0x5A);
  WriteBytes(Path("new.bin"), RomFile(0, blocks));
  const CliRun run = RunCliWith({"upgrade", Path("new.bin"), "-p", receiver.LinkPath(), "--backup",
                                 Path("old.bin"), "-q", "--record", Record()});
  ASSERT_EQ(run.code, EXIT_OK) << run.err;
  const Parsed parsed = ParseRecord(Record());
  ASSERT_EQ(parsed.whole.size(), 3u);
  EXPECT_EQ(Field(*parsed.whole[0], "event"), "started");
  EXPECT_EQ(Field(*parsed.whole[0], "operation"), "upgrade");
  EXPECT_EQ(Field(*parsed.whole[1], "operation"), "backup");
  EXPECT_EQ(Field(*parsed.whole[1], "file"), Path("old.bin"));
  EXPECT_EQ(Field(*parsed.whole[2], "operation"), "upgrade");
  EXPECT_EQ(Field(*parsed.whole[2], "file"), Path("new.bin"));
  EXPECT_EQ(Field(*parsed.whole[2], "sha256"), Sha256Hex(blocks));
  EXPECT_NE(Field(*parsed.whole[2], "message").find("Reboot"), std::string::npos);
}

// --no-record wins over the environment variable, and an empty variable means no record. Each
// unsetenv keeps the variable out of the later runs and tests.
TEST_F(CliRecordTest, NoRecordAndAnEmptyEnvironmentVariableWriteNothing) {
  ReceiverEmulator& receiver = Emulator();
  ::setenv("MORVANE_RECORD", Record().c_str(), 1);
  EXPECT_EQ(RunCliWith({"connect", "-p", receiver.LinkPath(), "-q", "--no-record"}).code, EXIT_OK);
  EXPECT_FALSE(std::filesystem::exists(Record()));
  ::setenv("MORVANE_RECORD", "", 1);
  EXPECT_EQ(RunCliWith({"connect", "-p", receiver.LinkPath(), "-q"}).code, EXIT_OK);
  ::unsetenv("MORVANE_RECORD");
  EXPECT_FALSE(std::filesystem::exists(Record()));
  ::setenv("MORVANE_RECORD", Record().c_str(), 1);
  EXPECT_EQ(RunCliWith({"connect", "-p", receiver.LinkPath(), "-q"}).code, EXIT_OK);
  ::unsetenv("MORVANE_RECORD");
  // Only the last run writes, and a connect appends a single line with no separate start line.
  EXPECT_EQ(ParseRecord(Record()).whole.size(), 1u);
}

// A record with one line per case below, written by the library as the programs write it.
void WriteSampleRecord(const std::string& path) {
  struct Sample {
    const char* time;
    const char* operation;
    const char* port;
    int variant;
    const char* file;
    const char* sha;
    const char* result;
    const char* label;
  };
  // Two 64-character hashes whose first eight characters differ only in their last digit, so a
  // prefix filter can tell them apart.
  const std::string a = "504291c2" + std::string(56, 'a');
  const std::string b = "504291c3" + std::string(56, 'b');
  // One line per day, each at 09:00Z. The filter test reads the day back from characters 8 and 9
  // of the time.
  const Sample samples[] = {
      {"2026-11-01T09:00:00.000Z", "read", "COM1", 3, "/shop/a.bin", a.c_str(), "ok", "job 1"},
      {"2026-11-02T09:00:00.000Z", "upgrade", "COM2", 3, "/shop/new.bin", b.c_str(), "ok", "job 2"},
      {"2026-11-03T09:00:00.000Z", "upgrade", "/dev/ttyUSB0", 5, "/shop/new.bin", b.c_str(), "failed", "job 3"},
      {"2026-11-04T09:00:00.000Z", "connect", "COM1", -1, "", "", "ok", ""},
      {"2026-11-05T09:00:00.000Z", "verify", "COM2", 3, "/other/a.bin", a.c_str(), "different", "job 2"},
  };
  const RecordPlace place{true, path, false, {}};
  for (const Sample& s : samples) {
    RecordEntry entry;
    entry.time = s.time;
    entry.program = "morvane-cli";
    entry.operation = s.operation;
    entry.event = "ended";
    entry.port = s.port;
    entry.variant = s.variant;
    entry.file = s.file;
    entry.sha256 = s.sha;
    entry.result = s.result;
    entry.label = s.label;
    // If an append fails, the assertion ends the helper early, and the test using it still fails.
    ASSERT_TRUE(AppendRecord(place, entry).written);
  }
}

TEST_F(CliRecordTest, HistoryFiltersFindTheLinesAsked) {
  WriteSampleRecord(Record());
  struct Case {
    std::vector<std::string> filter;
    std::vector<std::string> times;  // the days of the lines expected, in order
  };
  // The port, operation and sha256 filters ignore case, and sha256 also matches on a prefix. A
  // date given to --until takes in that whole day. --failed matches both "failed" and "different".
  // A bare file name matches the base name at any path, while a full path matches only that path.
  const Case cases[] = {
      {{}, {"01", "02", "03", "04", "05"}},
      {{"--port", "com1"}, {"01", "04"}},
      {{"--port", "/dev/ttyUSB0"}, {"03"}},
      {{"--label", "job 2"}, {"02", "05"}},
      {{"--variant", "3"}, {"01", "02", "05"}},
      {{"--operation", "upgrade"}, {"02", "03"}},
      {{"--failed"}, {"03", "05"}},
      {{"--since", "2026-11-03"}, {"03", "04", "05"}},
      {{"--until", "2026-11-02"}, {"01", "02"}},
      {{"--since", "2026-11-02T12:00", "--until", "2026-11-04"}, {"03", "04"}},
      {{"--sha256", "504291C3"}, {"02", "03"}},
      {{"--sha256", "504291c2" + std::string(56, 'a')}, {"01", "05"}},
      {{"--sha256", "504291c2aa"}, {"01", "05"}},
      {{"--sha256", "504291c4"}, {}},
      {{"--operation", "UPGRADE"}, {"02", "03"}},
      {{"--since", "2026-11-02 09:00:00.000Z", "--until", "2026-11-03T09"}, {"02", "03"}},
      {{"--file", "a.bin"}, {"01", "05"}},
      {{"--file", "/shop/a.bin"}, {"01"}},
      {{"--since", "100000 days"}, {"01", "02", "03", "04", "05"}},
      {{"--since", "1 day"}, {}},
      {{"--operation", "upgrade", "--failed"}, {"03"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"history", "--json", "--record", Record()};
    args.insert(args.end(), c.filter.begin(), c.filter.end());
    const CliRun run = RunCliWith(args);
    ASSERT_EQ(run.code, EXIT_OK) << run.err;
    std::vector<std::string> days;
    for (const std::string& line : Lines(run.out)) {
      FlatJsonObject object;
      ASSERT_TRUE(object.Parse(line)) << line;
      // "2026-11-03T09:00:00.000Z".substr(8, 2) is "03".
      days.push_back(Field(object, "time").substr(8, 2));
    }
    EXPECT_EQ(days, c.times) << testing::PrintToString(c.filter);
  }
  // Two upgrade lines make three rows, so one row comes before the entries. The third row is the
  // failed job 3, with its label in brackets before the file.
  const CliRun table = RunCliWith({"history", "--record", Record(), "--operation", "upgrade"});
  ASSERT_EQ(table.code, EXIT_OK);
  const auto rows = Lines(table.out);
  ASSERT_EQ(rows.size(), 3u) << table.out;
  EXPECT_NE(rows[2].find("/dev/ttyUSB0"), std::string::npos);
  EXPECT_NE(rows[2].find("failed"), std::string::npos);
  EXPECT_NE(rows[2].find("[job 3] /shop/new.bin"), std::string::npos);
  // A date in words is refused as a usage error, not treated as matching nothing.
  EXPECT_EQ(RunCliWith({"history", "--record", Record(), "--since", "last tuesday"}).code, EXIT_USAGE);
}

TEST_F(CliRecordTest, HistoryJsonPrintsTheStoredLinesAndCheckFindsTheirChainWhole) {
  WriteSampleRecord(Record());
  const CliRun all = RunCliWith({"history", "--json", "--record", Record()});
  ASSERT_EQ(all.code, EXIT_OK);
  // --json prints the stored lines byte for byte, which is what lets the piped check below
  // recompute their hashes.
  EXPECT_EQ(all.out, TextOf(Record()));
  // Through a pipe into standard input, as `history --json | morvane-cli history --check -`.
  const std::string program = MORVANE_CLI_PROGRAM;
  const std::string command = program + " history --json --record '" + Record() + "' | " + program +
                              " history --check - > '" + Path("check.txt") + "'";
  // With "-" the check reads standard input and names it so. Its verdict says nothing about the
  // ends, because a pipe has no checkpoint beside it.
  EXPECT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(TextOf(Path("check.txt")), "standard input: 5 lines, chain whole\n");
}

TEST_F(CliRecordTest, HistoryCheckSaysWhereTheRecordWasEdited) {
  WriteSampleRecord(Record());
  std::string text = TextOf(Record());
  text.replace(text.find("job 3"), 5, "job 4");
  std::ofstream(Record(), std::ios::binary | std::ios::trunc) << text;
  const CliRun run = RunCliWith({"history", "--check", "--record", Record()});
  EXPECT_EQ(run.code, EXIT_FILE);
  EXPECT_EQ(run.err, "morvane-cli: " + Record() +
                         " line 4: it does not carry the hash of the line before it: the record was cut or edited there.\n");
  EXPECT_EQ(run.out, Record() + ": 5 lines, chain broken in 1 place, ends as written\n");
}

// The chain alone cannot see its own ends: the checkpoint beside the record
// shows lines cut or edited at the end, and lines cut at the start.
TEST_F(CliRecordTest, HistoryCheckSeesARecordCutOrEditedAtEitherEnd) {
  struct Case {
    const char* name;
    std::function<void(std::string&)> change;
    const char* out;          // after the record's name
    std::vector<const char*> findings;  // each in the error output
  };
  const auto lineEnd = [](const std::string& text, int n) {  // the offset after line n
    std::size_t at = 0;
    for (int i = 0; i < n; ++i) at = text.find('\n', at) + 1;
    return at;
  };
  // Editing or removing the last line leaves the chain whole, since no later line carries its
  // hash, so only the checkpoint sees it. Removing the first line is caught twice: by the hash it
  // still carries, and by the count the checkpoint keeps.
  const Case cases[] = {
      {"unchanged", [](std::string&) {}, ": 5 lines, chain whole, ends as written\n", {}},
      {"last two lines removed", [&](std::string& t) { t.resize(lineEnd(t, 3)); },
       ": 3 lines, chain whole, not as it was written at its ends\n",
       {"is not in it: the record was cut or edited at its end"}},
      {"last line edited", [](std::string& t) { t.replace(t.rfind("\"different\""), 11, "\"ok\""); },
       ": 5 lines, chain whole, not as it was written at its ends\n",
       {"is not in it: the record was cut or edited at its end"}},
      {"first line removed", [&](std::string& t) { t.erase(0, lineEnd(t, 1)); },
       ": 4 lines, chain whole, not as it was written at its ends\n",
       {"its first line carries the hash of a line before it, and no file the record was rotated into lies beside "
        "it: the record was cut at its start",
        "1 line written before the last one is missing: the record was cut at its start"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both files are removed so that each case starts from a fresh record and a checkpoint that
    // matches it.
    std::filesystem::remove(Record());
    std::filesystem::remove(Record() + ".checkpoint");
    WriteSampleRecord(Record());
    std::string text = TextOf(Record());
    c.change(text);
    // Overwrites the record but leaves the checkpoint as the last append wrote it, which is what
    // the check compares against.
    std::ofstream(Record(), std::ios::binary | std::ios::trunc) << text;
    const CliRun run = RunCliWith({"history", "--check", "--record", Record()});
    EXPECT_EQ(run.code, c.findings.empty() ? EXIT_OK : EXIT_FILE);
    EXPECT_EQ(run.out, Record() + c.out);
    for (const char* finding : c.findings) {
      EXPECT_NE(run.err.find(std::string("morvane-cli: ") + Record() + ": "), std::string::npos) << run.err;
      EXPECT_NE(run.err.find(finding), std::string::npos) << run.err;
    }
    if (c.findings.empty()) {
      EXPECT_EQ(run.err, "");
    }
  }
  // Without its checkpoint the end cannot be checked, and the check says so.
  std::filesystem::remove(Record());
  WriteSampleRecord(Record());
  // The checkpoint is removed after the writes, because every append writes it again.
  std::filesystem::remove(Record() + ".checkpoint");
  const CliRun run = RunCliWith({"history", "--check", "--record", Record()});
  EXPECT_EQ(run.code, EXIT_FILE);
  EXPECT_EQ(run.err, "morvane-cli: " + Record() + ": there is no checkpoint " + Record() +
                         ".checkpoint beside it, which every append replaces: its end cannot be checked.\n");
}

// Sixteen emulators on one command line make 32 lines labelled "many 1" to "many 16". The four
// shell loops add 100 connect lines. The optional victim leaves one torn line that the check
// skips.
void CliRecordTest::ManyWriters(bool killed) {
  const std::string record = Record();
  std::vector<std::string> args{"read", dir.string() + "/rom-{port}.bin", "-q", "--record", record, "--label",
                                "many {n}"};
  for (int i = 0; i < 16; ++i) {
    args.push_back("-p");
    args.push_back(Emulator().LinkPath());
  }
  std::unique_ptr<CliProcess> victim;
  if (killed) {
    CliProcess::Options options;
    options.standardErrorToo = true;
    // This variable makes the victim stop partway through its line and say so. The test waits for
    // that message before any other writer starts, so the half line is already in the file.
    options.environment = {"MORVANE_RECORD_TEST_SPLIT_WRITE=1"};
    victim = std::make_unique<CliProcess>(
        std::vector<std::string>{"connect", "-p", "/dev/morvane-no-such-port", "--record", record}, options);
    ASSERT_TRUE(victim->WaitForOutput("record line half written", std::chrono::seconds(20))) << victim->Output();
  }
  constexpr int LOOPS = 25;
  std::vector<pid_t> writers;
  const std::string program = MORVANE_CLI_PROGRAM;
  // Each shell runs connect 25 times against a port that does not exist, and each run still
  // appends one ended line labelled w<writer>-<turn>. Their errors go to /dev/null.
  for (int w = 0; w < 4; ++w) {
    // Each a shell looping appends; the line's label names the writer and the turn.
    const std::string loop = "for i in $(seq 1 " + std::to_string(LOOPS) + "); do '" + program +
                             "' connect -q -p /dev/morvane-no-such-port --record '" + record + "' --label w" +
                             std::to_string(w) + "-$i 2>/dev/null; done";
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::execl("/bin/sh", "sh", "-c", loop.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    writers.push_back(pid);
  }
  CliProcess big(args);
  if (victim) {
    // The kill comes after the big run has started, so the other writers append while the half
    // line is still there.
    EXPECT_EQ(victim->Finish(SIGKILL), -SIGKILL);
  }
  EXPECT_EQ(big.Finish(), 0);
  for (const pid_t pid : writers) {
    int status = -1;
    ::waitpid(pid, &status, 0);
    // Only a normal exit is checked, since each connect in the loop fails on its missing port.
    EXPECT_TRUE(WIFEXITED(status));
  }

  const Parsed parsed = ParseRecord(record);
  EXPECT_EQ(parsed.torn, killed ? 1u : 0u);
  std::set<std::string> seen;
  for (const auto& line : parsed.whole) {
    // Keys are label and event, and a set collapses duplicates, so a size equal to the line count
    // means no line was written twice.
    seen.insert(Field(*line, "label") + "/" + Field(*line, "event"));
  }
  EXPECT_EQ(parsed.whole.size(), 32u + 4 * LOOPS);
  EXPECT_EQ(seen.size(), parsed.whole.size());  // none twice
  for (int w = 0; w < 4; ++w) {
    for (int i = 1; i <= LOOPS; ++i) {
      EXPECT_EQ(seen.count("w" + std::to_string(w) + "-" + std::to_string(i) + "/ended"), 1u);
    }
  }
  for (int n = 1; n <= 16; ++n) {
    EXPECT_EQ(seen.count("many " + std::to_string(n) + "/started"), 1u);
    EXPECT_EQ(seen.count("many " + std::to_string(n) + "/ended"), 1u);
  }
  const CliRun check = RunCliWith({"history", "--check", "--record", record});
  // The torn line is reported as skipped, and the chain across the whole lines must still be
  // whole.
  EXPECT_EQ(check.code, EXIT_OK) << check.out << check.err;
  EXPECT_EQ(check.out, record + ": " + std::to_string(32 + 4 * LOOPS) + " lines" +
                           (killed ? ", 1 torn (skipped)" : "") + ", chain whole, ends as written\n");
}

TEST_F(CliRecordTest, SixteenPortsAndFourProcessesAppendEveryLineOnceAndChained) { ManyWriters(false); }

TEST_F(CliRecordTest, AWriterKilledMidLineLeavesOneTornLineAndTheOthersGoOn) { ManyWriters(true); }

}  // namespace

}  // namespace morvane
