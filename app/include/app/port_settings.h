// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one persisted setting, the serial port index, kept in "Tovel.cfg" in
// the working directory the program starts in.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/settings_file.h"

namespace morvane {

class ConfigArchive;

inline constexpr const char* CONFIG_FILE_NAME = "Tovel.cfg";
inline constexpr std::uint64_t CONFIG_FILE_SIZE = 4;
inline constexpr const char* MSG_SAVE_CONFIG_ERROR = "save config info error！";
inline constexpr const char* MSG_SAVE_DATA_ERROR = "save data error！";

class PortSettings {
 public:
  PortSettings() = default;
  virtual ~PortSettings() = default;
  PortSettings(const PortSettings&) = delete;
  PortSettings& operator=(const PortSettings&) = delete;

  // Stores directory in workingDirectory and builds configPath from it with
  // one separator between (never doubled). With trimBlanks, blanks and control
  // white space at both ends go first: only where a folder's name cannot hold them.
  void FixConfigPath(std::string_view directory, bool trimBlanks = true, char separator = DirectorySeparator());

  enum class Stored { Saved, ConfigError, DataError };

  void Load();  // portIndex from the first 4 bytes of the file, else 0
  // portIndex as 4 bytes; tells what failed (MSG_SAVE_CONFIG_ERROR: the file
  // could not be opened, MSG_SAVE_DATA_ERROR: not written), and shows nothing.
  Stored Store();
  // Store, and a failure told to the user in a message box (port_settings_save.cpp,
  // the one part of the settings that needs the dialog layer).
  void Save();
  virtual void Serialize(ConfigArchive& archive);
  void ResetPortIndex() { portIndex = 0; }

  std::string configPath;
  std::string workingDirectory;
  std::int32_t portIndex = 0;  // 0..3 = COM1..COM4; any value read is kept
  bool transferOk = false;     // whether the last Serialize moved portIndex
};

}  // namespace morvane
