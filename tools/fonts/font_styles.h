// The twelve text fonts of the magazine: which console fonts each one is made from and how its
// glyphs are restyled. Used by psf_to_cp437 at build time.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace font_styles {

// One 8x16 character: its pixel rows from the top, bit 7 the leftmost pixel.
using Rows = std::array<uint8_t, 16>;

// How a font's glyphs are changed; the fonts whose source has the style already are Plain.
enum class Style {
  Plain,     // the source font as it is
  Antique,   // hairline strokes, serifs, softened corners and old-style figures
  Broadway,  // fat stems; capitals with a hairline inline
  Modern,    // square and even: strokes two pixels thick both ways
  Roman,     // serifs on heavier stems
  Scrawl,    // hand-drawn: letters leaning and bobbing, some ending in a flick
  Script,    // slanted and rounded, small letters running on in a flick
};

struct TextFontRecipe {
  std::string_view name;
  // Console font files: the main font first, then fonts for the characters it lacks.
  std::array<std::string_view, 4> sources;
  // Only the main font's codes 01h..7Eh are used: it is laid out for another code page, or
  // its other characters do not match its style.
  bool mainAsciiOnly;
  Style style;
};

// In font-index order; the font at kStandardFont is the plain VGA face, whose line graphics
// every font shares.
extern const std::array<TextFontRecipe, 12> kTextFontRecipes;
constexpr int kStandardFont = 10;

// Line graphics, blocks and shades: B0h..DFh join across cells and never change.
constexpr bool IsLineGraphic(uint8_t code) { return code >= 0xB0 && code <= 0xDF; }

// The plain letter of an accented letter of code page 437 ('a' for 84h, a with diaeresis);
// 0 for any other code.
char BaseLetter(uint8_t code);

// Accented letter `code` drawn on another font's plain letter `base`: the accent, or the
// cedilla, is taken from `accented`, a font's glyph for `code` whose plain letter is `plain`.
// Empty when the accent cannot be told apart from the letter in `accented`.
std::optional<Rows> Accent(uint8_t code, const Rows& base, const Rows& accented,
                           const Rows& plain);

// The glyph of `code` in `style`. Only letters, digits, punctuation and the Greek and
// mathematical signs are restyled; the pictographs of 01h..1Fh, 7Fh and FEh, the line
// graphics and the blanks come back unchanged.
Rows Restyle(Style style, uint8_t code, const Rows& glyph);

}  // namespace font_styles
