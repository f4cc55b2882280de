// Converts PC Screen Font (PSF1 and PSF2) console fonts into code page 437 order for the virtual
// PC. It runs at build time; no glyph data is kept in the repository.
//
//   psf_to_cp437 --bios FONT8x16 FONT8x8 OUT.cpp [--fallback FONT]...
//       the C++ source of platform::kBiosFont8x16 and platform::kBiosFont8x8
//   psf_to_cp437 --font NAME FONT8x16 OUT.bin [--fallback FONT]...
//       4096 raw bytes: 256 characters of 16 rows (NAME labels the messages)
//   psf_to_cp437 --text-fonts FONTDIR OUT.cpp [--fallback FONT]...
//       the C++ source of skarnvale::TextFonts and skarnvale::FontNames: the magazine's twelve
//       styled fonts, made from the console fonts in FONTDIR that font_styles.cpp names (any
//       --fallback fonts come after each font's own)
//
// Fonts may be gzip-compressed. Character c is the font's glyph for Cp437ToUnicode(c); a font
// without a Unicode table is taken to be in code page 437 order already. Codes 0 and 255 are
// always blank. A character the font lacks is taken from the first --fallback font of the same
// size that has it, else made from a related glyph, else left blank, with a warning.

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "font_styles.h"
#include "platform/cp437.h"

namespace {

constexpr std::string_view kProgram = "psf_to_cp437";
// Console fonts are a few KB; anything this big is not one (and a gzip bomb stops here).
constexpr size_t kMaxFileSize = 16u << 20;

// Bad input or a failed write: the message names the file and the problem.
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] void Fail(const std::string& path, const std::string& problem) {
  throw Failure(path + ": " + problem);
}

std::string Hex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

// "U+25BA ►"
std::string Describe(char32_t u) {
  std::string text = "U+" + Hex(u, 4) + " ";
  platform::AppendUtf8(text, u);
  return text;
}

// ---- Reading fonts ----

// The whole file, decompressed when it is gzip-compressed.
std::vector<uint8_t> ReadFile(const std::string& path) {
  errno = 0;
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) Fail(path, std::string("cannot open: ") + std::strerror(errno));
  std::vector<uint8_t> data;
  std::array<uint8_t, 65536> chunk;
  int count = 0;
  while ((count = gzread(file, chunk.data(), static_cast<unsigned>(chunk.size()))) > 0) {
    data.insert(data.end(), chunk.begin(), chunk.begin() + count);
    if (data.size() > kMaxFileSize) {
      gzclose(file);
      Fail(path, "larger than " + std::to_string(kMaxFileSize >> 20) + " MiB; not a console font");
    }
  }
  int code = Z_OK;
  const char* message = gzerror(file, &code);
  std::string problem = message != nullptr ? message : "read error";
  gzclose(file);
  // zlib puts the path in front of its message.
  if (problem.starts_with(path + ": ")) problem.erase(0, path.size() + 2);
  // A gzip stream that ends early is an error too (Z_BUF_ERROR), not a short font.
  if (count < 0 || (code != Z_OK && code != Z_STREAM_END)) Fail(path, "cannot read: " + problem);
  return data;
}

// A console font: `count` glyphs of `height` rows, `width` pixels wide.
struct PsfFont {
  std::string path;
  int width = 0;
  int height = 0;
  size_t count = 0;
  size_t glyphBytes = 0;
  std::vector<uint8_t> glyphs;
  std::unordered_map<char32_t, size_t> glyphOf;  // the first glyph listed for each character

  // The rows of the glyph for u; empty when the font has none.
  std::span<const uint8_t> Find(char32_t u) const {
    const auto it = glyphOf.find(u);
    if (it == glyphOf.end()) return {};
    return std::span<const uint8_t>(glyphs).subspan(it->second * glyphBytes, glyphBytes);
  }
};

uint32_t ReadLe32(std::span<const uint8_t> data, size_t at) {
  return static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8 |
         static_cast<uint32_t>(data[at + 2]) << 16 | static_cast<uint32_t>(data[at + 3]) << 24;
}

