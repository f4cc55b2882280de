/*
 * Turns every failure of the builder into one exception type and guards its file access. Fail
 * throws a BuildError carrying "place: problem", and At forms the "FILE:LINE" place. SourcePath
 * keeps manifest paths inside the issue folder, and the read and write helpers report each failure
 * through Fail, so callers catch BuildError once and print its message.
 */
#include "issue_builder/build_error.h"

#include <fstream>
#include <system_error>

namespace issue_builder {

void Fail(const std::string& place, const std::string& problem) {
  throw BuildError(place + ": " + problem);
}

std::string At(const std::string& file, int line) {
  return file + ":" + std::to_string(line);
}

std::filesystem::path SourcePath(const std::filesystem::path& issue_dir, std::string_view relative,
                                 const std::string& place) {
  const std::filesystem::path path(relative);
  // An empty path, an absolute one or one with a root name could make the join below discard
  // issue_dir, because operator/ replaces its left side when the right side has a root.
  if (path.empty() || path.is_absolute() || path.has_root_name()) {
    Fail(place, "\"" + std::string(relative) + "\" must be a path inside the issue folder");
  }
  // Iterating a path yields its elements one at a time, so any ".." element is refused, even one
  // that would stay inside, such as in "a/../b".
  for (const auto& part : path) {
    if (part == "..") {
      Fail(place, "\"" + std::string(relative) + "\" must not leave the issue folder (\"..\")");
    }
  }
  return issue_dir / path;
}

std::vector<uint8_t> ReadSourceFile(const std::filesystem::path& path, size_t max_size) {
  const std::string name = path.string();
  std::error_code error;
  // With an error_code, is_regular_file does not throw: a missing path, a directory and an
  // unreadable entry all end here.
  if (!std::filesystem::is_regular_file(path, error)) Fail(name, "no such file");
  const auto size = std::filesystem::file_size(path, error);
  if (error) Fail(name, "cannot be read: " + error.message());
  if (size > max_size) {
    Fail(name, "is " + std::to_string(size) + " bytes; at most " + std::to_string(max_size) +
                   " are accepted");
  }
  std::ifstream in(path, std::ios::binary);
  // The size was checked before this allocation, so an oversized file never gets a buffer.
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // The read must fill the buffer and then meet end of file, so a short read or a file that grew
  // after file_size is refused rather than taken in part.
  if (!in || in.peek() != std::ifstream::traits_type::eof()) Fail(name, "cannot be read");
  return bytes;
}

void WriteFileAtomically(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  const std::string name = path.string();
  std::filesystem::path temporary = path;
  // The temporary sits beside the target, so the rename below stays within one directory.
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // close() flushes the stream, so testing the stream only after it also catches a failed flush.
    out.close();
    if (!out) {
      std::error_code ignored;
      // The partial temporary is removed before failing, so no stray ".tmp" file is left beside
      // the target.
      std::filesystem::remove(temporary, ignored);
      Fail(name, "cannot be written");
    }
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  if (error) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    Fail(name, "cannot be written: " + error.message());
  }
}

}  // namespace issue_builder
