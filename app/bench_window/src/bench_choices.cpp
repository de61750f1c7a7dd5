// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench_window/bench_choices.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "base/utf8.h"
#include "base/utf8_path.h"

namespace morvane {

namespace {

// A file of choices is a few hundred bytes; anything far larger was not written here.
constexpr std::uintmax_t LARGEST_FILE = 64 * 1024;
// ParseBenchChoices keeps at most this many port= lines, in file order; a file with 70 such lines
// yields its first 64 ports.
constexpr std::size_t MOST_PORTS = 64;
// Joined to the chosen folder as the file name each unit gets; CheckFolder's note and
// BrowseFolder's suggested name use the same pattern.
constexpr const char* UNIT_FILE_NAME = "{port}-{n}-{time}.bin";

// One table serves both FormatBenchChoices and ParseBenchChoices, so a word changed here changes
// what is written and what is read alike.
struct JobName {
  BenchJobKind job;
  const char* word;
};
constexpr JobName JOB_NAMES[] = {
    {BenchJobKind::BackupOnly, "backup"},
    {BenchJobKind::UpgradeWithBackup, "upgrade-with-backup"},
    {BenchJobKind::Upgrade, "upgrade"},
    {BenchJobKind::VerifyFile, "verify"},
};

// UTF-8 with no control character: what an edit or a port name holds.
bool PlainText(const std::string& text) {
  // Steps by the length of each UTF-8 sequence. A length of 0 means invalid UTF-8. Code points
  // below 0x20 include tab, CR and LF, so a line holding any of them is refused whole.
  for (std::size_t at = 0; at < text.size();) {
    std::uint32_t code = 0;
    const std::size_t length = Utf8Length(text, at, code);
    if (length == 0 || code < 0x20 || code == 0x7F) return false;
    at += length;
  }
  return true;
}

// A file named with a leading '-' is taken as a name, never as an option.
std::string FileWord(const std::string& path) { return !path.empty() && path[0] == '-' ? "./" + path : path; }

}  // namespace

// Of the four jobs, only the two upgrades write a unit. Every job but BackupOnly takes an image.
// Only BackupOnly and UpgradeWithBackup keep files in the folder.
bool JobWrites(BenchJobKind job) { return job == BenchJobKind::UpgradeWithBackup || job == BenchJobKind::Upgrade; }
bool JobTakesImage(BenchJobKind job) { return job != BenchJobKind::BackupOnly; }
bool JobTakesFolder(BenchJobKind job) {
  return job == BenchJobKind::BackupOnly || job == BenchJobKind::UpgradeWithBackup;
}

// With com 3 and "/dev/ttyS2" this gives "COM3". With com 0 or com 7 it gives the device as it
// stands.
std::string BenchPortWord(std::int64_t com, const std::string& device) {
  return com >= 1 && com <= 4 ? "COM" + std::to_string(com) : device;
}

std::vector<std::string> BenchJobWords(const BenchChoices& choices) {
  // Works on a copy, so the caller's choices keep the paths as typed, without "./" or the file
  // pattern.
  BenchChoices c = choices;
  c.image = FileWord(c.image);
  // Each unit's file in the folder, named as the bench names files in a folder it is given.
  c.folder = FileWord(PathUtf8(Utf8Path(c.folder) / UNIT_FILE_NAME));
  // With folder "units" on Linux, BackupOnly gives {"read", "units/{port}-{n}-{time}.bin"}. An
  // empty folder leaves only the pattern. The join happens before FileWord, so a folder "-x"
  // becomes "./-x/...".
  switch (c.job) {
    case BenchJobKind::BackupOnly: return {"read", c.folder};
    case BenchJobKind::UpgradeWithBackup: {
      std::vector<std::string> words{"upgrade", c.image, "--backup", c.folder};
      if (c.verifyAfter) words.emplace_back("--verify");
      return words;
    }
    case BenchJobKind::Upgrade: {
      std::vector<std::string> words{"upgrade", c.image};
      if (c.verifyAfter) words.emplace_back("--verify");
      return words;
    }
    // VerifyFile uses neither verifyAfter nor the folder.
    case BenchJobKind::VerifyFile: return {"verify", c.image};
  }
  return {};
}

// With ports {"COM3", "/dev/ttyUSB0"} the words are bench -p COM3 -p /dev/ttyUSB0 -- and then the
// job's words. The "--" keeps the job's words from being read as the bench's options.
std::vector<std::string> BenchCommandWords(const BenchChoices& choices) {
  std::vector<std::string> words{"bench"};
  for (const std::string& port : choices.ports) {
    words.emplace_back("-p");
    words.push_back(port);
  }
  words.emplace_back("--");
  for (std::string& word : BenchJobWords(choices)) words.push_back(std::move(word));
  return words;
}

// The header line starts with '#', so ParseBenchChoices passes over it. Each port gets a port=
// line of its own, in order.
std::string FormatBenchChoices(const BenchChoices& c) {
  std::string text = "# The service bench window's choices, kept for its next start.\n";
  for (const JobName& name : JOB_NAMES) {
    if (name.job == c.job) text += std::string("job=") + name.word + "\n";
  }
  text += std::string("verify=") + (c.verifyAfter ? "yes" : "no") + "\n";
  text += "image=" + c.image + "\n";
  text += "folder=" + c.folder + "\n";
  for (const std::string& port : c.ports) text += "port=" + port + "\n";
  return text;
}

BenchChoices ParseBenchChoices(const std::string& text) {
  BenchChoices choices;
  // Text longer than 64 KiB gives the defaults without being scanned.
  if (text.size() > LARGEST_FILE) return choices;
  // Any invalid UTF-8 or NUL byte anywhere gives the defaults for the whole text, not only for its
  // line.
  for (std::size_t at = 0; at < text.size(); at += Utf8Length(text, at)) {
    if (Utf8Length(text, at) == 0 || text[at] == '\0') return BenchChoices{};
  }
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // A trailing CR is dropped, so a file saved with CRLF line ends reads like one with LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t equals = line.find('=');
    // The key ends at the first '=', so "image=a=b.bin" gives the image "a=b.bin".
    if (line.empty() || line[0] == '#' || equals == std::string::npos || !PlainText(line)) continue;
    const std::string key = line.substr(0, equals);
    const std::string value = line.substr(equals + 1);
    // An unknown job word leaves the job as it was. When job appears twice, the later known word
    // wins.
    if (key == "job") {
      for (const JobName& name : JOB_NAMES) {
        if (value == name.word) choices.job = name.job;
      }
    } else if (key == "verify" && (value == "yes" || value == "no")) {
      choices.verifyAfter = value == "yes";
    } else if (key == "image") {
      choices.image = value;
    } else if (key == "folder") {
      choices.folder = value;
    } else if (key == "port" && !value.empty() && value[0] != '-' && choices.ports.size() < MOST_PORTS) {
      choices.ports.push_back(value);
    }
  }
  return choices;
}

