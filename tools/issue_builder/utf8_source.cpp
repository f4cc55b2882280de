/*
 * Decodes UTF-8 one code point at a time, reads hex digit values, and maps code points to code
 * page 437, refusing a character the set lacks by its U+ code.
 */
#include "issue_builder/utf8_source.h"

#include <array>
#include <cstdio>

#include "issue_builder/build_error.h"
#include "platform/cp437.h"

namespace issue_builder {

int32_t NextCodePoint(std::span<const uint8_t> bytes, size_t& at) {
  // The caller must keep `at` below bytes.size(). On a malformed sequence `at` is left past the
  // lead byte and past any continuation bytes already read.
  const uint8_t lead = bytes[at++];
  if (lead < 0x80) return lead;
  // Leads 0x80 to 0xC1 (continuation bytes and the overlong two-byte leads) give -1. F5 and above
  // fall into the E0 case and are refused on the next line.
  const int extra = lead >= 0xF0 && lead < 0xF5 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : -1;
  if (extra < 0 || lead >= 0xF5) return -1;
  // The mask keeps the lead's payload bits. For E2 82 AC: 0x2, then 0x2<<6|0x02 = 0x82, then
  // 0x82<<6|0x2C = 0x20AC.
  int32_t u = lead & (0x3F >> extra);
  for (int i = 0; i < extra; ++i) {
    if (at >= bytes.size() || (bytes[at] & 0xC0) != 0x80) return -1;
    u = u << 6 | (bytes[at++] & 0x3F);
  }
  static constexpr std::array<int32_t, 4> kSmallest = {0, 0x80, 0x800, 0x10000};
  // Refuses overlong forms (E0 80 80 decodes to 0, below 0x800), values past U+10FFFF, and UTF-16
  // surrogates.
  if (u < kSmallest[static_cast<size_t>(extra)] || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) {
    return -1;
  }
  return u;
}

int HexDigit(int32_t u) {
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  return -1;
}

uint8_t Cp437Code(int32_t u, const std::string& place) {
  const int c = platform::UnicodeToCp437(static_cast<char32_t>(u));
  if (c >= 0) return static_cast<uint8_t>(c);
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(u));
  std::string shown;
  // The character itself is quoted only when it is not a control character or DEL.
  if (u >= 0x20 && u != 0x7F) {
    shown = " \"";
    platform::AppendUtf8(shown, static_cast<char32_t>(u));
    shown += "\"";
  }
  Fail(place, code + shown + " has no form in the PC character set (code page 437)");
}

}  // namespace issue_builder
