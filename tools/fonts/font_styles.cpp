// Glyph transformations that give the text fonts their styles. They work on whole 8x16 cells;
// every one keeps the glyph inside its cell and leaves a blank glyph blank.
#include "font_styles.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <utility>

namespace font_styles {

// Courier and Medieval come from Greek fonts and Thin from one without Latin accents, so only
// their ASCII is used; their accented letters take the accents of the fonts after them (for
// Medieval's ring, Fixed16's, which stands apart from its letter).
// clang-format off
const std::array<TextFontRecipe, 12> kTextFontRecipes = {{
    {"Antique",  {"FullGreek-VGA16.psf.gz", "Uni2-VGA16.psf.gz"}, false, Style::Antique},
    {"Brodway",  {"FullGreek-VGA16.psf.gz", "Uni2-VGA16.psf.gz"}, false, Style::Broadway},
    {"Courier",  {"grcourier.psf.gz", "FullGreek-Fixed16.psf.gz", "Uni2-Fixed16.psf.gz"},
                 true, Style::Plain},
    {"Lite",     {"FullGreek-Fixed16.psf.gz", "Uni2-Fixed16.psf.gz"}, false, Style::Plain},
    {"Medieval", {"gr737-9x16-medieval.psf.gz", "FullGreek-VGA16.psf.gz", "Uni2-VGA16.psf.gz",
                  "FullGreek-Fixed16.psf.gz"}, true, Style::Plain},
    {"Modern",   {"FullGreek-TerminusBold16.psf.gz", "Uni2-TerminusBold16.psf.gz"}, false,
                 Style::Modern},
    {"Roman",    {"FullGreek-Fixed16.psf.gz", "Uni2-Fixed16.psf.gz"}, false, Style::Roman},
    {"Sans",     {"FullGreek-Terminus16.psf.gz", "Uni2-Terminus16.psf.gz"}, false, Style::Plain},
    {"Scrawl",   {"FullGreek-Terminus16.psf.gz", "Uni2-Terminus16.psf.gz"}, false,
                 Style::Scrawl},
    {"Script",   {"FullGreek-Fixed16.psf.gz", "Uni2-Fixed16.psf.gz"}, false, Style::Script},
    {"Standard", {"FullGreek-VGA16.psf.gz", "Uni2-VGA16.psf.gz"}, false, Style::Plain},
    {"Thin",     {"ka8x16thin-1.psf.gz", "FullGreek-Fixed16.psf.gz", "Uni2-Fixed16.psf.gz"},
                 true, Style::Plain},
}};
// clang-format on

namespace {

constexpr int kHeight = 16;
constexpr int kWidth = 8;

// A cell's pixels by row and column; anything outside the cell reads as clear.
class Cell {
 public:
  explicit Cell(const Rows& rows) : rows_(rows) {}

  bool operator()(int row, int column) const {
    if (row < 0 || row >= kHeight || column < 0 || column >= kWidth) return false;
    return (rows_[static_cast<size_t>(row)] >> (7 - column) & 1) != 0;
  }
  void Set(int row, int column, bool on) {
    if (row < 0 || row >= kHeight || column < 0 || column >= kWidth) return;
    const auto bit = static_cast<uint8_t>(0x80 >> column);
    uint8_t& byte = rows_[static_cast<size_t>(row)];
    byte = on ? static_cast<uint8_t>(byte | bit) : static_cast<uint8_t>(byte & ~bit);
  }
  // The length of the horizontal run of set pixels through (row, column); 0 if clear.
  int RunLength(int row, int column) const {
    if (!(*this)(row, column)) return 0;
    int left = column;
    int right = column;
    while ((*this)(row, left - 1)) --left;
    while ((*this)(row, right + 1)) ++right;
    return right - left + 1;
  }
  const Rows& rows() const { return rows_; }

