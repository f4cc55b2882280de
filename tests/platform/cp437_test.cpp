/*
 * Checks the code page 437 tables in both directions, the UTF-8 encoder, and the 8x16 and 8x8 BIOS
 * fonts built into the program. The round-trip tests send each code through Cp437ToUnicode and
 * back through UnicodeToCp437. The font tests take each glyph as a slice of its font array and
 * compare it with block elements, whose known shapes pin down code, row and bit order.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

#include "platform/bios_fonts.h"

namespace platform {
namespace {

// Code 0 is left out: it shows as a space, and the space maps back to 20h, so its round trip gives
// 32, as the next test checks.
TEST(Cp437Test, EveryCodeComesBackFromItsCharacter) {
  for (int code = 1; code < 256; ++code) {
    const char32_t u = Cp437ToUnicode(static_cast<uint8_t>(code));
    EXPECT_EQ(UnicodeToCp437(u), code)
        << "code " << code << " shows U+" << std::hex << static_cast<uint32_t>(u);
  }
}

TEST(Cp437Test, CodeZeroShowsAsTheSpaceWhichMapsBackToTwenty) {
  EXPECT_EQ(Cp437ToUnicode(0x00), U' ');
  EXPECT_EQ(UnicodeToCp437(U' '), 0x20);
}

TEST(Cp437Test, KnownCharacters) {
  struct Case {
    uint8_t code;
    char32_t u;
  };
  const Case cases[] = {
      {0x01, U'☺'}, {0x0A, U'◙'}, {0x10, U'►'}, {0x1F, U'▼'}, {0x41, U'A'}, {0x5C, U'\\'},
      {0x7E, U'~'}, {0x7F, U'⌂'}, {0x80, U'Ç'}, {0x9E, U'₧'}, {0xA9, U'⌐'}, {0xB0, U'░'},
      {0xB3, U'│'}, {0xC9, U'╔'}, {0xCD, U'═'}, {0xDB, U'█'}, {0xDF, U'▀'}, {0xE1, U'ß'},
      {0xE6, U'µ'}, {0xEA, U'Ω'}, {0xF9, U'∙'}, {0xFA, U'·'}, {0xFE, U'■'}, {0xFF, U'\u00A0'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp437ToUnicode(c.code), c.u) << "code " << static_cast<int>(c.code);
  }
}

TEST(Cp437Test, CharactersOutsideTheCodePageHaveNoCode) {
  // U'\0' has no code because code 0 only borrows the space, and Greek mu U+03BC is refused even
  // though E6h shows the look-alike micro sign U+00B5.
  for (const char32_t u : {U'\0', U'€', U'β', U'\u03BC', U'\uFFFD', U'\U0001F600'}) {
    EXPECT_EQ(UnicodeToCp437(u), -1) << "U+" << std::hex << static_cast<uint32_t>(u);
  }
}

TEST(Cp437Test, TextBecomesUtf8) {
  // The explicit length of 10 keeps the embedded NUL, which comes out as a space, and FFh becomes
  // the no-break space U+00A0.
  EXPECT_EQ(Cp437ToUtf8(std::string("\xC9\xCD\xBB Hi\x01\x00\xE1\xFF", 10)), "╔═╗ Hi☺ ß\u00A0");
  EXPECT_EQ(Cp437ToUtf8(""), "");
}

TEST(Cp437Test, Utf8EncodingAtEachLengthBoundary) {
  struct Case {
    char32_t u;
    const char* bytes;
  };
  const Case cases[] = {
      {U'\x7F', "\x7F"},
      {U'\u0080', "\xC2\x80"},
      {U'\u07FF', "\xDF\xBF"},
      {U'\u0800', "\xE0\xA0\x80"},
      {U'\uFFFF', "\xEF\xBF\xBF"},
      {U'\U00010000', "\xF0\x90\x80\x80"},
      {U'\U0010FFFF', "\xF4\x8F\xBF\xBF"},
      {char32_t{0xD800}, "\xEF\xBF\xBD"},  // a surrogate has no encoding
      {char32_t{0x110000}, "\xEF\xBF\xBD"},
  };
  // Each case starts from "x", so the test also proves that AppendUtf8 appends to the string
  // instead of replacing it.
  for (const Case& c : cases) {
    std::string out = "x";
    AppendUtf8(out, c.u);
    EXPECT_EQ(out, std::string("x") + c.bytes) << "U+" << std::hex << static_cast<uint32_t>(c.u);
  }
}

// The fonts converted at build time.
std::span<const uint8_t> Glyph8x16(uint8_t code) {
  // A glyph is 16 consecutive bytes, one per row, so 'A' (65) starts at byte 65 * 16 = 1040.
  return std::span<const uint8_t>(kBiosFont8x16).subspan(code * 16u, 16);
}
std::span<const uint8_t> Glyph8x8(uint8_t code) {
  // The 8x8 font uses 8 bytes a code, so 'A' starts at byte 520.
  return std::span<const uint8_t>(kBiosFont8x8).subspan(code * 8u, 8);
}
bool IsBlank(std::span<const uint8_t> glyph) {
  return std::all_of(glyph.begin(), glyph.end(), [](uint8_t row) { return row == 0; });
}
bool AllRows(std::span<const uint8_t> glyph, uint8_t value) {
  return std::all_of(glyph.begin(), glyph.end(), [value](uint8_t row) { return row == value; });
}

TEST(BiosFontTest, LettersAreDrawnAndDistinct) {
  // Both helpers share one signature, so each check runs once per font.
  for (const auto glyph : {Glyph8x16, Glyph8x8}) {
    EXPECT_FALSE(IsBlank(glyph('A')));
    EXPECT_FALSE(std::ranges::equal(glyph('A'), glyph('B')));
    EXPECT_FALSE(std::ranges::equal(glyph('A'), glyph('a')));
  }
}

TEST(BiosFontTest, BlankCodes) {
  // FFh is blank like the space because it shows as the no-break space.
  for (const uint8_t code : {uint8_t{0x00}, uint8_t{0x20}, uint8_t{0xFF}}) {
    EXPECT_TRUE(IsBlank(Glyph8x16(code))) << "code " << static_cast<int>(code);
    EXPECT_TRUE(IsBlank(Glyph8x8(code))) << "code " << static_cast<int>(code);
  }
}

// The block elements fix the layout: characters in code order, rows from the top, bit 7 the
// leftmost pixel.
TEST(BiosFontTest, BlockElementsFixCodeOrderRowOrderAndBitOrder) {
  for (const auto glyph : {Glyph8x16, Glyph8x8}) {
    EXPECT_TRUE(AllRows(glyph(0xDB), 0xFF));  // full block
    // 0xF0 is the left half only if bit 7 is the leftmost pixel.
    EXPECT_TRUE(AllRows(glyph(0xDD), 0xF0));  // left half
    EXPECT_TRUE(AllRows(glyph(0xDE), 0x0F));  // right half
    const auto upper = glyph(0xDF);
    EXPECT_EQ(upper.front(), 0xFF);
    EXPECT_EQ(upper.back(), 0x00);
    const auto lower = glyph(0xDC);
    EXPECT_EQ(lower.front(), 0x00);
    EXPECT_EQ(lower.back(), 0xFF);
  }
}

// Text mode shows every code, the graphic symbols of the control codes included.
TEST(BiosFontTest, EveryVisibleCodeHasAGlyphIn8x16) {
  std::string blank;
  // The loop stops at 254 because FFh is meant to be blank, and collecting the codes into a string
  // lets one failure name every blank code.
  for (int code = 1; code < 255; ++code) {
    if (code != 0x20 && IsBlank(Glyph8x16(static_cast<uint8_t>(code)))) {
      blank += " " + std::to_string(code);
    }
  }
  EXPECT_EQ(blank, "") << "blank codes:" << blank;
}

}  // namespace
}  // namespace platform
