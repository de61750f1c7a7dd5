// SPDX-License-Identifier: GPL-3.0-or-later
#include <windows.h>
// After windows.h, which these need.
#include <knownfolders.h>
#include <shlobj.h>

#include <string>

#include "app/start_folder.h"

namespace morvane {
namespace {

// Longest path the W functions take.
constexpr DWORD PATH_CHARS = 32768;

// A folder's name as Windows compares two: without case and without a
// closing backslash (a drive's root keeps its own).
std::wstring Compared(std::wstring folder) {
  while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
  if (!folder.empty()) CharUpperBuffW(folder.data(), static_cast<DWORD>(folder.size()));
  return folder;
}

std::wstring WorkingFolder() {
  std::wstring folder(PATH_CHARS, L'\0');
  const DWORD length = GetCurrentDirectoryW(PATH_CHARS, folder.data());
  folder.resize(length < PATH_CHARS ? length : 0);
  return folder;
}

std::wstring ProgramFolder() {
  std::wstring path(PATH_CHARS, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), PATH_CHARS);
  path.resize(length < PATH_CHARS ? length : 0);
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// Where the installer put the program; empty when it was not installed.
std::wstring InstalledFolder() {
  std::wstring folder(PATH_CHARS, L'\0');
  DWORD bytes = PATH_CHARS * sizeof(wchar_t);
  if (RegGetValueW(HKEY_LOCAL_MACHINE, L"Software\\Morvane", L"InstallFolder", RRF_RT_REG_SZ, nullptr,
                   folder.data(), &bytes) != ERROR_SUCCESS) {
    return {};
  }
  folder.resize(bytes / sizeof(wchar_t));
  while (!folder.empty() && folder.back() == L'\0') folder.pop_back();
  return folder;
}

}  // namespace

void MoveToUsersFolderWhenStartedInstalled() {
  const std::wstring here = Compared(WorkingFolder());
  const std::wstring installed = Compared(InstalledFolder());
  if (here.empty() || installed.empty() || here != installed || here != Compared(ProgramFolder())) return;
  // Where Documents cannot be had, the program stays where it was started,
  // and saving the setting tells the user when it fails.
  PWSTR documents = nullptr;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Documents, KF_FLAG_CREATE, nullptr, &documents))) {
    SetCurrentDirectoryW(documents);
  }
  CoTaskMemFree(documents);
}

}  // namespace morvane
