// The key codes the input loops compare with: characters, and the extended codes that follow
// a 0 for the keys that have no character.
#pragma once

#include <cstdint>

namespace skarnvale {

constexpr uint8_t kKeyBackspace = 8;
constexpr uint8_t kKeyEnter = 13;
constexpr uint8_t kKeyEsc = 27;

constexpr uint8_t kExtF1 = 0x3B;
constexpr uint8_t kExtHome = 0x47;
constexpr uint8_t kExtUp = 0x48;
constexpr uint8_t kExtPgUp = 0x49;
constexpr uint8_t kExtLeft = 0x4B;
constexpr uint8_t kExtRight = 0x4D;
constexpr uint8_t kExtEnd = 0x4F;
constexpr uint8_t kExtDown = 0x50;
constexpr uint8_t kExtPgDn = 0x51;

// Upper case for the letters a to z only.
constexpr uint8_t UpperCase(uint8_t c) {
  return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c;
}

}  // namespace skarnvale
