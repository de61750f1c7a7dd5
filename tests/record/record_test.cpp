// SPDX-License-Identifier: GPL-3.0-or-later
// The service record's library: SHA-256, its JSON, where it goes, and the
// append's chain, torn lines and rotation on real files.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#ifdef _WIN32
#include "base/utf16.h"
#include "base/utf8_path.h"
#include "record/operation_record.h"
#endif
#include "base/json_line.h"
#include "record/record_checkpoint.h"
#include "base/json.h"
#include "record/record_reader.h"
#include "record/service_record.h"
#include "base/sha256.h"
#include "testsupport/temp_dir.h"

namespace morvane {

namespace {

// Each character becomes one byte, so an empty string gives an empty vector; the first digest case
// hashes exactly that.
std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// A null value removes the variable; on Windows `_putenv_s` with an empty value also removes it,
// so both branches end with the variable unset.
void SetEnv(const char* name, const char* value) {
#ifdef _WIN32
  ::_putenv_s(name, value != nullptr ? value : "");
#else
  // The overwrite flag of 1 lets a case replace the value left by the case before it.
  if (value != nullptr) {
    ::setenv(name, value, 1);
  } else {
    ::unsetenv(name);
  }
#endif
}

// 55 bytes is the longest message whose padding still fits in one 64-byte block. The 56-byte
// alphabet string and 64 'a's each spill into a second block. The million 'a's runs through many
// blocks.
TEST(RecordSha256, KnownDigestsAcrossThePaddingBoundaries) {
  struct Case {
    std::vector<std::uint8_t> data;
    const char* digest;
  };
  const Case cases[] = {
      {Bytes(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {Bytes("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {Bytes("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {Bytes(std::string(55, 'a')), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {Bytes(std::string(64, 'a')), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {Bytes(std::string(1000000, 'a')), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  // The size is printed on failure because it is what tells the cases apart.
  for (const Case& c : cases) EXPECT_EQ(Sha256Hex(c.data), c.digest) << c.data.size();
}
// Binary mode keeps '\n' bytes as written; a file that cannot be opened reads as an empty string.
std::string Contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Appends bytes with none of the record's own logic, so a test can leave a half-written line the
// way a killed writer would.
void AppendRaw(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out << bytes;
}

struct Checked {
  std::uint64_t lines = 0;
  std::uint64_t torn = 0;
  std::uint64_t broken = 0;
};

// Opens the file and feeds each line to a fresh chain, counting the lines whose verdict is Broken.
// A file that cannot be opened fails the expectation and returns all zeros.
Checked Check(const std::filesystem::path& path) {
  std::FILE* file = std::fopen(path.string().c_str(), "rb");
  EXPECT_NE(file, nullptr);
  Checked checked;
  if (file == nullptr) return checked;
  RecordLineReader reader(file);
  RecordChain chain;
  FlatJsonObject object;
  std::string_view line;
  while (reader.Next(line)) {
    if (chain.Feed(line, object) == RecordChain::Verdict::Broken) ++checked.broken;
  }
  std::fclose(file);
  // Torn lines are counted by the chain among all its lines, so they are taken out here to leave
  // only the whole ones.
  checked.lines = chain.Lines() - chain.TornLines();
  checked.torn = chain.TornLines();
  return checked;
}

// What the check of both ends finds in the record at `path`.
std::vector<std::string> EndFindings(const std::filesystem::path& path) {
  std::FILE* file = std::fopen(path.string().c_str(), "rb");
  EXPECT_NE(file, nullptr);
  // A non-empty finding, so that callers expecting no findings fail too.
  if (file == nullptr) return {"no file"};
  RecordLineReader reader(file);
  RecordChain chain;
  // The end check is given the checkpoint's path, the checkpoint as read, and the rotated files
  // beside the record. Each line's verdict from the chain is passed on, so it judges the ends from
  // the same lines the chain saw.
  RecordEndCheck end(RecordCheckpointPath(path.string()), ReadRecordCheckpoint(path.string()),
                     RotatedRecordsBeside(path.string()));
  FlatJsonObject object;
  std::string_view line;
  while (reader.Next(line)) end.Feed(chain, chain.Feed(line, object), object);
  std::fclose(file);
  return end.Findings();
}

// Each finding is ended by '\n', so no findings join to "" and a finding can be searched for as a
// substring.
std::string Joined(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& t : texts) out += t + "\n";
  return out;
}

class RecordFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // If the temporary folder could not be made, the test stops here rather than writing
    // elsewhere.
    ASSERT_FALSE(temp.path.empty());
    // The third field is false here; the deep-folder test below sets it to true.
    place = RecordPlace{true, (dir / "record.jsonl").string(), false, {}};
  }

  RecordEntry Entry(const std::string& message) const {
    RecordEntry entry;
    entry.program = "test";
    entry.operation = "read";
    entry.event = "ended";
    entry.port = "COM1";
    entry.message = message;
    entry.exitCode = 0;
    return entry;
  }

  // `temp` is declared before `dir`, so `dir` is initialised from a folder that already exists.
  TempDir temp{"morvane-record-test"};
  std::filesystem::path dir = temp.path;
  RecordPlace place;
};

TEST(RecordJson, WrittenStringsReadBackAsTheyWere) {
  // These strings cover JSON's escaped characters, a non-ASCII character, control bytes, a lone
  // 0xff byte that is not valid UTF-8, and the empty string.
  const std::string texts[] = {"plain", "quote \" backslash \\ slash /", "no answer！", "tab\tnew\nline\x01",
                               "stray \xff byte", ""};
  FlatJsonObject object;
  for (const std::string& text : texts) {
    ASSERT_TRUE(object.Parse("{\"k\":" + JsonString(text) + ",\"n\":-12.5,\"b\":true}")) << text;
    ASSERT_NE(object.Find("k"), nullptr);
    EXPECT_EQ(object.Find("k")->value, text);
    // A number keeps its text as written, "-12.5", rather than a converted value.
    EXPECT_EQ(object.Find("n")->value, "-12.5");
    EXPECT_EQ(object.Find("missing"), nullptr);
  }
}

TEST(RecordJson, ALineHoldsItsMembersInOrderAndReadsBack) {
  JsonLine line;
  // 1 << 40 is 1099511627776, larger than 32 bits, and it must appear in full.
  line.Text("text", "quote \" no answer！ \xff").Number("n", -12).Number("size", std::uint64_t{1} << 40);
  // A precision of 3 writes 1.25 as "1.250", keeping the trailing zero.
  line.Decimal("s", 1.25, 3).Bool("ok", false);
  EXPECT_EQ(line.Open(), "{\"text\":" + JsonString("quote \" no answer！ \xff") +
                             ",\"n\":-12,\"size\":1099511627776,\"s\":1.250,\"ok\":false");
  // `Open` is the object without its closing brace; `Line` adds "}\n", and a line with no members
  // is "{}\n".
  EXPECT_EQ(line.Line(), line.Open() + "}\n");
  EXPECT_EQ(JsonLine().Line(), "{}\n");
  FlatJsonObject object;
  ASSERT_TRUE(object.Parse(line.Object()));
  EXPECT_EQ(object.Find("text")->value, "quote \" no answer！ \xff");
  EXPECT_EQ(object.Find("s")->value, "1.250");
  // `false` is a bare literal, so it is marked as not a string.
  EXPECT_FALSE(object.Find("ok")->isString);
}

TEST(RecordJson, PiecesOfAnObjectAreNoObject) {
  const std::string whole = "{\"time\":\"2026-12-13T10:00:00.000Z\",\"blocks\":512,\"prev\":\"\"}";
  FlatJsonObject object;
  ASSERT_TRUE(object.Parse(whole));
  // Every prefix fails, from the empty string (cut 0) up to the object missing only its final
  // brace.
  for (std::size_t cut = 0; cut < whole.size(); ++cut) EXPECT_FALSE(object.Parse(whole.substr(0, cut))) << cut;
  EXPECT_FALSE(object.Parse(whole + "x"));
  // Only flat objects are accepted: a nested object is refused.
  EXPECT_FALSE(object.Parse("{\"a\":{\"nested\":1}}"));
}

#ifndef _WIN32
TEST(RecordPlaceChoice, OptionThenEnvironmentThenTheStateFolder) {
  struct Case {
    const char* name;
    std::optional<std::string> option;
    bool off;
    const char* record;  // MORVANE_RECORD; nullptr: unset
    const char* state;   // XDG_STATE_HOME; nullptr: unset
    const char* home;
    bool enabled;
    std::string path;
  };
  // `--no-record` wins over everything else. An empty MORVANE_RECORD turns the record off. A
  // relative XDG_STATE_HOME is ignored in favour of HOME. With neither variable set, there is no
  // place.
  const Case cases[] = {
      {"--no-record wins", std::string("/r/a.jsonl"), true, "/r/b.jsonl", "/s", "/h", false, ""},
      {"--record FILE", std::string("/r/a.jsonl"), false, "/r/b.jsonl", "/s", "/h", true, "/r/a.jsonl"},
      {"MORVANE_RECORD", std::nullopt, false, "/r/b.jsonl", "/s", "/h", true, "/r/b.jsonl"},
      {"empty MORVANE_RECORD is off", std::nullopt, false, "", "/s", "/h", false, ""},
      {"XDG_STATE_HOME", std::nullopt, false, nullptr, "/s", "/h", true, "/s/morvane/service-record.jsonl"},
      {"relative XDG_STATE_HOME is ignored", std::nullopt, false, nullptr, "s", "/h", true,
       "/h/.local/state/morvane/service-record.jsonl"},
      {"HOME", std::nullopt, false, nullptr, nullptr, "/h", true, "/h/.local/state/morvane/service-record.jsonl"},
      {"nowhere", std::nullopt, false, nullptr, nullptr, nullptr, false, ""},
  };
  const auto set = SetEnv;
  // HOME is saved because the cases overwrite it, and it is put back after the loop.
  const std::string savedHome = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
  for (const Case& c : cases) {
    set("MORVANE_RECORD", c.record);
    set("XDG_STATE_HOME", c.state);
    set("HOME", c.home);
    const RecordPlace place = ChooseRecordPlace(c.option, c.off);
    EXPECT_EQ(place.enabled, c.enabled) << c.name;
    // A disabled place's path is not compared.
    if (c.enabled) {
      EXPECT_EQ(place.path, c.path) << c.name;
    }
  }
  // These are put back so that later tests in the same process see none of the cases' values.
  SetEnv("MORVANE_RECORD", nullptr);
  SetEnv("XDG_STATE_HOME", nullptr);
  SetEnv("HOME", savedHome.c_str());
}
#else
// On Windows the record is kept in %LOCALAPPDATA%\Morvane: under Wine, the prefix's own folder.
TEST(RecordPlaceChoice, TheDefaultIsInLocalAppData) {
  // With MORVANE_RECORD unset, the default place is chosen.
  SetEnv("MORVANE_RECORD", nullptr);
  const char* local = std::getenv("LOCALAPPDATA");
  ASSERT_NE(local, nullptr);
  const RecordPlace place = ChooseRecordPlace(std::nullopt, false);
  ASSERT_TRUE(place.enabled);
  EXPECT_EQ(place.path, std::string(local) + "\\Morvane\\service-record.jsonl");
  // This writes into the real record under LOCALAPPDATA, so it checks only that the file grew, not
  // what it holds.
  const std::uintmax_t before =
      std::filesystem::exists(place.path) ? std::filesystem::file_size(place.path) : 0;
  RecordEntry entry;
  entry.program = "test";
  entry.operation = "connect";
  ASSERT_TRUE(AppendRecord(place, entry).written);
  EXPECT_GT(std::filesystem::file_size(place.path), before);
}

// The panel's read into a folder named outside the ANSI code page: the record
// goes where MORVANE_RECORD says, in such a folder too, and names the file as
// it is, so that a search for it finds it.
TEST(OperationRecordNames, FoldersOutsideTheCodePageAreRecordedAsTheyAre) {
  const TempDir dir{"morvane-record-names"};
  // Each name holds letters from a different alphabet, and no single ANSI code page covers all of
  // them.
  for (const std::string name : {"Bäcker Kunden", "Ωμέγα", "Инструменты"}) {
    SCOPED_TRACE(name);
    const std::string folder = dir.path + "\\" + name;
    ASSERT_TRUE(std::filesystem::create_directory(Utf8Path(folder)));
    const std::string record = folder + "\\rec.jsonl";
    // The variable is set through the wide API, so the folder's name reaches it intact.
    ASSERT_EQ(::_wputenv_s(L"MORVANE_RECORD", Wide(record).c_str()), 0);
    {
      // The record lives inside this block, so the record's object is gone before its file is
      // read.
      OperationRecord read("read");
      read.Begin("COM1", "COM1", "", folder + "\\backup.bin");
      read.Started();
      read.Ended("ok", "read");
    }
    std::ifstream in(Utf8Path(record), std::ios::binary);
    const std::string lines{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // JSON writes each backslash separator as two backslashes. The folder's name must appear as
    // its own characters, followed by the closing quote.
    EXPECT_NE(lines.find("\\\\" + name + "\\\\backup.bin\""), std::string::npos) << lines;
  }
  SetEnv("MORVANE_RECORD", nullptr);
}
#endif

TEST(RecordLabel, NumberAndPortExpandAsInFileNames) {
  // Every `{n}` becomes the number and `{port}` the port name; an unknown placeholder such as
  // `{nope}` is left as it is, and "{n}{n}" with 12 gives "1212".
  EXPECT_EQ(ExpandLabel("job 7 unit {n} on {port}", 3, "dev_ttyUSB0"), "job 7 unit 3 on dev_ttyUSB0");
  EXPECT_EQ(ExpandLabel("{nope} {n}{n}", 12, "COM1"), "{nope} 1212");
}

TEST_F(RecordFileTest, EachLineCarriesTheHashOfTheLineBefore) {
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(AppendRecord(place, Entry("line " + std::to_string(i))).written);
  const std::string text = Contents(place.path);
  std::vector<std::string> lines;
  // Splits the file on '\n'. Every line must end in one, or the assertion fails.
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    ASSERT_NE(end, std::string::npos);
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_EQ(lines.size(), 5u);
  FlatJsonObject object;
  ASSERT_TRUE(object.Parse(lines[0]));
  // The first line has no line before it, so its `prev` is empty. Every later `prev` is the hash
  // of the line before, taken without its '\n'.
  EXPECT_EQ(object.Find("prev")->value, "");
  for (std::size_t i = 1; i < lines.size(); ++i) {
    ASSERT_TRUE(object.Parse(lines[i]));
    EXPECT_EQ(object.Find("prev")->value, RecordLineHash(lines[i - 1])) << i;
    EXPECT_EQ(object.Find("message")->value, "line " + std::to_string(i));
  }
  const Checked checked = Check(place.path);
  EXPECT_EQ(checked.lines, 5u);
  EXPECT_EQ(checked.broken, 0u);
}

TEST_F(RecordFileTest, AnEditedOrRemovedLineBreaksTheChainThere) {
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(AppendRecord(place, Entry("line " + std::to_string(i))).written);
  std::string text = Contents(place.path);
  const std::string edited = text;
  std::string changed = edited;
  changed.replace(changed.find("line 1"), 6, "line X");
  std::ofstream(place.path, std::ios::binary | std::ios::trunc) << changed;
  EXPECT_EQ(Check(place.path).broken, 1u);
  std::string cut = edited;
  // `second` is where the second line starts. Erasing it through its '\n' leaves the third line
  // pointing at a line that is gone, which is again a single break.
  const std::size_t second = cut.find('\n') + 1;
  cut.erase(second, cut.find('\n', second) + 1 - second);
  std::ofstream(place.path, std::ios::binary | std::ios::trunc) << cut;
  EXPECT_EQ(Check(place.path).broken, 1u);
}

TEST_F(RecordFileTest, AfterATornLineTheNextStartsOnItsOwnAndLinksPastIt) {
  ASSERT_TRUE(AppendRecord(place, Entry("before")).written);
  AppendRaw(place.path, "{\"time\":\"2026-12-13T10:00:00.000Z\",\"mess");  // a writer killed mid-line
  ASSERT_TRUE(AppendRecord(place, Entry("after")).written);
  const std::string text = Contents(place.path);
  // The torn piece is followed by '\n' and the next line, so the next append begins a new line
  // instead of continuing the piece.
  EXPECT_NE(text.find("\"mess\n{\"time\""), std::string::npos) << text;
  const Checked checked = Check(place.path);
  // The "after" line links to "before", past the torn piece, so there are two whole lines, one
  // torn line and no break.
  EXPECT_EQ(checked.lines, 2u);
  EXPECT_EQ(checked.torn, 1u);
  EXPECT_EQ(checked.broken, 0u);
}

TEST_F(RecordFileTest, PastItsSizeTheRecordIsRenamedAsideAndTheChainGoesOn) {
  // The third argument is a size limit of 100 bytes.
  ASSERT_TRUE(AppendRecord(place, Entry("first"), 100).written);
  const std::string firstFile = Contents(place.path);
  ASSERT_TRUE(AppendRecord(place, Entry("second"), 100).written);
  std::vector<std::filesystem::path> aside;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    // The checkpoint files end in ".checkpoint", so only the renamed record is counted.
    if (e.path() != place.path && e.path().extension() == ".jsonl") aside.push_back(e.path());
  }
  ASSERT_EQ(aside.size(), 1u);
  // The checkpoint went aside with its file; the new file has its own.
  EXPECT_TRUE(std::filesystem::exists(aside[0].string() + ".checkpoint"));
  EXPECT_TRUE(EndFindings(aside[0]).empty());
  EXPECT_TRUE(EndFindings(place.path).empty());
  EXPECT_EQ(Contents(aside[0]), firstFile);  // renamed, not copied or changed
  EXPECT_EQ(aside[0].extension(), ".jsonl");
  FlatJsonObject object;
  std::string second = Contents(place.path);
  // Drops the new file's trailing '\n', leaving its only line. That line's `prev` is the hash of
  // the old file's only line, so the chain carries on across the rename.
  second.pop_back();
  ASSERT_TRUE(object.Parse(second));
  EXPECT_EQ(object.Find("prev")->value, RecordLineHash(firstFile.substr(0, firstFile.size() - 1)));
}

// The chain proves the middle; the checkpoint each append replaces proves the ends.
TEST_F(RecordFileTest, TheCheckpointShowsARecordCutOrEditedAtEitherEnd) {
  // Returns the offset just past the nth '\n'; with four lines, `lineEnd(t, 3)` keeps the first
  // three.
  const auto lineEnd = [](const std::string& text, int n) {
    std::size_t at = 0;
    for (int i = 0; i < n; ++i) at = text.find('\n', at) + 1;
    return at;
  };
  struct Case {
    const char* name;
    std::function<void(std::string&)> change;
    const char* finding;  // nullptr: none
  };
  const Case cases[] = {
      {"as written", [](std::string&) {}, nullptr},
      {"last line removed", [&](std::string& t) { t.resize(lineEnd(t, 3)); }, "cut or edited at its end"},
      {"last line edited", [](std::string& t) { t.replace(t.rfind("line 3"), 6, "line X"); },
       "cut or edited at its end"},
      {"first line removed", [&](std::string& t) { t.erase(0, lineEnd(t, 1)); }, "cut at its start"},
      {"a writer stopped after its line, before its checkpoint",
       [](std::string& t) {
         // The last case adds a line whose `prev` correctly hashes the last line, as an append
         // would, but writes no checkpoint for it.
         const std::size_t end = t.size() - 1;  // the last line's '\n'
         const std::size_t begin = t.rfind('\n', end - 1) + 1;
         t += "{\"time\":\"x\",\"prev\":\"" + RecordLineHash(t.substr(begin, end - begin)) + "\"}\n";
       },
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh record and checkpoint.
    std::filesystem::remove(place.path);
    std::filesystem::remove(place.path + ".checkpoint");
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(AppendRecord(place, Entry("line " + std::to_string(i))).written);
    // The untouched record must show nothing, so any finding comes from the change.
    ASSERT_EQ(Joined(EndFindings(place.path)), "");
    std::string text = Contents(place.path);
    c.change(text);
    std::ofstream(place.path, std::ios::binary | std::ios::trunc) << text;
    const std::string found = Joined(EndFindings(place.path));
    if (c.finding == nullptr) {
      EXPECT_EQ(found, "");
    } else {
      EXPECT_NE(found.find(c.finding), std::string::npos) << found;
    }
    // An append after the change does not hide it: the append says what it
    // found, or the new line links to the line as written and the chain breaks.
    ASSERT_TRUE(AppendRecord(place, Entry("after")).written);
    const std::string after = Joined(EndFindings(place.path));
    const std::uint64_t breaks = Check(place.path).broken;
    if (c.finding == nullptr) {
      EXPECT_EQ(after, "");
      EXPECT_EQ(breaks, 0u);
    } else {
      // Either the append reports the change it found, or the chain shows a break where the new
      // line links past it.
      EXPECT_TRUE(after.find("an append found it cut or edited at its end") != std::string::npos || breaks > 0)
          << after;
    }
  }
  // No checkpoint: the end cannot be checked.
  std::filesystem::remove(place.path + ".checkpoint");
  // With the checkpoint gone, the end check reports that it cannot be checked.
  EXPECT_NE(Joined(EndFindings(place.path)).find("its end cannot be checked"), std::string::npos);
}

// A checkpoint slot cut short by a crash is no slot: the other one, a line
// behind, still proves the end, and the next append goes on from it.
TEST_F(RecordFileTest, ACheckpointSlotCutShortFallsBackToTheOther) {
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(AppendRecord(place, Entry("line " + std::to_string(i))).written);
  const std::optional<RecordCheckpoint> newest = ReadRecordCheckpoint(place.path);
  ASSERT_TRUE(newest.has_value());
  EXPECT_EQ(newest->lines, 3u);
  {
    std::fstream slot(place.path + ".checkpoint", std::ios::binary | std::ios::in | std::ios::out);
    // The offset lands 20 bytes into the newest slot, and one changed byte there makes that slot
    // unreadable.
    slot.seekp(static_cast<std::streamoff>(newest->slot) * RECORD_CHECKPOINT_SLOT + 20);
    slot << "x";  // half of it new, half old
  }
  const std::optional<RecordCheckpoint> older = ReadRecordCheckpoint(place.path);
  ASSERT_TRUE(older.has_value());
  // The other slot, written one append earlier, is used instead and counts 2 lines.
  EXPECT_EQ(older->lines, 2u);
  EXPECT_EQ(Joined(EndFindings(place.path)), "");
  ASSERT_TRUE(AppendRecord(place, Entry("after")).written);
  // The next append counts 4 lines, carrying on from the record itself despite the spoiled slot.
  EXPECT_EQ(ReadRecordCheckpoint(place.path)->lines, 4u);
  EXPECT_EQ(Joined(EndFindings(place.path)), "");
}

TEST_F(RecordFileTest, ADisabledPlaceWritesNothing) {
  // A default-constructed place is disabled: nothing is written and no file is made.
  const RecordPlace off{};
  EXPECT_FALSE(AppendRecord(off, Entry("x")).written);
  EXPECT_FALSE(std::filesystem::exists(place.path));
}

TEST_F(RecordFileTest, TheDefaultPlaceMakesItsFolders) {
  // The `state/morvane` folders do not exist yet; this place has its third field set to true.
  RecordPlace deep{true, (dir / "state" / "morvane" / RECORD_FILE_NAME).string(), true, {}};
  EXPECT_TRUE(AppendRecord(deep, Entry("x")).written);
  EXPECT_TRUE(std::filesystem::is_regular_file(deep.path));
}

// A line longer than any record line is passed over without being held, and
// read as a torn one; a whole object that long is torn too.
TEST(RecordReader, LinesPastTheCapAreTornAndNeverHeld) {
  // The process id in the name keeps runs that share the temporary folder apart.
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("morvane-record-reader-" + std::to_string(::getpid()))).string();
  const std::string big(3 << 20, 'x');
  const std::string atCap(RECORD_LINE_MAX, 'y');
  const std::string longObject = "{\"message\":\"" + std::string(RECORD_LINE_MAX, 'z') + "\",\"prev\":\"\"}";
  // The lines are "a"; 3 MiB of 'x'; a line exactly RECORD_LINE_MAX long; an empty line; an object
  // over the cap; and another 3 MiB with no final newline.
  std::ofstream(path, std::ios::binary) << "a\n" << big << "\n" << atCap << "\n\n" << longObject << "\n" << big;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  RecordLineReader reader(file);
  std::vector<std::string> lines;
  std::vector<bool> overlong;
  std::string_view line;
  RecordChain chain;
  FlatJsonObject object;
  while (reader.Next(line)) {
    lines.emplace_back(line);
    overlong.push_back(reader.Overlong());
    chain.Feed(line, object);
  }
  const std::uint64_t consumed = reader.Consumed();
  std::fclose(file);
  const auto size = std::filesystem::file_size(path);
  std::filesystem::remove(path);
  // Overlong lines come back empty and flagged. The line exactly at the cap comes back whole and
  // unflagged.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "a");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], atCap);
  EXPECT_EQ(lines[3], "");
  EXPECT_EQ(lines[4], "");
  EXPECT_EQ(lines[5], "");  // the last, without a newline
  EXPECT_EQ(overlong, (std::vector<bool>{false, true, false, false, true, true}));
  // "a", the empty lines and the overlong ones are all read as torn.
  EXPECT_EQ(chain.TornLines(), 6u);  // none of them is a record line
  // Bytes that were skipped still count as consumed, the unterminated last line included, so the
  // count equals the file's size.
  EXPECT_EQ(consumed, size);
}

}  // namespace

}  // namespace morvane