 private:
  Rows rows_;
};

bool IsBlank(const Rows& rows) {
  return std::all_of(rows.begin(), rows.end(), [](uint8_t row) { return row == 0; });
}

// The first and last rows with pixels; {16, -1} for a blank glyph.
std::pair<int, int> RowSpan(const Rows& rows) {
  int top = kHeight;
  int bottom = -1;
  for (int row = 0; row < kHeight; ++row) {
    if (rows[static_cast<size_t>(row)] == 0) continue;
    top = std::min(top, row);
    bottom = row;
  }
  return {top, bottom};
}

// The leftmost and rightmost columns in use, over all rows; {8, -1} for a blank glyph.
std::pair<int, int> ColumnSpan(const Rows& rows) {
  uint8_t all = 0;
  for (uint8_t row : rows) all = static_cast<uint8_t>(all | row);
  int left = kWidth;
  int right = -1;
  for (int column = 0; column < kWidth; ++column) {
    if ((all >> (7 - column) & 1) == 0) continue;
    left = std::min(left, column);
    right = column;
  }
  return {left, right};
}

// The rows of the glyph's topmost part: from its first row with pixels to the row before the
// next empty one. Nothing when no empty row separates that part from the rest of the glyph.
std::optional<std::pair<int, int>> TopPart(const Rows& rows) {
  const auto [top, bottom] = RowSpan(rows);
  for (int row = top; row < bottom; ++row) {
    if (rows[static_cast<size_t>(row + 1)] == 0) return std::pair{top, row};
  }
  return std::nullopt;
}

// Shifts row `row` by `by` columns (positive: right); pixels pushed out of the cell are lost.
uint8_t ShiftRow(uint8_t row, int by) {
  return by >= 0 ? static_cast<uint8_t>(row >> by) : static_cast<uint8_t>(row << -by);
}

// Division rounding towards minus infinity.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// A small deterministic hash, so that the irregular styles come out the same in every build.
uint32_t Hash(uint32_t a, uint32_t b) {
  uint32_t x = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA6Bu;
  x ^= x >> 15;
  x *= 0x2C1B3C6Du;
  x ^= x >> 12;
  return x;
}

// Moves the part of the glyph above row `row` down by one row, dropping row `row`.
void DropRow(Rows& rows, int row) {
  for (int r = row; r > 0; --r) rows[static_cast<size_t>(r)] = rows[static_cast<size_t>(r - 1)];
  rows[0] = 0;
}

// Makes the glyph `count` rows shorter, keeping its bottom row where it is. Each time the row
// that loses least goes: a row that repeats a neighbour, else one whose pixels all continue
// a vertical stroke, nearest the middle of the glyph; bars and diagonals are kept longest.
void Squash(Rows& rows, int count) {
  for (; count > 0; --count) {
    const auto [top, bottom] = RowSpan(rows);
    if (bottom - top < 2) return;
    const Cell in(rows);
    const int middle = top + bottom;  // twice the middle row
    int best = -1;
    int bestCost = 0;
    for (int row = top + 1; row < bottom; ++row) {
      int cost = 0;
      if (rows[static_cast<size_t>(row)] != rows[static_cast<size_t>(row - 1)] &&
          rows[static_cast<size_t>(row)] != rows[static_cast<size_t>(row + 1)]) {
        for (int column = 0; column < kWidth; ++column) {
          if (in(row, column) && !in(row - 1, column) && !in(row + 1, column)) cost += 2;
        }
        ++cost;
      }
      cost = cost * 64 + std::abs(2 * row - middle);
      if (best < 0 || cost < bestCost) {
        best = row;
        bestCost = cost;
      }
    }
    DropRow(rows, best);
  }
}

// ---- Styles ----

// Hairline strokes: of two pixels side by side the one towards the glyph's middle goes, so
// 2-pixel stems and diagonals become single lines while bars keep their length and the
// letter its width.
Rows ThinStrokes(const Rows& glyph) {
  const Cell in(glyph);
  Cell out(glyph);
  const auto [left, right] = ColumnSpan(glyph);
  const int middle2 = left + right;  // twice the middle column
  for (int row = 0; row < kHeight; ++row) {
    for (int column = 0; column + 1 < kWidth; ++column) {
      if (!in(row, column) || in.RunLength(row, column) != 2 || in(row, column - 1)) continue;
      // The pair is (column, column + 1); keep its outer pixel.
      out.Set(row, 2 * column + 1 < middle2 ? column + 1 : column, false);
    }
  }
  return out.rows();
}

// The ends of vertical strokes get short horizontal feet: where a stroke at most `stem`
// pixels wide and at least `length` long ends with nothing below it (or above it), it gains
// a pixel on each side that is free.
Rows AddSerifs(const Rows& glyph, int stem, int length) {
  const Cell in(glyph);
  Cell out(glyph);
  for (int row = 0; row < kHeight; ++row) {
    for (int column = 0; column < kWidth; ++column) {
      if (!in(row, column) || in.RunLength(row, column) > stem) continue;
      for (int direction : {1, -1}) {  // 1: the stroke ends at its bottom; -1: at its top
        const int beyond = row + direction;
        if (in(beyond, column - 1) || in(beyond, column) || in(beyond, column + 1)) continue;
        bool stroke = true;
        for (int k = 1; k < length; ++k) stroke = stroke && in(row - k * direction, column);
        if (!stroke) continue;
        for (int side : {-1, 1}) {
          const int at = column + side;
          if (in(row, at) || in(row - direction, at) || in(row, at + side)) continue;
          out.Set(row, at, true);
        }
      }
    }
  }
  return out.rows();
}

// Rounds outer corners: where a stroke turns a right angle and nothing else touches the
// corner pixel, the pixel goes and the two arms meet diagonally. Arms must run on for three
// pixels, so dots, spurs and short ends keep their shape.
Rows Soften(const Rows& glyph) {
  const Cell in(glyph);
  Cell out(glyph);
  for (int row = 0; row < kHeight; ++row) {
    for (int column = 0; column < kWidth; ++column) {
      if (!in(row, column)) continue;
      for (int dr : {-1, 1}) {
        for (int dc : {-1, 1}) {
          bool arms = true;
          for (int k = 1; k <= 3; ++k) {
            arms = arms && in(row + k * dr, column) && in(row, column + k * dc);
          }
          const bool open = !in(row - dr, column) && !in(row, column - dc) &&
                            !in(row - dr, column - dc) && !in(row - dr, column + dc) &&
                            !in(row + dr, column - dc);
          if (arms && open) out.Set(row, column, false);
        }
      }
    }
  }
  return out.rows();
}

// Heavier vertical strokes: every pixel also sets the one to its right, unless that would
// close the gap to the next stroke, so counters stay open and bars keep their height.
Rows WidenStems(const Rows& glyph) {
  const Cell in(glyph);
  Cell out(glyph);
  for (int row = 0; row < kHeight; ++row) {
    for (int column = 0; column + 1 < kWidth; ++column) {
      if (in(row, column) && !in(row, column + 2)) out.Set(row, column + 1, true);
    }
  }
  return out.rows();
}

// Heavier horizontal strokes: bars of three or more pixels also fill the row below them,
// unless that would close the gap to the next stroke, so that every stroke is two pixels
// thick each way.
Rows ThickenBars(const Rows& glyph) {
  const Cell in(glyph);
  Cell out(glyph);
  for (int row = 0; row + 1 < kHeight; ++row) {
    for (int column = 0; column < kWidth; ++column) {
      if (in.RunLength(row, column) >= 3 && !in(row + 2, column)) out.Set(row + 1, column, true);
    }
  }
  return out.rows();
}

// A hairline down the middle of the stems three pixels wide, where a stem runs for at
// least three rows.
Rows Inline(const Rows& glyph) {
  const Cell in(glyph);
  Cell out(glyph);
  const auto stem = [&](int row, int column) {
    return in.RunLength(row, column) == 3 && in(row, column - 1) && in(row, column + 1);
  };
  for (int row = 0; row < kHeight; ++row) {
    for (int column = 1; column + 1 < kWidth; ++column) {
      if (!stem(row, column)) continue;
      const bool up = stem(row - 1, column);
      const bool down = stem(row + 1, column);
      if ((up && down) || (up && stem(row - 2, column)) || (down && stem(row + 2, column))) {
        out.Set(row, column, false);
      }
    }
  }
  return out.rows();
}

// Slants the glyph: one column to the right (`lean` 1) or left (-1) every `step` rows up from
// `baseline`, the other way below it. The slanted glyph is then moved as a whole to fit the
// cell; a glyph too wide for the slant gets a gentler one.
Rows Slant(const Rows& glyph, int baseline, int step, int lean) {
  for (int gentler = step; gentler <= kHeight * 2; gentler += 2) {
    // Work in 16 columns, the glyph starting in the middle eight.
    std::array<uint16_t, kHeight> wide{};
    uint16_t all = 0;
    for (int row = 0; row < kHeight; ++row) {
      const int shift = lean * FloorDiv(baseline - row + gentler / 2, gentler);
      const auto placed = static_cast<uint16_t>(glyph[static_cast<size_t>(row)] << 4);
      wide[static_cast<size_t>(row)] =
          static_cast<uint16_t>(shift >= 0 ? placed >> shift : placed << -shift);
      all = static_cast<uint16_t>(all | wide[static_cast<size_t>(row)]);
    }
    int left = 16;
    int right = -1;
    for (int column = 0; column < 16; ++column) {
      if ((all >> (15 - column) & 1) == 0) continue;
      left = std::min(left, column);
      right = column;
    }
    if (right - left >= kWidth) continue;
    // Keep the glyph where it was unless that cuts it, then move it just enough.
    int offset = 4;
    if (left < offset) offset = left;
    if (right > offset + kWidth - 1) offset = right - (kWidth - 1);
    Rows out{};
    for (int row = 0; row < kHeight; ++row) {
      out[static_cast<size_t>(row)] =
          static_cast<uint8_t>(wide[static_cast<size_t>(row)] >> (8 - offset));
    }
    return out;
  }
  return glyph;
}

// The pen runs on past the lowest end of a vertical stroke in a flick to the lower right,
// where the cell has room for it.
Rows Flick(const Rows& glyph) {
  const Cell in(glyph);
  Cell out(glyph);
  for (int row = kHeight - 2; row >= 2; --row) {
    for (int column = kWidth - 2; column >= 0; --column) {
      if (!in(row, column) || !in(row - 1, column) || !in(row - 2, column)) continue;
      if (in(row + 1, column - 1) || in(row + 1, column) || in(row + 1, column + 1) ||
          in(row, column + 1)) {
        continue;
      }
      out.Set(row, column + 1, true);
      return out.rows();
    }
  }
  return glyph;
}

// A hand-drawn look: each letter sits a little high or low, and some end in a flick.
Rows Handwrite(const Rows& glyph, uint8_t code) {
  Rows out = glyph;
  // Bob up or down by a row where the cell has room.
  const int bob = static_cast<int>(Hash(code, 0) % 3) - 1;
  if ((bob < 0 && glyph.front() == 0) || (bob > 0 && glyph.back() == 0)) {
    out.fill(0);
    for (int row = 0; row < kHeight; ++row) {
      const int from = row - bob;
      if (from >= 0 && from < kHeight) {
        out[static_cast<size_t>(row)] = glyph[static_cast<size_t>(from)];
      }
    }
  }
  return Hash(code, 1) % 2 == 0 ? out : Flick(out);
}

// Old-style figures: 0, 1 and 2 shrink to the height of the small letters, 3, 4, 5, 7 and 9
// hang below the line by as much, 6 and 8 stay as they are.
Rows OldStyleFigure(const Rows& glyph, uint8_t code) {
  if (code < '0' || code > '9' || code == '6' || code == '8') return glyph;
  const auto [top, bottom] = RowSpan(glyph);
  const int height = bottom - top + 1;
  const int lower = height - (height * 7 + 5) / 10;
  Rows out = glyph;
  if (code <= '2') {
    Squash(out, lower);
    return out;
  }
  const int drop = std::min(lower, kHeight - 1 - bottom);
  for (int row = kHeight - 1; row >= 0; --row) {
    out[static_cast<size_t>(row)] = row >= drop ? glyph[static_cast<size_t>(row - drop)] : 0;
  }
  return out;
}

bool IsStyled(uint8_t code) {
  return (code >= 0x21 && code <= 0x7E) || (code >= 0x80 && code <= 0xAF) ||
         (code >= 0xE0 && code <= 0xFD);
}

// Letters of the Latin and Greek alphabets (serifs belong on these, not on signs).
bool IsLetter(uint8_t code) {
  return (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z') || BaseLetter(code) != 0 ||
         code == 0x91 || code == 0x92 || (code >= 0xE0 && code <= 0xEB);
}

// Capital letters, Latin and Greek.
bool IsCapital(uint8_t code) {
  const char base = BaseLetter(code);
  return (code >= 'A' && code <= 'Z') || (base >= 'A' && base <= 'Z') || code == 0x92 ||
         code == 0xE2 || code == 0xE4 || code == 0xE8 || code == 0xE9 || code == 0xEA;
}

}  // namespace

char BaseLetter(uint8_t code) {
  // 80h..A5h; '-' where the code is no accented letter.
  constexpr std::string_view kBases = "CueaaaaceeeiiiAAE--ooouuyOU-----aiounN";
  if (code < 0x80 || code >= 0x80 + kBases.size()) return 0;
  const char base = kBases[code - 0x80];
  return base == '-' ? 0 : base;
}

std::optional<Rows> Accent(uint8_t code, const Rows& base, const Rows& accented,
                           const Rows& plain) {
  const char letter = BaseLetter(code);
  if (letter == 0 || IsBlank(base) || IsBlank(plain)) return std::nullopt;
  Rows body = base;
  // Accents sit on a dotless i.
  if (letter == 'i') {
    if (const auto dot = TopPart(body)) {
      for (int row = dot->first; row <= dot->second; ++row) body[static_cast<size_t>(row)] = 0;
    }
  }
  const bool cedilla = code == 0x80 || code == 0x87;
  // The accent's rows in `accented`, and the row of `body` where they start.
  int first = 0;
  int last = 0;
  int at = 0;
  if (cedilla) {
    first = RowSpan(plain).second + 1;
    last = kHeight - 1;
    at = RowSpan(body).second + 1;
  } else {
    const auto part = TopPart(accented);
    if (!part) return std::nullopt;
    first = part->first;
    last = part->second;
    const int height = last - first + 1;
    // One empty row between accent and letter; tall letters are shortened to make room.
    Squash(body, height + 1 - RowSpan(body).first);
    at = std::max(0, RowSpan(body).first - 1 - height);
  }
  bool any = false;
  for (int row = first; row <= last; ++row) any = any || accented[static_cast<size_t>(row)] != 0;
  if (!any) return std::nullopt;
  // The accent keeps its place relative to the middle of the letter.
  const auto [bodyLeft, bodyRight] = ColumnSpan(body);
  const auto [plainLeft, plainRight] = ColumnSpan(plain);
  const int shift = FloorDiv(bodyLeft + bodyRight - plainLeft - plainRight, 2);
  for (int row = first; row <= last && at + row - first < kHeight; ++row) {
    uint8_t& target = body[static_cast<size_t>(at + row - first)];
    target = static_cast<uint8_t>(target | ShiftRow(accented[static_cast<size_t>(row)], shift));
  }
  return body;
}

Rows Restyle(Style style, uint8_t code, const Rows& glyph) {
  if (!IsStyled(code) || IsBlank(glyph)) return glyph;
  switch (style) {
    case Style::Plain:
      return glyph;
    case Style::Antique: {
      const Rows thin = ThinStrokes(glyph);
      return OldStyleFigure(Soften(IsLetter(code) ? AddSerifs(thin, 1, 4) : thin), code);
    }
    case Style::Broadway:
      // Capitals get the inline, small letters stay solid.
      return IsCapital(code) ? Inline(WidenStems(glyph)) : WidenStems(glyph);
    case Style::Modern:
      return ThickenBars(glyph);
    case Style::Roman:
      return WidenStems(IsLetter(code) ? AddSerifs(glyph, 1, 4) : glyph);
    case Style::Scrawl: {
      // Each letter leans its own way: left, upright or right.
      const int lean = static_cast<int>(Hash(code, 4) % 3) - 1;
      return Handwrite(lean == 0 ? glyph : Slant(glyph, 11, 6, lean), code);
    }
    case Style::Script:
      // Small letters run on into the next, as in handwriting.
      return Soften(Slant(IsLetter(code) && !IsCapital(code) ? Flick(glyph) : glyph, 13, 4, 1));
  }
  return glyph;
}

}  // namespace font_styles
