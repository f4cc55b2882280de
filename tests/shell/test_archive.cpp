/*
 * Builds a program file for the shell tests: filler bytes, then a fixed-size archive holding
 * scrambled items and the trailer, then stray bytes.
 */
#include "shell/test_archive.h"

#include <fstream>

#include "shell/archive_format.h"

namespace skarnvale {

void WriteProgramFile(const std::string& path, size_t prefix,
                      const std::vector<std::pair<int32_t, std::vector<uint8_t>>>& items,
                      size_t suffix) {
  // Each item's offset plus its size must stay within kTestArchiveLength. Bytes in the last sizeof
  // kArchiveTrailer positions are overwritten by the trailer, and unused bytes stay 0,
  // unscrambled.
  std::vector<uint8_t> archive(kTestArchiveLength, 0);
  for (const auto& [offset, bytes] : items) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      archive[static_cast<size_t>(offset) + i] = bytes[i] ^ kScrambleConstant;
    }
  }
  for (size_t i = 0; i < sizeof kArchiveTrailer; ++i) {
    archive[archive.size() - sizeof kArchiveTrailer + i] = kArchiveTrailer[i];
  }
  std::ofstream out(path, std::ios::binary);
  std::vector<uint8_t> filler(prefix, 0xCC), stray(suffix, 0x11);
  out.write(reinterpret_cast<const char*>(filler.data()), static_cast<std::streamsize>(filler.size()));
  out.write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
  out.write(reinterpret_cast<const char*>(stray.data()), static_cast<std::streamsize>(stray.size()));
}

}  // namespace skarnvale
