// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file's rules on Windows: the working directory as the system
// gives it in UTF-16, the separator, and that only a regular file is read.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "app/settings_file.h"
#include "base/utf16.h"

namespace morvane {

namespace {

std::wstring TempDirectory() {
  wchar_t buffer[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, buffer);
  std::wstring directory = std::wstring(buffer) + L"morvane-settings-test";
  CreateDirectoryW(directory.c_str(), nullptr);
  return directory;
}

TEST(Win32SettingsFile, ReadsTheWorkingDirectoryWithTheBackslashRule) {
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

TEST(Win32SettingsFile, OnlyARegularFileOpensForReading) {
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

// A folder named outside the ANSI code page (the panel unzipped on a Russian
// desktop) keeps its Tovel.cfg: the name read and the file opened are the same.
TEST(Win32SettingsFile, KeepsTheFileInAFolderNamedOutsideTheCodePage) {
  wchar_t saved[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, saved);
  const std::wstring top = TempDirectory();
  for (const std::string name : {"Bäcker Kunden", "Ωμέγα", "Инструменты"}) {
    SCOPED_TRACE(name);
    const std::string folder = Utf8(top) + "\\" + name;
    CreateDirectoryW(Wide(folder).c_str(), nullptr);
    ASSERT_TRUE(SetCurrentDirectoryW(Wide(folder).c_str()));
    EXPECT_EQ(ReadWorkingDirectory(), std::optional<std::string>(folder));
    const std::string file = ReadWorkingDirectory().value_or(".") + "\\Tovel.cfg";
    std::FILE* written = OpenRegularFileForWriting(file, 0);
    ASSERT_NE(written, nullptr);
    std::fputs("Com=2", written);
    std::fclose(written);
    EXPECT_NE(GetFileAttributesW(Wide(folder + "\\Tovel.cfg").c_str()), INVALID_FILE_ATTRIBUTES);
    std::FILE* read = OpenRegularFileForReading(file);
    ASSERT_NE(read, nullptr);
    char text[8] = {};
    EXPECT_EQ(std::fread(text, 1, sizeof text - 1, read), 5u);
    std::fclose(read);
    EXPECT_STREQ(text, "Com=2");
    SetCurrentDirectoryW(saved);
    DeleteFileW(Wide(file).c_str());
    RemoveDirectoryW(Wide(folder).c_str());
  }
}

// Another name for a document (a hard link) is taken only up to the size of
// a setting, as a symbolic link is: the document is never cut short.
TEST(Win32SettingsFile, AHardLinkedDocumentIsNotOpenedForWriting) {
  const std::wstring directory = TempDirectory();
  const std::string letter = Utf8(directory) + "\\letter.txt";
  const std::string setting = Utf8(directory) + "\\real.cfg";
  const std::string config = Utf8(directory) + "\\Tovel.cfg";
  for (const auto& [target, bytes] : {std::pair{letter, std::string("a letter, longer than a setting")},
                                      std::pair{setting, std::string(4, '\0')}}) {
    std::FILE* out = std::fopen(target.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    DeleteFileW(Wide(config).c_str());
    ASSERT_TRUE(CreateHardLinkW(Wide(config).c_str(), Wide(target).c_str(), nullptr));
    std::FILE* opened = OpenRegularFileForWriting(config, 4);
    EXPECT_EQ(opened != nullptr, target == setting) << target;
    if (opened != nullptr) std::fclose(opened);
  }
  for (const std::string& name : {config, letter, setting}) DeleteFileW(Wide(name).c_str());
}

}  // namespace

}  // namespace morvane