// Copies the glyph data that follows the header, after checking that it is all there.
void TakeGlyphs(PsfFont& font, std::span<const uint8_t> data, size_t offset) {
  const uint64_t size = static_cast<uint64_t>(font.count) * font.glyphBytes;
  if (offset > data.size() || size > data.size() - offset) {
    Fail(font.path, "truncated: " + std::to_string(font.count) + " glyphs of " +
                        std::to_string(font.glyphBytes) + " bytes need " +
                        std::to_string(offset + size) + " bytes, the font has " +
                        std::to_string(data.size()));
  }
  const auto glyphs = data.subspan(offset, static_cast<size_t>(size));
  font.glyphs.assign(glyphs.begin(), glyphs.end());
}

// Without a Unicode table the font is in code page 437 order (code 0 is never looked up).
void MapAsCp437(PsfFont& font) {
  for (size_t code = 1; code < font.count && code < 256; ++code) {
    font.glyphOf.emplace(platform::Cp437ToUnicode(static_cast<uint8_t>(code)), code);
  }
}

// PSF1: 2-byte magic, mode, glyph height; 8 pixels wide. The Unicode table gives for each glyph
// 16-bit characters, then after FFFEh sequences (which are skipped), up to FFFFh.
PsfFont ParsePsf1(const std::string& path, std::span<const uint8_t> data) {
  constexpr uint8_t kMode512 = 0x01;
  constexpr uint8_t kModeHasTable = 0x02;
  constexpr uint8_t kModeHasSequences = 0x04;
  if (data.size() < 4) Fail(path, "truncated PSF1 header");
  const uint8_t mode = data[2];
  PsfFont font;
  font.path = path;
  font.width = 8;
  font.height = data[3];
  font.glyphBytes = data[3];
  font.count = (mode & kMode512) != 0 ? 512 : 256;
  if (font.height == 0) Fail(path, "glyphs of height 0");
  TakeGlyphs(font, data, 4);
  if ((mode & (kModeHasTable | kModeHasSequences)) == 0) {
    MapAsCp437(font);
    return font;
  }
  size_t at = 4 + font.count * font.glyphBytes;
  for (size_t glyph = 0; glyph < font.count; ++glyph) {
    bool inSequence = false;
    for (;;) {
      if (at + 2 > data.size()) Fail(path, "truncated Unicode table");
      const char32_t value = data[at] | data[at + 1] << 8;
      at += 2;
      if (value == 0xFFFF) break;
      if (value == 0xFFFE) {
        inSequence = true;
      } else if (!inSequence) {
        font.glyphOf.emplace(value, glyph);
      }
    }
  }
  return font;
}

// One UTF-8 character of a PSF2 Unicode table at data[at], which is below data.size().
char32_t DecodeUtf8(const std::string& path, std::span<const uint8_t> data, size_t& at) {
  const uint8_t lead = data[at];
  size_t length = 0;
  char32_t value = 0;
  if (lead < 0x80) {
    length = 1;
    value = lead;
  } else if (lead >= 0xC2 && lead < 0xE0) {
    length = 2;
    value = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead < 0xF0) {
    length = 3;
    value = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead < 0xF5) {
    length = 4;
    value = lead & 0x07u;
  } else {
    Fail(path, "bad UTF-8 in the Unicode table at byte " + std::to_string(at));
  }
  if (length > data.size() - at) Fail(path, "truncated Unicode table");
  for (size_t i = 1; i < length; ++i) {
    const uint8_t next = data[at + i];
    if ((next & 0xC0) != 0x80) {
      Fail(path, "bad UTF-8 in the Unicode table at byte " + std::to_string(at));
    }
    value = value << 6 | (next & 0x3Fu);
  }
  at += length;
  return value;
}

