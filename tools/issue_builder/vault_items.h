// The items that carry more than text: stored passwords (a locked section's and the game's)
// and programs (a native executable the reader writes to a file and runs).
//
//   item = locked vault HARBOUR     # the menu [menu vault] behind the password HARBOUR
//   item = game HARBOUR             # the maze game; its reward shows HARBOUR
//   item = program extras/demo      # the program in the issue folder's file extras/demo
//   item = program <build>/bonus    # a program the project's build makes (the folder that
//                                   # the builder's --programs option names)
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace issue_builder {

constexpr size_t kMaxPasswordLength = 24;
constexpr size_t kMaxProgramSize = 64000;
// A program item's file starting with this names a file of the programs folder.
constexpr std::string_view kBuiltProgramPrefix = "<build>/";

// A password as written on a manifest line (`place`): 1 to 24 characters that can be typed
// at the reader's prompt, printable ASCII without small letters (the prompt upper-cases
// what is typed).
std::string CheckedPassword(std::string_view word, const std::string& place);

// The bytes of a program item's file: in the issue folder, or in `programs_dir` for a name
// with the <build>/ prefix. Refused when missing, empty or over 64000 bytes.
std::vector<uint8_t> LoadProgram(const std::filesystem::path& issue_dir,
                                 const std::filesystem::path& programs_dir, std::string_view file,
                                 const std::string& place);

}  // namespace issue_builder
