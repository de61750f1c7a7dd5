// The settings file's contents through the archive the program loads and
// saves with: any bytes load as the first four, or as nothing when fewer, and
// a loaded value saves back as the same four bytes.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/config_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // fmemopen refuses an empty buffer; one byte more is never read.
  std::uint8_t buffer[64] = {};
  const std::size_t length = size < sizeof buffer - 1 ? size : sizeof buffer - 1;
  std::memcpy(buffer, data, length);
  std::FILE* in = fmemopen(buffer, length == 0 ? 1 : length, "rb");
  if (in == nullptr) return 0;
  if (length == 0) std::fgetc(in);
  std::int32_t value = 0x5A5A5A5A;
  bool loaded = false;
  {
    ConfigArchive archive(in, ConfigArchive::Direction::Load);
    loaded = archive.ReadInt32(value);
    if (!archive.Close()) std::abort();
  }
  std::fclose(in);
  if (loaded != (length >= 4)) std::abort();
  if (!loaded) {
    if (value != 0x5A5A5A5A) std::abort();
    return 0;
  }

  char out[8] = {};
  std::FILE* file = fmemopen(out, sizeof out, "wb");
  if (file == nullptr) return 0;
  {
    ConfigArchive archive(file, ConfigArchive::Direction::Store);
    if (!archive.WriteInt32(value) || !archive.Close()) std::abort();
  }
  std::fclose(file);
  if (std::memcmp(out, buffer, 4) != 0) std::abort();
  return 0;
}
