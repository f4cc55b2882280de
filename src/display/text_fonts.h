// The twelve 8x16 text fonts and the loading of the chosen one into the character generator.
#pragma once

#include <cstdint>

namespace skarnvale {

constexpr int kTextFontCount = 12;
constexpr int kTextFontBytes = 4096;

// 12 fonts of 256 characters x 16 rows, in font-index order (generated at build time).
extern const uint8_t TextFonts[kTextFontCount * kTextFontBytes];
// The names shown in the options panel: length-prefixed, at most 8 characters, 9 bytes each.
extern const uint8_t FontNames[kTextFontCount][9];

// The chosen font, 0..11 (a setting of the options panel).
extern uint16_t TextFontIndex;

// Loads font TextFontIndex into character-generator block 0 (codes 0..254), then hides the
// text cursor, which the load resets.
void LoadTextFont();

}  // namespace skarnvale
