/*
 * Tests the compiled-in text fonts and LoadTextFont. The data tests read glyphs straight from
 * TextFonts, 16 bytes per character and kTextFontBytes per font. They check the blanks, the
 * length-prefixed names, how far the fonts differ, and the line graphics each font shares with the
 * standard font. LoadTextFontTest boots a machine in text mode 3 and marks code 255 of
 * character-generator block 0. After each LoadTextFont it compares block 0 with the glyph table.
 * TearDown puts TextFontIndex back to the standard font so no test leaves another font selected.
 */
#include "display/text_fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"
#include "platform/render.h"
#include "platform/vga.h"

namespace skarnvale {
namespace {

// Index of "Standard" in the name list below: Antique is 0 and Thin is 11.
constexpr int kStandard = 10;

std::span<const uint8_t> Glyph(int font, int code) {
  // Byte offset is font * kTextFontBytes + code * 16; for example, font 2 code 'A' (65) starts
  // 1040 bytes into font 2.
  return std::span<const uint8_t>(TextFonts).subspan(
      static_cast<size_t>(font * kTextFontBytes + code * 16), 16);
}

bool IsBlank(std::span<const uint8_t> rows) {
  return std::all_of(rows.begin(), rows.end(), [](uint8_t row) { return row == 0; });
}

// The 16 rows of character `code` in character-generator block 0.
std::span<const uint8_t> Loaded(int code) {
  // Each character slot in font memory is 32 bytes apart, of which the first 16 rows are read;
  // code 255 starts at byte 8160.
  return std::span<const uint8_t>(platform::FontMemory() + code * 32, 16);
}

TEST(TextFontData, EveryFontHasBlank255AndDrawsLettersAndDigits) {
  const std::string drawn =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.,!?\x84\x94\x8F";
  for (int font = 0; font < kTextFontCount; ++font) {
    SCOPED_TRACE(font);
    EXPECT_TRUE(IsBlank(Glyph(font, 0xFF)));
    EXPECT_TRUE(IsBlank(Glyph(font, ' ')));
    for (char c : drawn) {
      const auto code = static_cast<uint8_t>(c);
      EXPECT_FALSE(IsBlank(Glyph(font, code))) << "code " << static_cast<int>(code);
    }
  }
}

TEST(TextFontData, NamesAreLengthPrefixedInIndexOrder) {
  constexpr std::array<std::string_view, kTextFontCount> kNames = {
      "Antique", "Brodway", "Courier", "Lite",     "Medieval", "Modern",
      "Roman",   "Sans",    "Scrawl",  "Script",   "Standard", "Thin"};
  for (int font = 0; font < kTextFontCount; ++font) {
    const uint8_t* entry = FontNames[font];
    // The length byte must be at most 8, the length of "Medieval", the longest name.
    ASSERT_LE(entry[0], 8);
    EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(entry + 1), entry[0]), kNames[font]);
  }
}

// Every font has a style of its own: any two differ in most of their letters and digits.
TEST(TextFontData, FontsDifferInMostLetters) {
  std::string letters;
  for (char c = 'A'; c <= 'Z'; ++c) letters += c;
  for (char c = 'a'; c <= 'z'; ++c) letters += c;
  for (char c = '0'; c <= '9'; ++c) letters += c;
  for (int a = 0; a < kTextFontCount; ++a) {
    for (int b = a + 1; b < kTextFontCount; ++b) {
      size_t different = 0;
      for (char c : letters) {
        const auto code = static_cast<uint8_t>(c);
        if (!std::ranges::equal(Glyph(a, code), Glyph(b, code))) ++different;
      }
      // With 62 letters and digits, 62 * 3 / 4 truncates to 46, so at least 46 glyphs must differ
      // for each pair.
      EXPECT_GE(different, letters.size() * 3 / 4) << "fonts " << a << " and " << b;
    }
  }
}

