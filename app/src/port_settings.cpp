// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/port_settings.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/config_archive.h"
#include "app/settings_file.h"

namespace morvane {

namespace {

constexpr std::string_view WHITE_SPACE = " \t\n\v\f\r";

std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(WHITE_SPACE);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(WHITE_SPACE);
  return text.substr(first, last - first + 1);
}

}  // namespace

void PortSettings::FixConfigPath(std::string_view directory, bool trimBlanks, char separator) {
  workingDirectory = std::string(trimBlanks ? Trimmed(directory) : directory);
  configPath = workingDirectory;
  if (configPath.empty() || configPath.back() != separator) configPath += separator;
  configPath += CONFIG_FILE_NAME;
}

void PortSettings::Load() {
  // Anything but a regular file reads as a missing one, and nothing here may
  // wait (a FIFO would hold the start for ever).
  std::FILE* file = OpenRegularFileForReading(configPath);
  if (file == nullptr) {
    ResetPortIndex();
    return;
  }
  {
    ConfigArchive archive(file, ConfigArchive::Direction::Load);
    Serialize(archive);
    archive.Close();
  }
  std::fclose(file);
  if (!transferOk) ResetPortIndex();
}

PortSettings::Stored PortSettings::Store() {
  // The four bytes are written over the old ones rather than into a truncated
  // file, so a failed write leaves the previous setting in place. Only a
  // regular file takes them (a linked one only if it holds no more than a
  // setting), and nothing here may wait.
  std::FILE* file = OpenRegularFileForWriting(configPath, CONFIG_FILE_SIZE);
  if (file == nullptr) return Stored::ConfigError;
  bool written = false;
  {
    ConfigArchive archive(file, ConfigArchive::Direction::Store);
    Serialize(archive);
    written = archive.Close() && transferOk;
  }
  // Bytes after the first four (an older, longer file) are cut off through
  // the open file; should that fail, the value is still saved and later
  // bytes are ignored on load, so the result is not needed.
  if (written) static_cast<void>(CutOpenFile(file, CONFIG_FILE_SIZE));
  const bool closed = std::fclose(file) == 0;
  return written && closed ? Stored::Saved : Stored::DataError;
}

void PortSettings::Serialize(ConfigArchive& archive) {
  transferOk = false;
  if (archive.IsStoring()) {
    if (!archive.WriteInt32(portIndex)) return;
  } else if (!archive.ReadInt32(portIndex)) {
    return;
  }
  transferOk = true;
}

}  // namespace morvane
