/*
 * Checks the password a manifest line gives and loads the bytes of a program item, refusing either
 * at the manifest's place. A program's file comes from the issue folder, or from the programs
 * folder when its name starts with the <build>/ prefix, and it is refused when it is over the size
 * limit or empty.
 */
#include "issue_builder/vault_items.h"

#include "issue_builder/build_error.h"

namespace issue_builder {

std::string CheckedPassword(std::string_view word, const std::string& place) {
  if (word.empty() || word.size() > kMaxPasswordLength) {
    Fail(place, "a password has 1 to " + std::to_string(kMaxPasswordLength) +
                    " characters (the reader's prompt takes no more), not " +
                    std::to_string(word.size()));
  }
  // Small letters are tested first: they lie inside 33..126, so the general test would not catch
  // them. That test refuses space, DEL, and bytes of 0x80 and up, whichever way char is signed.
  for (const char c : word) {
    if (c >= 'a' && c <= 'z') {
      Fail(place, "the password \"" + std::string(word) +
                      "\" has small letters; the reader turns typed letters into capitals, so "
                      "write it in capitals");
    }
    if (c < 33 || c > 126) {
      Fail(place, "the password \"" + std::string(word) +
                      "\" has a character that is not a letter, digit or sign of plain ASCII");
    }
  }
  return std::string(word);
}

std::vector<uint8_t> LoadProgram(const std::filesystem::path& issue_dir,
                                 const std::filesystem::path& programs_dir, std::string_view file,
                                 const std::string& place) {
  std::filesystem::path path;
  // "<build>/bonus" is looked up as "bonus" under programs_dir.
  if (file.starts_with(kBuiltProgramPrefix)) {
    if (programs_dir.empty()) {
      Fail(place, "\"" + std::string(file) +
                      "\" names a program of the build, but the builder was given no "
                      "--programs folder");
    }
    path = SourcePath(programs_dir, file.substr(kBuiltProgramPrefix.size()), place);
  } else {
    path = SourcePath(issue_dir, file, place);
  }
  // With an error_code, file_size returns the largest uintmax_t on failure, which would pass the
  // size test, so a failed size is skipped here. The message's second file_size call is the
  // throwing overload.
  std::error_code error;
  if (std::filesystem::is_regular_file(path, error) &&
      std::filesystem::file_size(path, error) > kMaxProgramSize && !error) {
    Fail(place, path.string() + " has " + std::to_string(std::filesystem::file_size(path)) +
                    " bytes; a program may have at most " + std::to_string(kMaxProgramSize) +
                    " (the reader holds it in its 64 KB work buffer)");
  }
  // The size is tested first so that a file over the limit is named with its size. The limit is
  // passed to ReadSourceFile as well.
  const std::vector<uint8_t> bytes = ReadSourceFile(path, kMaxProgramSize);
  if (bytes.empty()) Fail(place, path.string() + " is empty; a program item needs a program");
  return bytes;
}

}  // namespace issue_builder
