// SPDX-License-Identifier: GPL-3.0-or-later
// Adds to FILE a line with what a program may change about the console it
// runs in and must put back: the code pages and standard error's mode.
// Usage: console_state.exe FILE  ->  "output code page 437, input code page 437, error mode 0x3"

#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::FILE* out = std::fopen(argv[1], "a");
  if (out == nullptr) return 1;
  DWORD mode = 0;
  if (GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode)) {
    std::fprintf(out, "output code page %u, input code page %u, error mode 0x%lx\n", GetConsoleOutputCP(),
                 GetConsoleCP(), static_cast<unsigned long>(mode));
  } else {
    std::fprintf(out, "no console\n");
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
