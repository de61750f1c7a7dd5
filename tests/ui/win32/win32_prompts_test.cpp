// SPDX-License-Identifier: GPL-3.0-or-later
// What only the Win32 backend shows of its prompts and files: the open and
// save-as dialogs' flags and filter strings, and the platform file rules.

#include <gtest/gtest.h>

#include <string>

#include "ui/prompts.h"
#include "ui/platform_files.h"
#include "win32_internal.h"

#include <commdlg.h>

namespace morvane {

namespace {

std::wstring TempDirectory() {
  wchar_t buffer[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, buffer);
  std::wstring directory = std::wstring(buffer) + L"morvane-prompts-test";
  CreateDirectoryW(directory.c_str(), nullptr);
  return directory;
}

// The flags the read and upgrade dialogs ask for.
FileRequest RomRequest(FileDialogKind kind) {
  FileRequest request;
  request.kind = kind;
  request.hideReadOnly = request.confirmOverwrite = true;
  request.fileMustExist = kind == FileDialogKind::Open;
  return request;
}

TEST(Win32Prompts, FileDialogFlagsAreTheOnesAsked) {
  EXPECT_EQ(FileDialogFlags(RomRequest(FileDialogKind::Save)), 0x80006u);
  EXPECT_EQ(FileDialogFlags(RomRequest(FileDialogKind::Open)), 0x81006u);
  EXPECT_EQ(FileDialogFlags(FileRequest{}), static_cast<DWORD>(OFN_EXPLORER));
}

TEST(Win32Prompts, FilterStringBecomesPairsOfZeroEndedStrings) {
  using namespace std::string_literals;
  EXPECT_EQ(Win32FilterFromFilterString("rom image file(*.bin)|*.bin||"),
            L"rom image file(*.bin)\0*.bin\0\0"s);
  EXPECT_EQ(Win32FilterFromFilterString("a|*.a|b|*.b;*.c||"), L"a\0*.a\0b\0*.b;*.c\0\0"s);
  EXPECT_EQ(Win32FilterFromFilterString(""), L""s);
}

TEST(Win32PlatformFiles, ReadsTheWorkingDirectoryWithTheBackslashRule) {
  wchar_t saved[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, saved);
  ASSERT_TRUE(SetCurrentDirectoryW(L"C:\\"));
  EXPECT_EQ(ReadWorkingDirectory(), std::optional<std::string>("C:\\"));
  ASSERT_TRUE(SetCurrentDirectoryW(L"C:\\windows"));
  EXPECT_EQ(ReadWorkingDirectory(), std::optional<std::string>("C:\\windows"));
  SetCurrentDirectoryW(saved);
  EXPECT_EQ(DirectorySeparator(), '\\');
  EXPECT_FALSE(FolderNamesKeepBlanks());
}

TEST(Win32PlatformFiles, OnlyARegularFileOpensForReading) {
  const std::wstring directory = TempDirectory();
  const std::string file = Utf8(directory) + "\\Tovel.cfg";
  CloseHandle(CreateFileW(Wide(file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  std::FILE* opened = OpenRegularFileForReading(file);
  EXPECT_NE(opened, nullptr);
  if (opened != nullptr) std::fclose(opened);
  EXPECT_EQ(OpenRegularFileForReading(Utf8(directory)), nullptr);
  EXPECT_EQ(OpenRegularFileForReading(Utf8(directory) + "\\missing.cfg"), nullptr);
  DeleteFileW(Wide(file).c_str());
}

}  // namespace

}  // namespace morvane
