// Turns the VGA's state into pictures: the mode's own pixels, and what a monitor would show.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The current mode's own pixels: 720x400 RGB in text mode; in the 256-colour modes (320x200,
// 320x240, 640x480) the pixel values, with the DAC's current contents as an 8-bit palette.
struct NativeFrame {
  int width = 0;
  int height = 0;
  bool indexed = false;
  std::vector<uint8_t> pixels;          // RGB triplets, or one index per pixel
  std::array<uint8_t, 768> palette{};   // 8-bit components, for indexed frames
};
void RenderNative(NativeFrame& frame);

// The same frame as 0x00RRGGBB pixels.
void RenderRgb(std::vector<uint32_t>& pixels, int& width, int& height);

// True when something visible changed since the last call (memory, registers, palette, cursor,
// blink phase, mouse cursor). The first call returns true.
bool DisplayChanged();

// Scales with sharp edges: nearest to the largest integer factor, then linear to the target.
void ScaleSharp(const uint32_t* src, int srcWidth, int srcHeight, uint32_t* dst, int dstWidth,
                int dstHeight);

// The visible text screen: 25 lines of 80 characters, code page 437 shown as UTF-8.
std::string VisibleTextScreen();

// The visible text screen's 2000 cells as character and attribute byte pairs.
std::vector<uint8_t> VisibleTextCells();

}  // namespace platform
