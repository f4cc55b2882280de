#include "platform/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace platform {
namespace {

// What the VGA shows for each code. Code 0 draws nothing and is kept as a blank, so that a
// screen dump stays readable; 255 is the no-break space.
// clang-format off
constexpr std::array<char32_t, 256> kCp437 = {
    // 00h-1Fh: the graphic symbols of the control codes
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
    // 20h-7Fh: ASCII, and the house at 7Fh
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'⌂',
    // 80h-AFh: accented letters, currency, punctuation
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    // B0h-DFh: shades, box drawing, blocks
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    // E0h-FFh: Greek and mathematics
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■',
    U'\u00A0',
};
// clang-format on

// The table sorted by character for the reverse look-up. Code 0 is left out: its blank
// belongs to code 20h.
using ReverseEntry = std::pair<char32_t, uint8_t>;
constexpr std::array<ReverseEntry, 255> MakeReverseTable() {
  std::array<ReverseEntry, 255> table{};
  for (size_t code = 1; code < kCp437.size(); ++code) {
    table[code - 1] = {kCp437[code], static_cast<uint8_t>(code)};
  }
  std::sort(table.begin(), table.end());
  return table;
}
constexpr std::array<ReverseEntry, 255> kReverse = MakeReverseTable();

}  // namespace

char32_t Cp437ToUnicode(uint8_t c) {
  return kCp437[c];
}

int UnicodeToCp437(char32_t u) {
  const auto it =
      std::lower_bound(kReverse.begin(), kReverse.end(), u,
                       [](const ReverseEntry& e, char32_t key) { return e.first < key; });
  if (it == kReverse.end() || it->first != u) return -1;
  return it->second;
}

std::string Cp437ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 3);
  for (const char c : text) AppendUtf8(out, Cp437ToUnicode(static_cast<uint8_t>(c)));
  return out;
}

void AppendUtf8(std::string& out, char32_t u) {
  // Surrogates and values beyond Unicode have no encoding; they become the replacement
  // character.
  if ((u >= 0xD800 && u <= 0xDFFF) || u > 0x10FFFF) u = 0xFFFD;
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (u >> 18));
    out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

}  // namespace platform