// PSF2: a 32-byte (or longer) header of little-endian words; rows padded to whole bytes. The
// Unicode table gives for each glyph UTF-8 characters, then after FEh sequences, up to FFh.
PsfFont ParsePsf2(const std::string& path, std::span<const uint8_t> data) {
  constexpr uint32_t kFlagHasTable = 0x01;
  if (data.size() < 32) Fail(path, "truncated PSF2 header");
  const uint32_t version = ReadLe32(data, 4);
  const uint32_t headerSize = ReadLe32(data, 8);
  const uint32_t flags = ReadLe32(data, 12);
  const uint32_t count = ReadLe32(data, 16);
  const uint32_t glyphBytes = ReadLe32(data, 20);
  const uint32_t height = ReadLe32(data, 24);
  const uint32_t width = ReadLe32(data, 28);
  if (version != 0) Fail(path, "PSF2 version " + std::to_string(version) + " is not known");
  if (headerSize < 32) Fail(path, "PSF2 header size " + std::to_string(headerSize) + " below 32");
  if (count == 0) Fail(path, "no glyphs");
  // Console fonts are at most 64 pixels each way; the limits keep the arithmetic small.
  if (width == 0 || height == 0 || width > 64 || height > 64) {
    Fail(path, "glyph size " + std::to_string(width) + "x" + std::to_string(height) +
                   " is not a console font's");
  }
  if (glyphBytes != height * ((width + 7) / 8)) {
    Fail(path, "glyphs of " + std::to_string(glyphBytes) + " bytes do not fit " +
                   std::to_string(width) + "x" + std::to_string(height));
  }
  PsfFont font;
  font.path = path;
  font.width = static_cast<int>(width);
  font.height = static_cast<int>(height);
  font.count = count;
  font.glyphBytes = glyphBytes;
  TakeGlyphs(font, data, headerSize);
  if ((flags & kFlagHasTable) == 0) {
    MapAsCp437(font);
    return font;
  }
  size_t at = headerSize + font.count * font.glyphBytes;
  for (size_t glyph = 0; glyph < font.count; ++glyph) {
    bool inSequence = false;
    for (;;) {
      if (at >= data.size()) Fail(path, "truncated Unicode table");
      if (data[at] == 0xFF) {
        ++at;
        break;
      }
      if (data[at] == 0xFE) {
        inSequence = true;
        ++at;
        continue;
      }
      const char32_t value = DecodeUtf8(path, data, at);
      if (!inSequence) font.glyphOf.emplace(value, glyph);
    }
  }
  return font;
}

PsfFont LoadPsf(const std::string& path) {
  const std::vector<uint8_t> data = ReadFile(path);
  if (data.size() >= 2 && data[0] == 0x36 && data[1] == 0x04) return ParsePsf1(path, data);
  if (data.size() >= 4 && data[0] == 0x72 && data[1] == 0xB5 && data[2] == 0x4A &&
      data[3] == 0x86) {
    return ParsePsf2(path, data);
  }
  Fail(path, "not a PSF font (no PSF1 or PSF2 magic number)");
}

// ---- Code page 437 order ----

using Glyph = std::vector<uint8_t>;  // one byte per row, bit 7 the leftmost pixel

// Characters that may stand in for one a font lacks, in order of preference.
struct Substitute {
  char32_t wanted;
  char32_t use;
};
// clang-format off
constexpr Substitute kSubstitutes[] = {
    {U'►', U'▶'}, {U'►', U'▸'}, {U'◄', U'◀'}, {U'◄', U'◂'}, {U'•', U'●'},
    {U'∙', U'·'}, {U'·', U'∙'}, {U'■', U'▪'}, {U'ß', U'β'}, {U'\u00B5', U'\u03BC'},
    {U'Σ', U'∑'}, {U'Ω', U'\u2126'}, {U'φ', U'ϕ'}, {U'ε', U'∈'},
};
// clang-format on

// The fonts one code page 437 font is made from: the main font first, then its fallbacks.
class GlyphSource {
 public:
  GlyphSource(std::string label, int height, std::vector<const PsfFont*> fonts)
      : label_(std::move(label)), height_(height), fonts_(std::move(fonts)) {}

