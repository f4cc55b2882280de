// The picture generator's drawing surface. A picture is painted in materials rather than in
// colours: each material is a ramp of palette entries from dark to light, and each pixel gets a
// material and a light level from 0 to 1. Writing the picture out turns the level into one of
// the ramp's entries with an 8x8 ordered dither, the way pictures of the time were shaded.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "issue_builder/picture_source.h"

namespace pictures {

using issue_builder::IndexedImage;
using issue_builder::Rgb;

struct Colour {
  double r = 0, g = 0, b = 0;  // 0..255
};
Colour Mix(Colour a, Colour b, double t);

// A run of palette entries from dark to light.
struct Ramp {
  int first = 0;
  int count = 1;
};

// The palette of one picture, filled ramp by ramp.
class Palette {
 public:
  // `count` entries through the key colours, spaced evenly, the first key darkest.
  Ramp AddRamp(const std::vector<Colour>& keys, int count);
  // One entry of its own.
  Ramp AddColour(Colour colour) { return AddRamp({colour}, 1); }
  // Entries up to `index` that no ramp uses yet are black.
  void PadTo(int index);
  const std::vector<Rgb>& Entries() const { return entries_; }

 private:
  std::vector<Rgb> entries_;
};

// What a pixel is painted with: a material and a light level (0 dark .. 1 light). A ramp of one
// entry is a plain colour, drawn as it is.
struct Paint {
  Ramp ramp;
  double level = 0;
};

class Canvas {
 public:
  Canvas(int width, int height, Ramp background);

  int Width() const { return width_; }
  int Height() const { return height_; }

  void Set(int x, int y, Ramp ramp, double level);
  const Paint& At(int x, int y) const { return pixels_[Index(x, y)]; }
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

  // Calls `shade` for every pixel of the rectangle [x0, x1) x [y0, y1) inside the canvas; a
  // returned paint is set, nullopt leaves the pixel.
  void Shade(int x0, int y0, int x1, int y1,
             const std::function<std::optional<Paint>(int x, int y)>& shade);
  void FillRect(int x0, int y0, int x1, int y1, Ramp ramp, double level);
  // A polygon through the points (pixel centres inside it are filled), even-odd rule.
  void FillPolygon(const std::vector<std::pair<double, double>>& points,
                   const std::function<std::optional<Paint>(int x, int y)>& shade);
  // A line of the given width with round ends; `shade` is called for each pixel it covers.
  void Line(double x0, double y0, double x1, double y1, double width, Ramp ramp, double level);
  void Line(double x0, double y0, double x1, double y1, double width,
            const std::function<std::optional<Paint>(int x, int y)>& shade);

  // Text in the generator's small pixel font (5x7 capitals, digits and some signs), one pixel
  // a dot times `scale`; returns the width drawn.
  int Text(int x, int y, std::string_view text, Ramp ramp, double level, int scale = 1);
  static int TextWidth(std::string_view text, int scale = 1);

  // The finished picture: every level dithered to its ramp's entries.
  IndexedImage Finish(const Palette& palette) const;

 private:
  size_t Index(int x, int y) const { return static_cast<size_t>(y * width_ + x); }

  int width_, height_;
  std::vector<Paint> pixels_;
};

// The 8x8 ordered-dither threshold at (x, y), in [0, 1).
double Bayer(int x, int y);

// Deterministic noise: a hash of the position in [0, 1), smooth value noise and its sum over
// octaves (fractal noise, about 0..1).
double Hash(int x, int y, int seed);
double ValueNoise(double x, double y, int seed);
double Fractal(double x, double y, int seed, int octaves);

double Clamp01(double v);
double SmoothStep(double edge0, double edge1, double v);

// Writes the picture as an indexed PNG.
void WritePng(const IndexedImage& image, const std::string& path);

}  // namespace pictures
