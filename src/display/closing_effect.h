// The closing effect: a round lens glides over the closing picture, bouncing between the sides
// and swinging up and down, until a key fades it out.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace skarnvale {

// The lens: for column offset a and row offset b (0..79 each), at a * 80 + b, how far up and
// right the pixel there is taken from (0..20). Zero outside an ellipse spanning all 80 columns
// and rows 7..73, and in a small area round the middle.
constexpr int kLensSize = 80;
constexpr size_t kLensEntries = kLensSize * kLensSize;
extern const std::array<int8_t, kLensEntries> LensTable;

// The lens's top-left corner on the screen and its speeds.
struct LensMotion {
  int16_t x = 25, dx = 2, y = 13, dy = 0;
};
// One frame's move: across with a turn where the lens leaves 25..215, up and down about row 60.
void MoveLens(LensMotion& lens);
// The lens at (x, y) on a 320x200 frame, worked in place column by column.
void DrawLens(uint8_t* frame, int16_t x, int16_t y);

// Precondition: the closing picture has just been shown in 320x200 with the colour table black
// and its palette in CurrentPalette.
void ClosingEffect();

}  // namespace skarnvale
