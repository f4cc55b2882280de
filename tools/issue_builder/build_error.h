// How the issue builder refuses its input, and how it reads and writes files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace issue_builder {

// A source the reader could not show, or a file that could not be read or written. The
// message is "FILE:LINE: problem" or "FILE: problem".
struct BuildError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] void Fail(const std::string& place, const std::string& problem);
// "FILE:LINE"
std::string At(const std::string& file, int line);

// A file named in the issue folder's manifest: a relative path that stays inside the folder.
// `place` names the manifest line for the message when the path is refused.
std::filesystem::path SourcePath(const std::filesystem::path& issue_dir, std::string_view relative,
                                 const std::string& place);

// The whole file; refused when it is larger than `max_size` bytes.
std::vector<uint8_t> ReadSourceFile(const std::filesystem::path& path, size_t max_size);

// Writes a file through a temporary file beside it and a rename, so that the file is either
// the old one or the complete new one; it is always rewritten, so its time is always new.
void WriteFileAtomically(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

}  // namespace issue_builder
