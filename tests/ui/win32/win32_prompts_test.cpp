// SPDX-License-Identifier: GPL-3.0-or-later
// Message boxes and the open and save-as dialogs of Windows, answered from a
// second thread that waits for their windows as a user would.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "resources/product.h"
#include "ui/prompts.h"
#include "ui/platform_files.h"
#include "win32_internal.h"

#include <commdlg.h>

namespace morvane {

namespace {

constexpr auto WINDOW_TIMEOUT = std::chrono::seconds(30);

// A top-level window of this process with that caption, waited for.
HWND WaitForWindow(const std::wstring& caption) {
  const auto deadline = std::chrono::steady_clock::now() + WINDOW_TIMEOUT;
  while (std::chrono::steady_clock::now() < deadline) {
    HWND found = FindWindowW(L"#32770", caption.c_str());
    if (found != nullptr && IsWindowVisible(found)) return found;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return nullptr;
}

// The file name field: an edit or combo box with the dialog's file-name id.
HWND FileNameField(HWND fileDialog) {
  for (int id : {0x47C /* cmb13 */, 0x480 /* edt1 */}) {
    if (HWND field = GetDlgItem(fileDialog, id)) return field;
  }
  return nullptr;
}

// Runs answer on a second thread while body runs on this one.
class Answerer {
 public:
  explicit Answerer(std::function<void()> answer) : thread(std::move(answer)) {}
  ~Answerer() { thread.join(); }

 private:
  std::thread thread;
};

std::wstring TempDirectory() {
  wchar_t buffer[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, buffer);
  std::wstring directory = std::wstring(buffer) + L"morvane-prompts-test";
  CreateDirectoryW(directory.c_str(), nullptr);
  return directory;
}

FileRequest RomRequest(FileDialogKind kind, const char* title) {
  FileRequest request;
  request.kind = kind;
  request.title = title;
  request.filter = "rom image file(*.bin)|*.bin||";
  request.initialName = "rom.bin";
  request.hideReadOnly = true;
  request.confirmOverwrite = true;
  request.fileMustExist = kind == FileDialogKind::Open;
  return request;
}

TEST(Win32Prompts, FileDialogFlagsAreTheOnesAsked) {
  EXPECT_EQ(FileDialogFlags(RomRequest(FileDialogKind::Save, "")), 0x80006u);
  EXPECT_EQ(FileDialogFlags(RomRequest(FileDialogKind::Open, "")), 0x81006u);
  EXPECT_EQ(FileDialogFlags(FileRequest{}), static_cast<DWORD>(OFN_EXPLORER));
}

TEST(Win32Prompts, FilterStringBecomesPairsOfZeroEndedStrings) {
  using namespace std::string_literals;
  EXPECT_EQ(Win32FilterFromFilterString("rom image file(*.bin)|*.bin||"),
            L"rom image file(*.bin)\0*.bin\0\0"s);
  EXPECT_EQ(Win32FilterFromFilterString("a|*.a|b|*.b;*.c||"), L"a\0*.a\0b\0*.b;*.c\0\0"s);
  EXPECT_EQ(Win32FilterFromFilterString(""), L""s);
}

TEST(Win32Prompts, MessageBoxCarriesTheFullWidthMarkAndItsCaption) {
  std::string text;
  {
    Answerer answer([&] {
      HWND box = WaitForWindow(Wide(ERROR_CAPTION));
      ASSERT_NE(box, nullptr);
      for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        const std::string childText = WindowTextOf(child);
        if (childText.find("save") != std::string::npos) text = childText;
      }
      PostMessageW(box, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(MessageBox("save data error！", ERROR_CAPTION), IDOK);
  }
  EXPECT_EQ(text, "save data error！");
}

TEST(Win32Prompts, SaveAsDialogReturnsTheTypedPathAndAsksBeforeReplacing) {
  const std::wstring directory = TempDirectory();
  const std::wstring target = directory + L"\\read.bin";
  DeleteFileW(target.c_str());
  for (bool exists : {false, true}) {
    SCOPED_TRACE(exists);
    if (exists) CloseHandle(CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    std::atomic<bool> confirmation{false};
    FileDialog dialog(RomRequest(FileDialogKind::Save, "save as rom(*.bin) file"));
    int result = 0;
    {
      Answerer answer([&] {
        HWND fileDialog = WaitForWindow(L"save as rom(*.bin) file");
        ASSERT_NE(fileDialog, nullptr);
        HWND field = FileNameField(fileDialog);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(WindowTextOf(field), "rom.bin");
        SetWindowTextW(field, target.c_str());
        PostMessageW(fileDialog, WM_COMMAND, IDOK, 0);
        if (!exists) return;
        // The replace question comes up as a box captioned like the dialog.
        const auto deadline = std::chrono::steady_clock::now() + WINDOW_TIMEOUT;
        while (std::chrono::steady_clock::now() < deadline) {
          HWND box = FindWindowExW(nullptr, nullptr, L"#32770", L"save as rom(*.bin) file");
          while (box != nullptr && (box == fileDialog || !IsWindowVisible(box))) {
            box = FindWindowExW(nullptr, box, L"#32770", L"save as rom(*.bin) file");
          }
          if (box != nullptr) {
            confirmation = true;
            PostMessageW(box, WM_COMMAND, IDYES, 0);
            return;
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
      });
      result = dialog.DoModal();
    }
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(Wide(dialog.GetPathName()), target);
    EXPECT_EQ(confirmation.load(), exists);
  }
  DeleteFileW(target.c_str());
}

TEST(Win32Prompts, OpenDialogReturnsAnExistingFileAndNothingWhenCancelled) {
  const std::wstring target = TempDirectory() + L"\\image.bin";
  CloseHandle(CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  for (bool cancel : {false, true}) {
    SCOPED_TRACE(cancel);
    FileDialog dialog(RomRequest(FileDialogKind::Open, "open rom(*.bin) file"));
    int result = 0;
    {
      Answerer answer([&] {
        HWND fileDialog = WaitForWindow(L"open rom(*.bin) file");
        ASSERT_NE(fileDialog, nullptr);
        if (cancel) {
          PostMessageW(fileDialog, WM_COMMAND, IDCANCEL, 0);
          return;
        }
        SetWindowTextW(FileNameField(fileDialog), target.c_str());
        PostMessageW(fileDialog, WM_COMMAND, IDOK, 0);
      });
      result = dialog.DoModal();
    }
    EXPECT_EQ(result, cancel ? IDCANCEL : IDOK);
    EXPECT_EQ(Wide(dialog.GetPathName()), cancel ? L"" : target);
  }
  DeleteFileW(target.c_str());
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