  std::vector<uint8_t> Cp437Font() const {
    std::vector<uint8_t> out;
    out.reserve(256 * static_cast<size_t>(height_));
    for (int code = 0; code < 256; ++code) {
      const Glyph glyph = ForCode(static_cast<uint8_t>(code));
      out.insert(out.end(), glyph.begin(), glyph.end());
    }
    return out;
  }

 private:
  Glyph Blank() const { return Glyph(static_cast<size_t>(height_), 0); }

  Glyph Find(char32_t u) const {
    for (const PsfFont* font : fonts_) {
      const auto rows = font->Find(u);
      if (!rows.empty()) return Glyph(rows.begin(), rows.end());
    }
    return {};
  }

  void Warn(uint8_t code, char32_t u, const std::string& outcome) const {
    std::cerr << kProgram << ": warning: " << label_ << ": code " << Hex(code, 2) << "h ("
              << Describe(u) << ") is in none of the fonts; " << outcome << "\n";
  }

  Glyph ForCode(uint8_t code) const {
    if (code == 0x00 || code == 0xFF) return Blank();
    const char32_t u = platform::Cp437ToUnicode(code);
    if (Glyph glyph = Find(u); !glyph.empty()) return glyph;
    if (Glyph glyph = Derived(u); !glyph.empty()) {
      Warn(code, u, "made from a related glyph");
      return glyph;
    }
    for (const Substitute& substitute : kSubstitutes) {
      if (substitute.wanted != u) continue;
      if (Glyph glyph = Find(substitute.use); !glyph.empty()) {
        Warn(code, u, "using " + Describe(substitute.use));
        return glyph;
      }
    }
    if (Glyph glyph = Block(u); !glyph.empty()) {
      Warn(code, u, "drawn as a block");
      return glyph;
    }
    Warn(code, u, "left blank");
    return Blank();
  }

  // Glyphs that are another's exact transformation in the PC font: the reversed not sign is
  // the mirror image of the not sign, the dark shade the inverse of the light shade.
  Glyph Derived(char32_t u) const {
    if (u == U'⌐') {
      Glyph glyph = Find(U'¬');
      for (uint8_t& row : glyph) row = ReverseBits(row);
      return glyph;
    }
    if (u == U'▓') {
      Glyph glyph = Find(U'░');
      for (uint8_t& row : glyph) row = static_cast<uint8_t>(~row);
      return glyph;
    }
    return {};
  }

  static uint8_t ReverseBits(uint8_t row) {
    uint8_t out = 0;
    for (int bit = 0; bit < 8; ++bit) {
      if ((row & (1 << bit)) != 0) out = static_cast<uint8_t>(out | 0x80 >> bit);
    }
    return out;
  }

  // The block elements are geometry. The PC fonts split the cell one row above the middle in
  // 16-row cells (7 rows up, 9 down) and at the middle in 8-row cells.
  Glyph Block(char32_t u) const {
    const size_t split = static_cast<size_t>((height_ * 7 + 8) / 16);
    Glyph glyph = Blank();
    for (size_t row = 0; row < glyph.size(); ++row) {
      switch (u) {
        case U'█':
          glyph[row] = 0xFF;
          break;
        case U'▀':
          glyph[row] = row < split ? 0xFF : 0x00;
          break;
        case U'▄':
          glyph[row] = row < split ? 0x00 : 0xFF;
          break;
        case U'▌':
          glyph[row] = 0xF0;
          break;
        case U'▐':
          glyph[row] = 0x0F;
          break;
        default:
          return {};
      }
    }
    return glyph;
  }

  std::string label_;
  int height_;
  std::vector<const PsfFont*> fonts_;
};

