// The workshop's diagram of a palette fade: eight colours at six fade levels, every colour
// exactly as the DAC shows it (each 6-bit component times the level, shifted right by 6), a
// graph of four component values stepping up over the 31 ticks of a fade-in, and one colour
// at all 32 levels. 320x200, drawn crisp, without dithering.
#include <array>
#include <string>

#include "pictures/pictures.h"

namespace pictures {
namespace {

// A colour in the DAC's 6-bit components, scaled by a fade level as the reader does.
Colour Faded(std::array<int, 3> six, int level) {
  const auto eight = [&](int v) {
    const int out = v * level >> 6;
    return static_cast<double>(out << 2 | out >> 4);
  };
  return Colour{eight(six[0]), eight(six[1]), eight(six[2])};
}

}  // namespace

IndexedImage FadeDiagram() {
  Palette palette;
  const Ramp background = palette.AddRamp({{6, 10, 28}, {14, 22, 52}}, 2);
  const Ramp grid = palette.AddColour({40, 56, 96});
  const Ramp text = palette.AddColour({230, 234, 244});
  const Ramp accent = palette.AddColour({252, 220, 90});
  const Ramp dim = palette.AddColour({120, 136, 170});
  Canvas canvas(320, 200, background);
  canvas.Shade(0, 0, 320, 200, [&](int, int y) { return Paint{background, y > 14 ? 0.0 : 1.0}; });

  canvas.Text(4, 4, "PALETTE FADES", accent, 0);
  canvas.Text(100, 4, "OUT = V * LEVEL >> 6", text, 0);

  // Eight colours of a picture, at six levels.
  constexpr std::array<std::array<int, 3>, 8> kColours = {{{63, 63, 63},
                                                           {63, 52, 20},
                                                           {63, 26, 12},
                                                           {48, 12, 40},
                                                           {16, 30, 60},
                                                           {10, 48, 52},
                                                           {24, 52, 18},
                                                           {40, 34, 28}}};
  constexpr std::array<int, 6> kLevels = {64, 48, 32, 16, 8, 2};
  canvas.Text(4, 24, "LEVEL", dim, 0);
  for (size_t row = 0; row < kLevels.size(); ++row) {
    const int y = 36 + static_cast<int>(row) * 17;
    const std::string label = std::to_string(kLevels[row]);
    canvas.Text(28 - Canvas::TextWidth(label), y + 4, label, text, 0);
    for (size_t c = 0; c < kColours.size(); ++c) {
      const int x = 34 + static_cast<int>(c) * 15;
      canvas.FillRect(x, y, x + 13, y + 15, palette.AddColour(Faded(kColours[c], kLevels[row])), 0);
    }
  }

  // The graph: four component values through a fade-in, one level step per tick.
  const int gx = 172, gy = 30, gw = 140, gh = 104;
  canvas.FillRect(gx, gy, gx + gw + 1, gy + gh + 1, grid, 0);
  canvas.FillRect(gx + 1, gy, gx + gw + 1, gy + gh, background, 0);
  for (int tick = 0; tick <= 31; tick += 5) {
    canvas.FillRect(gx + tick * gw / 31, gy, gx + tick * gw / 31 + 1, gy + gh, grid, 0);
  }
  for (int v = 0; v <= 63; v += 16) {
    canvas.FillRect(gx, gy + gh - v * gh / 63, gx + gw, gy + gh - v * gh / 63 + 1, grid, 0);
  }
  const std::array<std::pair<int, Colour>, 4> kLines = {
      {{63, {250, 250, 250}}, {40, {250, 200, 80}}, {20, {240, 110, 90}}, {8, {110, 200, 250}}}};
  for (const auto& [v, colour] : kLines) {
    const Ramp ink = palette.AddColour(colour);
    int last_y = -1;
    for (int x = 0; x <= gw; ++x) {
      const int tick = x * 31 / gw;
      const int level = 2 + 2 * tick;
      const int y = gy + gh - ((v * level) >> 6) * gh / 63;
      canvas.FillRect(gx + x, y, gx + x + 1, y + 1, ink, 0);
      if (last_y >= 0 && last_y != y) {  // the step's riser
        canvas.FillRect(gx + x, std::min(last_y, y), gx + x + 1, std::max(last_y, y), ink, 0);
      }
      last_y = y;
    }
    canvas.Text(gx + gw - 16, gy + gh - ((v * 64) >> 6) * gh / 63 - 9, std::to_string(v), ink, 0);
  }
  canvas.Text(gx, gy + gh + 4, "0", dim, 0);
  canvas.Text(gx + gw - 12, gy + gh + 4, "31", dim, 0);
  canvas.Text(gx + 36, gy + gh + 4, "TICKS AT 50 HZ", dim, 0);
  canvas.Text(gx, gy - 10, "V 0..63 FADING IN", dim, 0);

  // One colour through every level from 2 to 64, as the fade passes through them.
  canvas.Text(4, 144, "2 TO 64 IN STEPS OF 2: 31 TICKS, 0.62 S", text, 0);
  for (int k = 0; k < 32; ++k) {
    const int level = 2 + 2 * k;
    const int x = 4 + k * 9;
    canvas.FillRect(x + 6, 156, x + 14, 176, palette.AddColour(Faded({16, 46, 63}, level)), 0);
  }
  canvas.Text(10, 180, "2", dim, 0);
  canvas.Text(292, 180, "64", dim, 0);
  canvas.Text(110, 186, "THE FOREGROUND OWNS THE DAC", accent, 0);
  return canvas.Finish(palette);
}

}  // namespace pictures