// The size is checked on the file's metadata and again while reading, since the file may grow in
// between. An error from either call gives the defaults.
BenchChoices LoadBenchChoices(const std::string& file) {
  std::error_code error;
  const std::filesystem::path path = Utf8Path(file);
  // Not a plain file (a folder, a FIFO that would wait for a writer, a device): the defaults.
  if (!std::filesystem::is_regular_file(path, error) || std::filesystem::file_size(path, error) > LARGEST_FILE ||
      error) {
    return BenchChoices{};
  }
  std::ifstream in(path, std::ios::binary);
  std::string text;
  char chunk[4096];
  // The last, short chunk sets fail, but gcount is still above 0, so that chunk is appended before
  // the loop ends.
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    text.append(chunk, static_cast<std::size_t>(in.gcount()));
    if (text.size() > LARGEST_FILE) return BenchChoices{};
  }
  // End of file is expected here. Only bad(), a failed read, discards what was read.
  if (in.bad()) return BenchChoices{};
  return ParseBenchChoices(text);
}

std::string SaveBenchChoices(const std::string& file, const BenchChoices& choices) {
  const std::filesystem::path path = Utf8Path(file);
  std::error_code error;
  // Succeeds when the folder already exists, so only a folder that cannot be made stops the save.
  std::filesystem::create_directories(path.parent_path(), error);
  if (error) return error.message();
  // For bench.conf the temporary file is bench.conf.new. Opening it with trunc empties anything
  // left there by an earlier save.
  std::filesystem::path temporary = path;
  temporary += ".new";
  {
    // errno is cleared first, so a stale value is not reported. When the stream sets none, a fixed
    // reason is used instead.
    errno = 0;
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << FormatBenchChoices(choices);
    out.flush();
    if (!out) {
      const std::string why = errno != 0 ? std::strerror(errno) : "it cannot be written";
      out.close();
      // This call reuses error; the reason was already taken into why.
      std::filesystem::remove(temporary, error);
      return why;
    }
  }
  // On success the rename replaces the old file in one step. On failure the temporary file is
  // removed and the reason returned.
  std::filesystem::rename(temporary, path, error);
  if (error) {
    const std::string why = error.message();
    std::filesystem::remove(temporary, error);
    return why;
  }
  return "";
}

}  // namespace morvane