// The main font, which must be 8 pixels wide and `height` rows high, followed by the fallback
// fonts of that size.
GlyphSource SourceFor(std::string label, const PsfFont& font, int height,
                      const std::vector<PsfFont>& fallbacks) {
  if (font.width != 8 || font.height != height) {
    Fail(font.path, "glyphs are " + std::to_string(font.width) + "x" + std::to_string(font.height) +
                        ", " + label + " needs 8x" + std::to_string(height));
  }
  std::vector<const PsfFont*> fonts{&font};
  for (const PsfFont& fallback : fallbacks) {
    if (fallback.width == 8 && fallback.height == height) fonts.push_back(&fallback);
  }
  return GlyphSource(std::move(label), height, std::move(fonts));
}

// ---- Output ----

// Writes through a temporary file so that a failed run leaves no output for the build to take
// as up to date.
void WriteFile(const std::string& path, std::string_view contents) {
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    out.close();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      Fail(path, "cannot write");
    }
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  if (error) {
    std::filesystem::remove(temporary, error);
    Fail(path, "cannot write");
  }
}

// A file's name for a comment in generated source: no directories, nothing unprintable.
std::string PrintableName(const std::string& path) {
  std::string name = std::filesystem::path(path).filename().string();
  for (char& c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return name;
}

// One line per character: its rows in hex, then its code and what it shows.
void WriteGlyphs(std::ostream& out, std::span<const uint8_t> font, int height) {
  for (int code = 0; code < 256; ++code) {
    out << "   ";
    for (int row = 0; row < height; ++row) {
      out << " 0x" << Hex(font[static_cast<size_t>(code * height + row)], 2) << ",";
    }
    out << "  // " << Hex(static_cast<uint32_t>(code), 2) << "h";
    if (code != 0x00 && code != 0xFF) {
      out << " '";
      std::string shown;
      platform::AppendUtf8(shown, platform::Cp437ToUnicode(static_cast<uint8_t>(code)));
      out << shown << "'";
    }
    out << "\n";
  }
}

void WriteArray(std::ostream& out, std::string_view name, const std::vector<uint8_t>& font,
                int height) {
  out << "const uint8_t " << name << "[256 * " << height << "] = {\n";
  WriteGlyphs(out, font, height);
  out << "};\n";
}

// ---- Modes ----

void RunBios(const std::vector<std::string>& arguments, const std::vector<PsfFont>& fallbacks) {
  const PsfFont font16 = LoadPsf(arguments[0]);
  const PsfFont font8 = LoadPsf(arguments[1]);
  const GlyphSource source16 = SourceFor("BIOS 8x16 font", font16, 16, fallbacks);
  const GlyphSource source8 = SourceFor("BIOS 8x8 font", font8, 8, fallbacks);
  const auto bios16 = source16.Cp437Font();
  const auto bios8 = source8.Cp437Font();

  std::ostringstream out;
  out << "// The VGA BIOS's default fonts in code page 437 order, converted by " << kProgram
      << " from " << PrintableName(arguments[0]) << " and " << PrintableName(arguments[1])
      << ".\n// Generated at build time; do not edit. Each character is its pixel rows from the"
         " top,\n// bit 7 of a row the leftmost pixel.\n"
         "#include \"platform/bios_fonts.h\"\n\nnamespace platform {\n\n";
  WriteArray(out, "kBiosFont8x16", bios16, 16);
  out << "\n";
  WriteArray(out, "kBiosFont8x8", bios8, 8);
  out << "\n}  // namespace platform\n";
  WriteFile(arguments[2], out.str());
}

void RunFont(const std::vector<std::string>& arguments, const std::vector<PsfFont>& fallbacks) {
  const PsfFont font = LoadPsf(arguments[1]);
  const auto glyphs = SourceFor(arguments[0], font, 16, fallbacks).Cp437Font();
  WriteFile(arguments[2],
            std::string_view(reinterpret_cast<const char*>(glyphs.data()), glyphs.size()));
}

using TextFont = std::array<font_styles::Rows, 256>;

font_styles::Rows ToRows(std::span<const uint8_t> glyph) {
  font_styles::Rows rows{};
  std::copy_n(glyph.begin(), rows.size(), rows.begin());
  return rows;
}

// Accented letter `code` on `base`, with the accent of the first font that has the letter,
// plain and accented, with the accent standing apart from it.
std::optional<font_styles::Rows> AccentFrom(const std::vector<const PsfFont*>& fonts,
                                            uint8_t code, std::span<const uint8_t> base) {
  const auto letter = static_cast<char32_t>(font_styles::BaseLetter(code));
  for (const PsfFont* font : fonts) {
    const auto accented = font->Find(platform::Cp437ToUnicode(code));
    const auto plain = font->Find(letter);
    if (accented.empty() || plain.empty()) continue;
    if (auto made = font_styles::Accent(code, ToRows(base), ToRows(accented), ToRows(plain))) {
      return made;
    }
  }
  return std::nullopt;
}

// One text font in code page 437 order before restyling. A character comes from the main
// font when it has it; an accented letter it lacks is its own plain letter with another
// font's accent; anything else comes from the other fonts as in the other modes.
TextFont TextFontGlyphs(const font_styles::TextFontRecipe& recipe,
                        const std::vector<const PsfFont*>& fonts) {
  const PsfFont& main = *fonts.front();
  const std::string label = std::string(recipe.name) + " text font";
  if (main.width != 8 || main.height != 16) {
    Fail(main.path, "glyphs are " + std::to_string(main.width) + "x" +
                        std::to_string(main.height) + ", " + label + " needs 8x16");
  }
  std::vector<const PsfFont*> others;
  for (size_t i = 1; i < fonts.size(); ++i) {
    if (fonts[i]->width == 8 && fonts[i]->height == 16) others.push_back(fonts[i]);
  }
  if (others.empty()) Fail(main.path, label + " needs another 8x16 font for what this one lacks");
  const std::vector<uint8_t> fallback = GlyphSource(label, 16, others).Cp437Font();

  const auto inMain = [&](uint8_t code) -> std::span<const uint8_t> {
    if (code == 0x00 || code == 0xFF || (recipe.mainAsciiOnly && code >= 0x7F)) return {};
    return main.Find(platform::Cp437ToUnicode(code));
  };
  TextFont font;
  for (int code = 0; code < 256; ++code) {
    const auto c = static_cast<uint8_t>(code);
    font_styles::Rows& glyph = font[c];
    glyph = ToRows(std::span<const uint8_t>(fallback).subspan(c * 16u, 16));
    if (const auto own = inMain(c); !own.empty()) {
      glyph = ToRows(own);
    } else if (const auto base = inMain(static_cast<uint8_t>(font_styles::BaseLetter(c)));
               !base.empty()) {
      glyph = AccentFrom(others, c, base).value_or(glyph);
    }
  }
  return font;
}

// The twelve text fonts one after another, in code page 437 order and restyled. Every font
// takes its line graphics from the standard font, so that frames and shades join in every
// font as they do in that one.
std::vector<uint8_t> MakeTextFonts(const std::string& directory,
                                   const std::vector<PsfFont>& fallbacks) {
  std::map<std::string_view, PsfFont> loaded;
  const auto load = [&](std::string_view file) -> const PsfFont* {
    auto it = loaded.find(file);
    if (it == loaded.end()) {
      it = loaded.emplace(file, LoadPsf((std::filesystem::path(directory) / file).string())).first;
    }
    return &it->second;
  };
  std::vector<TextFont> fonts;
  for (const font_styles::TextFontRecipe& recipe : font_styles::kTextFontRecipes) {
    std::vector<const PsfFont*> sources;
    for (std::string_view file : recipe.sources) {
      if (!file.empty()) sources.push_back(load(file));
    }
    for (const PsfFont& fallback : fallbacks) sources.push_back(&fallback);
    TextFont font = TextFontGlyphs(recipe, sources);
    for (int code = 0; code < 256; ++code) {
      font[code] = font_styles::Restyle(recipe.style, static_cast<uint8_t>(code), font[code]);
    }
    fonts.push_back(font);
  }
  std::vector<uint8_t> bytes;
  for (const TextFont& font : fonts) {
    for (int code = 0; code < 256; ++code) {
      const bool shared = font_styles::IsLineGraphic(static_cast<uint8_t>(code));
      const font_styles::Rows& glyph =
          shared ? fonts[font_styles::kStandardFont][code] : font[code];
      bytes.insert(bytes.end(), glyph.begin(), glyph.end());
    }
  }
  return bytes;
}

void RunTextFonts(const std::vector<std::string>& arguments,
                  const std::vector<PsfFont>& fallbacks) {
  const std::vector<uint8_t> fonts = MakeTextFonts(arguments[0], fallbacks);
  std::ostringstream out;
  out << "// The magazine's twelve text fonts in code page 437 order, made by " << kProgram
      << " from console fonts\n// and restyled. Generated at build time; do not edit. Each"
         " character is its pixel rows from\n// the top, bit 7 of a row the leftmost pixel.\n"
         "#include \"display/text_fonts.h\"\n\nnamespace skarnvale {\n\n"
         "const uint8_t TextFonts[kTextFontCount * kTextFontBytes] = {\n";
  const std::span<const uint8_t> all(fonts);
  for (size_t font = 0; font < font_styles::kTextFontRecipes.size(); ++font) {
    const font_styles::TextFontRecipe& recipe = font_styles::kTextFontRecipes[font];
    out << "    // " << font << ": " << recipe.name << ", from";
    for (std::string_view source : recipe.sources) {
      if (!source.empty()) out << " " << source;
    }
    out << "\n";
    WriteGlyphs(out, all.subspan(font * 4096, 4096), 16);
  }
  out << "};\n\nconst uint8_t FontNames[kTextFontCount][9] = {\n";
  for (const font_styles::TextFontRecipe& recipe : font_styles::kTextFontRecipes) {
    out << "    {" << recipe.name.size();
    for (char c : recipe.name) out << ", '" << c << "'";
    out << "},\n";
  }
  out << "};\n\n}  // namespace skarnvale\n";
  WriteFile(arguments[1], out.str());
}

struct Mode {
  std::string_view option;
  std::string_view arguments;  // for the usage text
  size_t argumentCount;
  void (*run)(const std::vector<std::string>& arguments, const std::vector<PsfFont>& fallbacks);
};

constexpr Mode kModes[] = {
    {"--bios", "FONT8x16 FONT8x8 OUT.cpp", 3, RunBios},
    {"--font", "NAME FONT8x16 OUT.bin", 3, RunFont},
    {"--text-fonts", "FONTDIR OUT.cpp", 2, RunTextFonts},
};

int Usage() {
  std::cerr << "usage:\n";
  for (const Mode& mode : kModes) {
    std::cerr << "  " << kProgram << " " << mode.option << " " << mode.arguments
              << " [--fallback FONT]...\n";
  }
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> words(argv + 1, argv + argc);
  if (words.empty()) return Usage();
  const Mode* mode = nullptr;
  for (const Mode& candidate : kModes) {
    if (words[0] == candidate.option) mode = &candidate;
  }
  if (mode == nullptr) return Usage();

  std::vector<std::string> arguments;
  std::vector<std::string> fallbackPaths;
  for (size_t i = 1; i < words.size(); ++i) {
    if (words[i] == "--fallback") {
      if (i + 1 == words.size()) return Usage();
      fallbackPaths.push_back(words[++i]);
    } else {
      arguments.push_back(words[i]);
    }
  }
  if (arguments.size() != mode->argumentCount) return Usage();

  try {
    std::vector<PsfFont> fallbacks;
    for (const std::string& path : fallbackPaths) fallbacks.push_back(LoadPsf(path));
    mode->run(arguments, fallbacks);
  } catch (const Failure& failure) {
    std::cerr << kProgram << ": " << failure.what() << "\n";
    return 1;
  }
  return 0;
}
