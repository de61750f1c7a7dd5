// SPDX-License-Identifier: GPL-3.0-or-later
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#include <cstdio>
#include <iostream>
#include <streambuf>

#include "cli/terminal.h"

namespace morvane {

namespace {

// Writes to a stdio stream in binary mode, turning each line end into CRLF
// once: a "\r\n" the text already has stays as it is, where the C library's
// text mode would make it "\r\r\n".
class CrLfBuffer : public std::streambuf {
 public:
  explicit CrLfBuffer(FILE* file) : file_(file) {}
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

  int sync() override { return std::fflush(file_) == 0 ? 0 : -1; }

 private:
  bool Put(const char* text, std::streamsize count) {
    return count == 0 || std::fwrite(text, 1, static_cast<std::size_t>(count), file_) == static_cast<std::size_t>(count);
  }

  FILE* file_;
  char last_ = '\0';
  bool raw_ = false;
};

CrLfBuffer* g_standardOutput = nullptr;

std::string Utf8(const wchar_t* wide) {
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string text(static_cast<std::size_t>(size - 1), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
  return text;
}

}  // namespace

bool StandardErrorIsTerminal() { return ::_isatty(::_fileno(stderr)) != 0; }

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
  ::SetConsoleOutputCP(CP_UTF8);
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::_setmode(::_fileno(stderr), _O_BINARY);
  // Never destroyed: the standard streams flush into them after every static object is gone.
  g_standardOutput = new CrLfBuffer(stdout);
  std::cout.rdbuf(g_standardOutput);
  std::cerr.rdbuf(new CrLfBuffer(stderr));
}

void UseBinaryStandardStreams() {
  ::_setmode(::_fileno(stdin), _O_BINARY);
  ::_setmode(::_fileno(stdout), _O_BINARY);
  if (g_standardOutput != nullptr) g_standardOutput->PassBytesAsTheyAre();
}

}  // namespace morvane
