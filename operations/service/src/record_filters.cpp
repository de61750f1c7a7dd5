// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/record_filters.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <utility>

#include "base/device_behind.h"
#include "base/utc_time.h"
#include "catalogue/variants.h"
#include "record/record_operations.h"
#include "record/service_record.h"
#include "base/json.h"

namespace morvane {

namespace {

// A value no line can match: MakeHistoryFilters gives back its words.
struct Refused {
  // The text handed back as the refusal.
  std::string why;
};

// Thrown out of the parsing helpers; only MakeHistoryFilters catches it.
[[noreturn]] void Refuse(std::string why) { throw Refused{std::move(why)}; }

// "2 days", "3 hours", "1 week" back from now, as an ISO time; "" when the text is no age.
std::string AgeToTime(const std::string& text) {
  // Example: "2 days" gives amount 2 and unit "days", trimmed to "day", which is 172800 seconds
  // back from now, formatted in UTC without fractions. A negative amount or an unknown unit gives
  // "". Any words after the unit are ignored.
  long amount = 0;
  char unit[16] = {};
  // %15s keeps the unit within its 16-byte buffer; both a number and a word must parse.
  if (std::sscanf(text.c_str(), "%ld %15s", &amount, unit) != 2 || amount < 0) return "";
  std::string u = unit;
  // One trailing "s" is dropped, so "hour" and "hours" both match.
  if (!u.empty() && u.back() == 's') u.pop_back();
  long seconds = 0;
  if (u == "minute") seconds = 60;
  else if (u == "hour") seconds = 3600;
  else if (u == "day") seconds = 86400;
  else if (u == "week") seconds = 7 * 86400;
  else return "";
  const std::time_t at = std::time(nullptr) - amount * seconds;
  const std::tm utc = UtcTime(at);
  char out[32];
  std::strftime(out, sizeof out, "%Y-%m-%dT%H:%M:%S", &utc);
  return out;
}

// Reads `count` decimal digits starting at `at`. It fails on text too short, on any non-digit,
// including a sign, or on a value outside [low, high]. On failure, `value` may hold a partial
// number.
bool Digits(const std::string& text, std::size_t at, std::size_t count, int low, int high, int& value) {
  if (at + count > text.size()) return false;
  value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return value >= low && value <= high;
}

// `month` must be 1 to 12; IsoPrefix checks the month before it asks here.
int DaysIn(int year, int month) {
  constexpr int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : DAYS[month - 1];
}

// "2026-12-01", "2026-12-01T14", "2026-12-01 14:00", "2026-12-01T14:00:05.250Z" as
// the start of a record's time ("2026-12-01T14:00:05.250"); "" when it is no such date.
std::string IsoPrefix(std::string text) {
  // One trailing Z, in either case, is dropped, since record times are compared without it.
  if (!text.empty() && (text.back() == 'Z' || text.back() == 'z')) text.pop_back();
  int year = 0, month = 0, day = 0, value = 0;
  // The size check comes before text[4] and text[7] are read, and the month is validated before
  // DaysIn indexes with it. Example: 2024-02-29 passes, while 2023-02-29 is refused.
  if (!Digits(text, 0, 4, 0, 9999, year) || text.size() < 10 || text[4] != '-' || text[7] != '-' ||
      !Digits(text, 5, 2, 1, 12, month) || !Digits(text, 8, 2, 1, DaysIn(year, month), day)) {
    return "";
  }
  if (text.size() == 10) return text;
  if (text[10] != 'T' && text[10] != ' ') return "";
  // A space becomes 'T' so the prefix compares directly with record times.
  text[10] = 'T';
  // The hour, then each further part behind its own sign: ":MM", ":SS", ".fff".
  if (!Digits(text, 11, 2, 0, 23, value)) return "";
  // Each shorter form that ends cleanly is returned as a prefix: hour only, then hour and minutes,
  // then full seconds.
  if (text.size() == 13) return text;
  if (text[13] != ':' || !Digits(text, 14, 2, 0, 59, value)) return "";
  if (text.size() == 16) return text;
  if (text[16] != ':' || !Digits(text, 17, 2, 0, 59, value)) return "";
  if (text.size() == 19) return text;
  // The fraction must be 1 to 3 digits, so sizes 21 to 23 pass. For example, "…05.250" is 23
  // characters long.
  if (text[19] != '.' || text.size() == 20 || text.size() > 23 ||
      text.find_first_not_of("0123456789", 20) != std::string::npos) {
    return "";
  }
  return text;
}

// A date or time as the record writes it (a prefix of it), or an age.
std::string WhenOption(const std::optional<std::string>& text, const char* option) {
  if (!text) return "";
  const std::string age = AgeToTime(*text);
  if (!age.empty()) return age;
  const std::string iso = IsoPrefix(*text);
  if (iso.empty()) {
    Refuse(std::string(option) + " takes a date (2026-12-01), a time in UTC (2026-12-01T14:00) or an age "
                                    "(\"2 days\", \"3 hours\", \"1 week\"), not \"" + *text + "\".");
  }
  return iso;
}

// True only for ASCII A to Z; Lowered shifts exactly those letters and leaves all other bytes
// alone.
bool Lower(char c) { return c >= 'A' && c <= 'Z'; }
std::string Lowered(std::string text) {
  for (char& c : text) if (Lower(c)) c = static_cast<char>(c - 'A' + 'a');
  return text;
}


// The operation as the record names it, in any case.
std::string Operation(const std::string& text, const char* field) {
  // Matches the known operations without regard to case. The refusal lists them, for example "a, b
  // or c" for three names.
  const std::string name = Lowered(text);
  if (std::find(RECORD_OPERATIONS.begin(), RECORD_OPERATIONS.end(), name) != RECORD_OPERATIONS.end()) return name;
  std::string names;
  for (std::size_t i = 0; i < RECORD_OPERATIONS.size(); ++i) {
    // No separator before the first name, " or " before the last and ", " between the others.
    names += i == 0 ? "" : i + 1 == RECORD_OPERATIONS.size() ? " or " : ", ";
    names += RECORD_OPERATIONS[i];
  }
  Refuse(std::string(field) + " must be " + names + ", not \"" + text + "\".");
}

// The whole SHA-256 or its start: a prefix as short as the README's "504291c2" is enough.
std::string Sha256Prefix(const std::string& text, const char* field) {
  // Lowered so it can be compared against the lowered recorded hash.
  constexpr std::size_t SHORTEST = 8;
  constexpr std::size_t WHOLE = 64;
  if (text.size() < SHORTEST || text.size() > WHOLE || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
    Refuse(std::string(field) + " must be 8 to 64 hex digits (the start of the image's SHA-256), not \"" + text + "\".");
  }
  return Lowered(text);
}

int Variant(const std::string& text, const char* field) {
  int value = 0;
  // One or two digits within 0 to VARIANT_COUNT-1; Digits already rejects signs and spaces.
  const bool number = !text.empty() && text.size() <= 2 && Digits(text, 0, text.size(), 0, VARIANT_COUNT - 1, value);
  if (!number) {
    Refuse(std::string(field) + " must be a software variant number from 0 to " + std::to_string(VARIANT_COUNT - 1) +
                  ", not \"" + text + "\".");
  }
  return value;
}

// A value as it stands inside the line's JSON.
std::string Raw(const std::string& value) {
  // Drops the first and last characters of JsonString's result, leaving the escaped form that
  // appears inside a raw line.
  const std::string quoted = JsonString(value);
  return quoted.substr(1, quoted.size() - 2);
}

// Declared ahead so MakeHistoryFilters can call it.
HistoryFilters FiltersOf(const HistoryQuery& h, const HistoryFieldNames& names);

}  // namespace

// A Refused throw becomes the `refusal` text and nullopt; on success, `refusal` is left untouched.
std::optional<HistoryFilters> MakeHistoryFilters(const HistoryQuery& h, std::string& refusal,
                                                 const HistoryFieldNames& names) {
  try {
    return FiltersOf(h, names);
  } catch (const Refused& refused) {
    refusal = refused.why;
    return std::nullopt;
  }
}

namespace {

// Checks and normalises each option, then builds mustHold. Each group in it is a set of texts, and
// a raw line must contain at least one text from every group to pass HistoryCandidate.
HistoryFilters FiltersOf(const HistoryQuery& h, const HistoryFieldNames& names) {
  HistoryFilters f;
  f.ports = h.ports;
  f.label = h.label;
  if (h.operation) f.operation = Operation(*h.operation, names.operation);
  if (h.sha256) f.sha256 = Sha256Prefix(*h.sha256, names.sha256);
  f.file = h.file;
  if (h.variant) f.variant = Variant(*h.variant, names.variant);
  f.failed = h.failed;
  f.since = WhenOption(h.since, names.since);
  f.until = WhenOption(h.until, names.until);
  // The bounds are compared over their common length only. Example: since "2026-12-02" and until
  // "2026-12-01T23" compare over 10 characters and are refused. Since "2026-12-01T14" with until
  // "2026-12-01" is accepted.
  const std::size_t common = std::min(f.since.size(), f.until.size());
  if (!f.since.empty() && !f.until.empty() && f.since.compare(0, common, f.until, 0, common) > 0) {
    Refuse(std::string(names.since) + " " + *h.since + " is later than " + names.until + " " + *h.until + ": no line can lie between them.");
  }
  // Filled in the same order as `ports`; HistoryMatches pairs them by index.
  for (const std::string& p : f.ports) f.devices.push_back(DeviceBehind(p));
  if (!f.ports.empty()) {
    std::vector<std::string> any;
    // Each port is searched as given, in upper case, and as its device, so that a raw line holding
    // any of these passes.
    for (const std::string& p : f.ports) {
      any.push_back(Raw(p));
      std::string upper = p;
      for (char& c : upper) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
      any.push_back(Raw(upper));
    }
    for (const std::string& d : f.devices) any.push_back(Raw(d));
    f.mustHold.push_back(any);
  }
  if (f.label) f.mustHold.push_back({Raw(*f.label)});
  if (f.sha256) f.mustHold.push_back({*f.sha256});
  // Quoted, so a longer operation name that contains this one as its start does not pass.
  if (f.operation) f.mustHold.push_back({"\"" + Raw(*f.operation) + "\""});
  if (f.file) f.mustHold.push_back({Raw(*f.file)});
  return f;
}


// An absent key reads as "", so a missing field behaves like an empty one.
std::string Value(const FlatJsonObject& line, const char* key) {
  const JsonMember* member = line.Find(key);
  return member != nullptr ? member->value : std::string();
}

// Example: "a/b/img.bin" matches "img.bin", but not "g.bin", because the character before that is
// 'm' and not a separator.
bool SameFile(const std::string& recorded, const std::string& wanted) {
  if (recorded == wanted) return true;
  // The name alone matches the end of the recorded path.
  return wanted.find_first_of("/\\") == std::string::npos && recorded.size() > wanted.size() &&
         recorded.compare(recorded.size() - wanted.size(), wanted.size(), wanted) == 0 &&
         (recorded[recorded.size() - wanted.size() - 1] == '/' || recorded[recorded.size() - wanted.size() - 1] == '\\');
}

}  // namespace

// The full test on a parsed line; every filter that is set must hold.
bool HistoryMatches(const HistoryFilters& f, const FlatJsonObject& line) {
  if (!f.ports.empty()) {
    const std::string port = Value(line, "port");
    const std::string device = Value(line, "device");
    bool any = false;
    for (std::size_t i = 0; i < f.ports.size(); ++i) {
      // The port field is compared with every given port without regard to case. The device field
      // is compared with the port as given and with its resolved device.
      any = any || Lowered(f.ports[i]) == Lowered(port) || f.ports[i] == device || f.devices[i] == device;
    }
    if (!any) return false;
  }
  if (f.label && Value(line, "label").find(*f.label) == std::string::npos) return false;
  if (f.operation && Value(line, "operation") != *f.operation) return false;
  // The variant is compared as decimal text, for example "3".
  if (f.variant && Value(line, "variant") != std::to_string(*f.variant)) return false;
  if (f.failed) {
    const std::string result = Value(line, "result");
    // Any result other than "ok" or "started", including an absent one, counts as failed.
    if (result == "ok" || result == "started") return false;
  }
  // The recorded hash is lowered, and only its first characters are compared with the prefix.
  if (f.sha256 && Lowered(Value(line, "sha256")).compare(0, f.sha256->size(), *f.sha256) != 0) return false;
  if (f.file && !SameFile(Value(line, "file"), *f.file)) return false;
  const std::string time = Value(line, "time");
  // Only as many characters as the bound has are compared, so since "2026-12-01" keeps a line at
  // "2026-12-01T00:00". Likewise, until "2026-12-01" keeps "2026-12-01T23:59", because their first
  // 10 characters are equal.
  if (!f.since.empty() && time.compare(0, f.since.size(), f.since) < 0) return false;
  if (!f.until.empty() && time.compare(0, f.until.size(), f.until) > 0) return false;
  return true;
}

// Tests the raw text without parsing it; a line that passes here still goes through
// HistoryMatches.
bool HistoryCandidate(const HistoryFilters& f, std::string_view line) {
  if (f.failed) {
    constexpr std::string_view RESULT_KEY = "\"result\":\"";
    const std::size_t at = line.find(RESULT_KEY);
    if (at != std::string_view::npos) {
      // Up to 8 characters after the key. The closing quote in "ok\"" keeps a result such as
      // "okay" from being taken as ok.
      const std::string_view result = line.substr(at + RESULT_KEY.size(), 8);
      if (result.substr(0, 3) == "ok\"" || result == "started\"") return false;
    }
  }
  for (const auto& any : f.mustHold) {
    bool found = false;
    for (const std::string& text : any) found = found || line.find(text) != std::string_view::npos;
    if (!found) return false;
  }
  constexpr std::string_view TIME_KEY = "{\"time\":\"";
  // Applied only when the line begins with the time key; any other line passes on to the full
  // check.
  if ((!f.since.empty() || !f.until.empty()) && line.substr(0, TIME_KEY.size()) == TIME_KEY) {
    // The time is cut to each bound's length before comparing, the same way HistoryMatches does.
    const std::string_view time = line.substr(TIME_KEY.size(), 24);
    if (!f.since.empty() && time.substr(0, f.since.size()) < f.since) return false;
    if (!f.until.empty() && time.substr(0, f.until.size()) > f.until) return false;
  }
  return true;
}

}  // namespace morvane
