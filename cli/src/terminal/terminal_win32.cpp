// SPDX-License-Identifier: GPL-3.0-or-later
// Standard output and error on Windows. A console takes UTF-16 through its
// own call (WriteConsoleW), whatever its code page; a file or a pipe takes
// the UTF-8 bytes. The progress bars' escape codes need the console's
// virtual-terminal processing: it is switched on where the console allows it
// and put back as it was found when the program ends; where it is refused the
// bars give way to plain lines. The console's code pages are never changed.
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <streambuf>
#include <string>
#include <string_view>

#include "base/utf16.h"
#include "cli/terminal.h"

namespace morvane {

namespace {

// WriteConsoleW is given at most this many UTF-16 units at once.
constexpr std::size_t CONSOLE_CHUNK = 8192;

// The console behind a standard handle, or null for a file, a pipe or NUL
// (_isatty is true for every character device, and under Wine for a file).
HANDLE ConsoleOf(DWORD stream) {
  const HANDLE handle = ::GetStdHandle(stream);
  DWORD mode = 0;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode)) return nullptr;
  return handle;
}

// The length of `text` that ends on a whole UTF-8 character: a character cut
// between two writes waits for its rest.
std::size_t WholeCharacters(std::string_view text) {
  for (std::size_t k = 1; k <= 4 && k <= text.size(); ++k) {
    const auto byte = static_cast<unsigned char>(text[text.size() - k]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: its lead is further back
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return length > k ? text.size() - k : text.size();
  }
  return text.size();
}

bool WriteConsoleText(HANDLE console, std::string_view utf8) {
  const std::wstring wide = Wide(utf8);
  std::size_t done = 0;
  while (done < wide.size()) {
    std::size_t count = wide.size() - done < CONSOLE_CHUNK ? wide.size() - done : CONSOLE_CHUNK;
    // A surrogate pair is never split between two calls.
    if (count > 1 && done + count < wide.size() && IS_HIGH_SURROGATE(wide[done + count - 1])) --count;
    DWORD written = 0;
    if (!::WriteConsoleW(console, wide.data() + done, static_cast<DWORD>(count), &written, nullptr) ||
        written == 0) {
      return false;
    }
    done += written;
  }
  return true;
}

// Writes one standard stream, turning each line end into CRLF once: a
// "\r\n" the text already has stays as it is, where the C library's text
// mode would make it "\r\r\n".
class StandardStreamBuffer : public std::streambuf {
 public:
  StandardStreamBuffer(FILE* file, HANDLE console) : file_(file), console_(console) {}
  // An image's bytes go out as they are ("read -").
  void PassBytesAsTheyAre() { raw_ = true; }

 protected:
  int overflow(int c) override {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    const char ch = static_cast<char>(c);
    return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
  }

  std::streamsize xsputn(const char* text, std::streamsize count) override {
    if (raw_) return Put(text, count) ? count : 0;
    std::streamsize start = 0;
    for (std::streamsize i = 0; i < count; ++i) {
      const char before = i > 0 ? text[i - 1] : last_;
      if (text[i] != '\n' || before == '\r') continue;
      if (!Put(text + start, i - start) || !Put("\r", 1)) return 0;
      start = i;
    }
    if (!Put(text + start, count - start)) return 0;
    if (count > 0) last_ = text[count - 1];
    return count;
  }

  int sync() override {
    if (console_ != nullptr) return 0;
    return std::fflush(file_) == 0 ? 0 : -1;
  }

 private:
  bool Put(const char* text, std::streamsize count) {
    if (count == 0) return true;
    if (console_ == nullptr) {
      return std::fwrite(text, 1, static_cast<std::size_t>(count), file_) == static_cast<std::size_t>(count);
    }
    pending_.append(text, static_cast<std::size_t>(count));
    const std::size_t whole = WholeCharacters(pending_);
    const bool written = WriteConsoleText(console_, std::string_view(pending_).substr(0, whole));
    pending_.erase(0, whole);
    return written;
  }

  FILE* file_;
  HANDLE console_;
  std::string pending_;
  char last_ = '\0';
  bool raw_ = false;
};

StandardStreamBuffer* g_standardOutput = nullptr;

// The console of standard error as it was found, to be put back at the end.
HANDLE g_errorConsole = nullptr;
DWORD g_foundMode = 0;
bool g_escapeCodes = false;

void RestoreConsoleMode() {
  if (g_escapeCodes) ::SetConsoleMode(g_errorConsole, g_foundMode);
}

}  // namespace

bool StandardErrorIsTerminal() { return g_escapeCodes; }

// argv holds the command line in the ANSI code page, which cannot hold every
// file name: the UTF-16 command line can.
std::vector<std::string> ProgramArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return {argv, argv + argc};
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(Utf8(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

void PrepareStandardStreams() {
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::_setmode(::_fileno(stderr), _O_BINARY);
  g_errorConsole = ConsoleOf(STD_ERROR_HANDLE);
  if (g_errorConsole != nullptr && ::GetConsoleMode(g_errorConsole, &g_foundMode)) {
    g_escapeCodes = (g_foundMode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
                    ::SetConsoleMode(g_errorConsole, g_foundMode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    if (g_escapeCodes && (g_foundMode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0) std::atexit(RestoreConsoleMode);
  }
  // Never destroyed: the standard streams flush into them after every static object is gone.
  g_standardOutput = new StandardStreamBuffer(stdout, ConsoleOf(STD_OUTPUT_HANDLE));
  std::cout.rdbuf(g_standardOutput);
  std::cerr.rdbuf(new StandardStreamBuffer(stderr, g_errorConsole));
}

void UseBinaryStandardStreams() {
  ::_setmode(::_fileno(stdin), _O_BINARY);
  ::_setmode(::_fileno(stdout), _O_BINARY);
  if (g_standardOutput != nullptr) g_standardOutput->PassBytesAsTheyAre();
}

}  // namespace morvane
