// The VGA BIOS's default fonts in code page 437 order (generated at build time).
#pragma once

#include <cstdint>

namespace platform {

extern const uint8_t kBiosFont8x16[256 * 16];
extern const uint8_t kBiosFont8x8[256 * 8];

}  // namespace platform
