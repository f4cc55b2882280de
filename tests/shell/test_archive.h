// Program files with an archive for the shell's tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace skarnvale {

constexpr int32_t kTestArchiveLength = 1024;

// Writes `path`: `prefix` bytes standing for the program, then an archive of
// kTestArchiveLength bytes whose content is `items` scrambled at their offsets and the
// trailer at the end, then `suffix` stray bytes.
void WriteProgramFile(const std::string& path, size_t prefix,
                      const std::vector<std::pair<int32_t, std::vector<uint8_t>>>& items,
                      size_t suffix = 0);

}  // namespace skarnvale
