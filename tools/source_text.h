// Small helpers for the line-oriented source files the build tools read.
#pragma once

#include <algorithm>
#include <string_view>
#include <vector>

namespace source_text {

// The text without the blanks and tabs around it.
inline std::string_view Trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// The words of the text, split at blanks and tabs.
inline std::vector<std::string_view> Words(std::string_view s) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while ((at = s.find_first_not_of(" \t", at)) != std::string_view::npos) {
    const size_t end = std::min(s.find_first_of(" \t", at), s.size());
    words.push_back(s.substr(at, end - at));
    at = end;
  }
  return words;
}

}  // namespace source_text
