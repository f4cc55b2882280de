// Reading UTF-8 source text into the PC character set (code page 437), shared by the text
// screens and the articles.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace issue_builder {

// Decodes one UTF-8 character at `at`, advancing it; -1 for a malformed sequence.
int32_t NextCodePoint(std::span<const uint8_t> bytes, size_t& at);

// The value of a hexadecimal digit, -1 for any other character.
int HexDigit(int32_t u);

// The code page 437 code of a character; refused at `place` when the set has none.
uint8_t Cp437Code(int32_t u, const std::string& place);

}  // namespace issue_builder