// Frames and shades join across cells in every font: the line graphics are the standard
// font's, whose lines run to the cell's edges.
TEST(TextFontData, LineGraphicsAreTheStandardFontsAndReachTheEdges) {
  for (int font = 0; font < kTextFontCount; ++font) {
    for (int code : {0xB3, 0xC4, 0xC5, 0xCD, 0xBA, 0xDB, 0xB1}) {
      EXPECT_TRUE(std::ranges::equal(Glyph(font, code), Glyph(kStandard, code)))
          << "font " << font << " code " << code;
    }
  }
  const auto vertical = Glyph(kStandard, 0xB3);
  EXPECT_NE(vertical.front(), 0);
  // The first and last rows being equal and non-zero makes the vertical line continue into the
  // cells above and below.
  EXPECT_EQ(vertical.front(), vertical.back());
  const auto horizontal = Glyph(kStandard, 0xC4);
  // A row of 0xFF sets all eight pixel columns, so the horizontal line meets its neighbours on
  // both sides.
  EXPECT_TRUE(std::ranges::any_of(horizontal, [](uint8_t row) { return row == 0xFF; }));
  EXPECT_TRUE(std::ranges::all_of(Glyph(kStandard, 0xDB), [](uint8_t row) { return row == 0xFF; }));
}

class LoadTextFontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Boot(platform::MachineConfig{}, nullptr);
    platform::BiosSetMode(0x03);
    // A mark in code 255 shows whether a load touched it.
    const std::array<uint8_t, 16> mark = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55,
                                          0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    platform::BiosLoadUserFont(mark.data(), 1, 255, 16, 0);
    // The mark is read back from font memory, so later comparisons use the bytes the generator
    // actually holds.
    marked_.assign(Loaded(255).begin(), Loaded(255).end());
  }
  void TearDown() override { TextFontIndex = kStandard; }

  // Codes 0..254 of block 0 are font `font`'s, code 255 is still the mark, the cursor is off.
  void ExpectLoaded(int font) {
    for (int code = 0; code < 255; ++code) {
      ASSERT_TRUE(std::ranges::equal(Loaded(code), Glyph(font, code))) << "code " << code;
    }
    EXPECT_TRUE(std::ranges::equal(Loaded(255), marked_));
    // Bit 5 of CRTC register 0x0A is the cursor-disable bit.
    EXPECT_NE(platform::CrtcRegister(0x0A) & 0x20, 0) << "text cursor shown";
  }

  std::vector<uint8_t> marked_;
};

TEST_F(LoadTextFontTest, LoadsCodes0To254OfTheChosenFont) {
  for (int font : {0, 4, 11, kStandard}) {
    SCOPED_TRACE(font);
    TextFontIndex = static_cast<uint16_t>(font);
    LoadTextFont();
    ExpectLoaded(font);
  }
}

TEST_F(LoadTextFontTest, OutOfRangeIndexLoadsTheLastFont) {
  // 12 is the first index past the last font, and 0xFFFF is the largest uint16_t; both must fall
  // back to font 11.
  for (uint16_t index : {uint16_t{12}, uint16_t{0xFFFF}}) {
    SCOPED_TRACE(index);
    TextFontIndex = index;
    LoadTextFont();
    ExpectLoaded(kTextFontCount - 1);
  }
}

// A font change shows at once on everything already on the screen.
TEST_F(LoadTextFontTest, ChangesTheShownTextWithoutRedrawing) {
  uint8_t* text = platform::TextMemory();
  const std::string line = "Every character changes";
  for (size_t i = 0; i < line.size(); ++i) {
    text[i * 2] = static_cast<uint8_t>(line[i]);
    // Each text cell is a character byte followed by an attribute byte; 0x07 is light grey on
    // black.
    text[i * 2 + 1] = 0x07;
  }
  TextFontIndex = kStandard;
  LoadTextFont();
  std::vector<uint32_t> before, after;
  int width = 0, height = 0;
  platform::RenderRgb(before, width, height);
  TextFontIndex = 2;
  LoadTextFont();
  platform::RenderRgb(after, width, height);
  // The rendered pixels change while the text bytes stay the same, so the change comes only from
  // the reloaded character generator.
  EXPECT_NE(before, after);
  EXPECT_EQ(platform::VisibleTextScreen().substr(0, line.size()), line);
}

}  // namespace
}  // namespace skarnvale
