// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/config_archive.h"

#include <array>

namespace morvane {

ConfigArchive::ConfigArchive(std::FILE* target, Direction way) : file(target), direction(way) {}

// The bytes are read little-endian. For example, 01 00 00 80 gives 0x80000001, which the cast
// makes negative. The call returns false for a storing archive, a null file or a short read, and
// leaves `value` unchanged in those cases.
bool ConfigArchive::ReadInt32(std::int32_t& value) {
  if (!IsLoading() || file == nullptr) return false;
  std::array<unsigned char, 4> bytes{};
  if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) return false;
  const std::uint32_t raw = static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
                            (static_cast<std::uint32_t>(bytes[2]) << 16) |
                            (static_cast<std::uint32_t>(bytes[3]) << 24);
  value = static_cast<std::int32_t>(raw);
  return true;
}

// `failed` never clears: after one short write, every later write and Close report failure too.
bool ConfigArchive::WriteInt32(std::int32_t value) {
  if (!IsStoring() || file == nullptr) return false;
  const auto raw = static_cast<std::uint32_t>(value);
  const std::array<unsigned char, 4> bytes{
      static_cast<unsigned char>(raw), static_cast<unsigned char>(raw >> 8),
      static_cast<unsigned char>(raw >> 16), static_cast<unsigned char>(raw >> 24)};
  if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) failed = true;
  return !failed;
}

// A loading archive or a null file closes with success and nothing is flushed. A failed flush
// marks the archive failed.
bool ConfigArchive::Close() {
  if (!IsStoring() || file == nullptr) return true;
  if (std::fflush(file) != 0) failed = true;
  return !failed;
}

}  // namespace morvane
