// The PC character set (code page 437) and Unicode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The Unicode character that code page 437 code `c` shows (the graphic symbols for 0..31 and
// 127, as the VGA draws them).
char32_t Cp437ToUnicode(uint8_t c);
// The code for a Unicode character; -1 when code page 437 has none.
int UnicodeToCp437(char32_t u);
std::string Cp437ToUtf8(std::string_view text);
// Appends the UTF-8 encoding of u.
void AppendUtf8(std::string& out, char32_t u);

}  // namespace platform
