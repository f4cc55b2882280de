// The twelve text fonts of the magazine: which console fonts each one is made from and how its
// glyphs are restyled. Used by psf_to_cp437 at build time.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace font_styles {

// One 8x16 character: its pixel rows from the top, bit 7 the leftmost pixel.
using Rows = std::array<uint8_t, 16>;

enum class Style {
  Plain,     // the source font as it is
  Antique,   // light strokes with bracketed serifs and worn, softened corners
  Broadway,  // heavy stems split by a hairline
  Roman,     // the VGA face with slab serifs
  Scrawl,    // hand-drawn: wobbling strokes, leaning and bobbing letters
  Script,    // slanted and rounded
  Thin,      // hairline strokes
};

struct TextFontRecipe {
  std::string_view name;
  // Console font files: the main font first, then fonts for the characters it lacks.
  std::array<std::string_view, 3> sources;
  Style style;
};

// In font-index order; the font at kStandardFont is the plain VGA face, whose line graphics
// every font shares.
extern const std::array<TextFontRecipe, 12> kTextFontRecipes;
constexpr int kStandardFont = 10;

// Line graphics, blocks and shades: B0h..DFh join across cells and never change.
constexpr bool IsLineGraphic(uint8_t code) { return code >= 0xB0 && code <= 0xDF; }

// The glyph of `code` in `style`. Only letters, digits, punctuation and the Greek and
// mathematical signs are restyled; the pictographs of 01h..1Fh, 7Fh and FEh, the line
// graphics and the blanks come back unchanged.
Rows Restyle(Style style, uint8_t code, const Rows& glyph);

}  // namespace font_styles
