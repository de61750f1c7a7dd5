// SPDX-License-Identifier: GPL-3.0-or-later
// What only the Win32 backend shows of its prompts: the open and save-as
// dialogs' flags and filter strings.

#include <gtest/gtest.h>

#include <string>

#include "ui/prompts.h"
#include "win32_internal.h"

#include <commdlg.h>

namespace morvane {

namespace {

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

}  // namespace

}  // namespace morvane
