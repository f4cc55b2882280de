/*
 * Paints pictures on a canvas whose pixels each hold a ramp (a run of palette entries) and a level
 * from 0 to 1. AddRamp lays colour ramps into a 256-entry palette. The drawing calls go through
 * Shade or a scanline fill, clipped to the canvas, with callbacks that may skip a pixel by
 * returning no paint. Finish turns each level into one entry of its ramp under an 8×8 ordered
 * dither, and WritePng writes the indexed result. Hash, ValueNoise and Fractal give repeatable
 * noise for the shading callbacks.
 */
#include "pictures/canvas.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <stdexcept>

namespace pictures {
namespace {

// The pixel font: each glyph seven rows of five dots, '#' set, row after row.
const std::map<char, std::string_view>& Font() {
  // Each string has 35 characters, read as row * 5 + column.
  static const std::map<char, std::string_view> font = {
      {'A', ".###.#...##...#######...##...##...#"},  {'B', "####.#...##...#####.#...##...#####."},
      {'C', ".###.#...##....#....#....#...#.###."},  {'D', "####.#...##...##...##...##...#####."},
      {'E', "######....#....####.#....#....#####"},  {'F', "######....#....####.#....#....#...."},
      {'G', ".###.#...##....#.####...##...#.####"},  {'H', "#...##...##...#######...##...##...#"},
      {'I', ".###...#....#....#....#....#...###."},  {'J', "..###...#....#....#....#.#..#..##.."},
      {'K', "#...##..#.#.#..##...#.#..#..#.#...#"},  {'L', "#....#....#....#....#....#....#####"},
      {'M', "#...###.###.#.##...##...##...##...#"},  {'N', "#...###..##.#.##..###...##...##...#"},
      {'O', ".###.#...##...##...##...##...#.###."},  {'P', "####.#...##...#####.#....#....#...."},
      {'Q', ".###.#...##...##...##.#.##..#..##.#"},  {'R', "####.#...##...#####.#.#..#..#.#...#"},
      {'S', ".#####....#.....###.....#....#####."},  {'T', "#####..#....#....#....#....#....#.."},
      {'U', "#...##...##...##...##...##...#.###."},  {'V', "#...##...##...##...##...#.#.#...#.."},
      {'W', "#...##...##...##.#.##.#.##.#.#.#.#."},  {'X', "#...##...#.#.#...#...#.#.#...##...#"},
      {'Y', "#...##...#.#.#...#....#....#....#.."},  {'Z', "#####....#...#...#...#...#....#####"},
      {'0', ".###.#...##..###.#.###..##...#.###."},  {'1', "..#...##....#....#....#....#...###."},
      {'2', ".###.#...#....#...#...#...#...#####"},  {'3', "#####...#...#.....#.....##...#.###."},
      {'4', "...#...##..#.#.#..#.#####...#....#."},  {'5', "######....####.....#....##...#.###."},
      {'6', "..##..#...#....####.#...##...#.###."},  {'7', "#####....#...#...#...#....#....#..."},
      {'8', ".###.#...##...#.###.#...##...#.###."},  {'9', ".###.#...##...#.####....#...#..##.."},
      {' ', "..................................."},  {'.', "...............................##.."},
      {',', "..........................##...#..."},  {':', "......##...##........##...##......."},
      {'-', "...............#####..............."},  {'!', "..#....#....#....#....#.........#.."},
      {'?', ".###.#...#....#...#...#.........#.."},  {'/', "....#...#....#...#...#....#...#...."},
      {'(', "...#...#...#....#....#.....#.....#."},  {')', ".#.....#.....#....#....#...#...#..."},
      {'#', ".#.#..#.#.#####.#.#.#####.#.#..#.#."},  {'%', "##...##..#...#...#...#...#..##...##"},
      {'+', ".......#....#..#####..#....#......."},  {'=', "..........#####.....#####.........."},
      {'\'', "..#....#...#......................."}, {'*', ".....#.#.#.###.#####.###.#.#.#....."},
      {'&', ".##..#..#.#.#...#...#.#.##..#..##.#"},  {'"', ".#.#..#.#.........................."},
      {'>', ".#.....#.....#.....#...#...#...#..."},  {'<', "...#...#...#...#.....#.....#.....#."},
  };
  return font;
}

// The ordered-dither thresholds that Bayer reads, repeating every 8 pixels each way.
constexpr int kBayer8[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21},
};

}  // namespace

// t = 0 gives a and t = 1 gives b. Values in between are a straight line in RGB.
Colour Mix(Colour a, Colour b, double t) {
  return Colour{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Ramp Palette::AddRamp(const std::vector<Colour>& keys, int count) {
  // The ramp starts at the palette's current end, so ramps are numbered in the order they are
  // added.
  const Ramp ramp{static_cast<int>(entries_.size()), count};
  // The ramp is refused before any entry is added, so a failed call leaves the palette as it was.
  if (ramp.first + count > 256) throw std::length_error("a palette holds 256 colours");
  for (int i = 0; i < count; ++i) {
    Colour c = keys.front();
    if (keys.size() > 1 && count > 1) {
      // Entry i is spread evenly along the keys. With 3 keys and a count of 5, `at` runs 0, 0.5,
      // 1, 1.5, 2.
      const double at = static_cast<double>(i) / (count - 1) * static_cast<double>(keys.size() - 1);
      // The min keeps k + 1 inside the keys. When `at` is 2 with 3 keys, k becomes 1 with fraction
      // 1, which gives keys[2] exactly.
      const size_t k = std::min(static_cast<size_t>(at), keys.size() - 2);
      c = Mix(keys[k], keys[k + 1], at - static_cast<double>(k));
    }
    // Each channel is rounded and held to 0..255, so keys outside that range are cut off.
    const auto channel = [](double v) {
      return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
    };
    entries_.push_back(Rgb{channel(c.r), channel(c.g), channel(c.b)});
  }
  return ramp;
}

// Only grows the palette, appending default Rgb entries, so the next ramp starts at `index`. It
// does nothing when the palette is already that long.
void Palette::PadTo(int index) {
  while (static_cast<int>(entries_.size()) < index) entries_.push_back(Rgb{});
}

// Every pixel starts at level 0 of the background ramp, which Finish turns into that ramp's first
// entry.
Canvas::Canvas(int width, int height, Ramp background)
    : width_(width),
      height_(height),
      pixels_(static_cast<size_t>(width * height), Paint{background, 0}) {}

void Canvas::Set(int x, int y, Ramp ramp, double level) {
  if (!Inside(x, y)) return;
  pixels_[Index(x, y)] = Paint{ramp, level};
}

// Covers the half-open rectangle from x0,y0 up to but not including x1,y1, cut to the canvas. A
// callback returning nullopt leaves that pixel as it was.
void Canvas::Shade(int x0, int y0, int x1, int y1,
                   const std::function<std::optional<Paint>(int x, int y)>& shade) {
  for (int y = std::max(y0, 0); y < std::min(y1, height_); ++y) {
    for (int x = std::max(x0, 0); x < std::min(x1, width_); ++x) {
      if (const auto paint = shade(x, y)) Set(x, y, paint->ramp, paint->level);
    }
  }
}

void Canvas::FillRect(int x0, int y0, int x1, int y1, Ramp ramp, double level) {
  Shade(x0, y0, x1, y1, [&](int, int) { return Paint{ramp, level}; });
}

void Canvas::FillPolygon(const std::vector<std::pair<double, double>>& points,
                         const std::function<std::optional<Paint>(int x, int y)>& shade) {
  if (points.size() < 3) return;
  double top = points[0].second, bottom = top;
  for (const auto& p : points) {
    top = std::min(top, p.second);
    bottom = std::max(bottom, p.second);
  }
  // Each scanline is tested at its pixel centre, y + 0.5.
  for (int y = std::max(0, static_cast<int>(std::floor(top)));
       y <= std::min(height_ - 1, static_cast<int>(std::ceil(bottom))); ++y) {
    const double cy = y + 0.5;
    std::vector<double> crossings;
    for (size_t i = 0; i < points.size(); ++i) {
      const auto [ax, ay] = points[i];
      const auto [bx, by] = points[(i + 1) % points.size()];
      // Each edge counts for one side only, so a vertex lying on the scanline is crossed once.
      // Horizontal edges never pass the test, which also keeps by - ay from being zero.
      if ((ay <= cy) != (by <= cy)) crossings.push_back(ax + (cy - ay) / (by - ay) * (bx - ax));
    }
    std::sort(crossings.begin(), crossings.end());
    // Crossings are taken in pairs, so each span lies inside the polygon by the even-odd rule.
    for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
      // A pixel is filled when its centre x + 0.5 lies in the span. Crossings at 2.3 and 5.7 give
      // from = 2 and to = 6, filling 2 to 5.
      const int from = static_cast<int>(std::ceil(crossings[i] - 0.5));
      const int to = static_cast<int>(std::ceil(crossings[i + 1] - 0.5));
      for (int x = std::max(from, 0); x < std::min(to, width_); ++x) {
        if (const auto paint = shade(x, y)) Set(x, y, paint->ramp, paint->level);
      }
    }
  }
}

void Canvas::Line(double x0, double y0, double x1, double y1, double width, Ramp ramp,
                  double level) {
  Line(x0, y0, x1, y1, width, [&](int, int) { return Paint{ramp, level}; });
}

void Canvas::Line(double x0, double y0, double x1, double y1, double width,
                  const std::function<std::optional<Paint>(int x, int y)>& shade) {
  // Paints a capsule: each pixel whose centre lies within width / 2 of the segment, round at both
  // ends.
  const double r = width / 2;
  const double dx = x1 - x0, dy = y1 - y0;
  // The floor keeps a zero-length line from dividing by zero. Such a line becomes a round dot
  // about its start point.
  const double length2 = std::max(dx * dx + dy * dy, 1e-9);
  // One is added to the far edges because Shade's end bounds are exclusive.
  Shade(static_cast<int>(std::floor(std::min(x0, x1) - r)),
        static_cast<int>(std::floor(std::min(y0, y1) - r)),
        static_cast<int>(std::ceil(std::max(x0, x1) + r)) + 1,
        static_cast<int>(std::ceil(std::max(y0, y1) + r)) + 1,
        [&](int x, int y) -> std::optional<Paint> {
          const double px = x + 0.5 - x0, py = y + 0.5 - y0;
          // t is the centre's projection onto the segment, held to 0..1 so that the nearest point
          // stays on the segment.
          const double t = std::clamp((px * dx + py * dy) / length2, 0.0, 1.0);
          const double ex = px - t * dx, ey = py - t * dy;
          if (ex * ex + ey * ey > r * r) return std::nullopt;
          return shade(x, y);
        });
}

// Each 5-dot-wide glyph advances 6 dots at `scale`, leaving one column of gap.
int Canvas::Text(int x, int y, std::string_view text, Ramp ramp, double level, int scale) {
  int at = x;
  for (const char c : text) {
    const auto glyph = Font().find(c);
    // A character the font lacks draws nothing but still advances.
    if (glyph != Font().end()) {
      for (int row = 0; row < 7; ++row) {
        for (int column = 0; column < 5; ++column) {
          if (glyph->second[static_cast<size_t>(row * 5 + column)] != '#') continue;
          FillRect(at + column * scale, y + row * scale, at + (column + 1) * scale,
                   y + (row + 1) * scale, ramp, level);
        }
      }
    }
    at += 6 * scale;
  }
  // The returned width includes the last gap. For "AB" at scale 2 it is 24, while TextWidth gives
  // 22.
  return at - x;
}

int Canvas::TextWidth(std::string_view text, int scale) {
  return static_cast<int>(text.size()) * 6 * scale - scale;
}

// Ordered dithering: the level is scaled over the ramp and a per-pixel threshold is added before
// flooring. With a ramp of 5 and a level of 0.6, scaled is 2.4, so a pixel takes step 3 where
// Bayer is at least 0.6 and step 2 elsewhere. That gives roughly 40% step 3 and a mean of 2.4.
IndexedImage Canvas::Finish(const Palette& palette) const {
  IndexedImage image;
  image.width = width_;
  image.height = height_;
  image.palette = palette.Entries();
  image.numbered_by_file = true;
  image.pixels.resize(pixels_.size());
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      const size_t i = Index(x, y);
      const Paint& p = pixels_[i];
      const double scaled = Clamp01(p.level) * (p.ramp.count - 1);
      // The clamp keeps level 1 plus a threshold from stepping past the ramp's last entry.
      const int step =
          std::clamp(static_cast<int>(std::floor(scaled + Bayer(x, y))), 0, p.ramp.count - 1);
      image.pixels[i] = static_cast<uint8_t>(p.ramp.first + step);
    }
  }
  return image;
}

// Returns a threshold strictly inside 0..1 for the pixel's place in the 8×8 matrix.
double Bayer(int x, int y) {
  return (kBayer8[y & 7][x & 7] + 0.5) / 64.0;
}

// Mixes the coordinates and seed with wrapping 32-bit multiplies. The same inputs always give the
// same value, made from the low 24 bits as a fraction in [0, 1).
double Hash(int x, int y, int seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
               static_cast<uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return (h & 0xFFFFFF) / 16777216.0;
}

// Hashes the four lattice corners around the point and blends them bilinearly, eased by
// SmoothStep. The result is continuous across cell edges and stays in [0, 1).
double ValueNoise(double x, double y, int seed) {
  const double fx = std::floor(x), fy = std::floor(y);
  const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  const double tx = SmoothStep(0, 1, x - fx), ty = SmoothStep(0, 1, y - fy);
  const double a = Hash(ix, iy, seed), b = Hash(ix + 1, iy, seed);
  const double c = Hash(ix, iy + 1, seed), d = Hash(ix + 1, iy + 1, seed);
  return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

double Fractal(double x, double y, int seed, int octaves) {
  double sum = 0, weight = 0.5, total = 0;
  for (int i = 0; i < octaves; ++i) {
    // Each octave uses its own seed, a frequency 2.03 times higher and half the weight.
    sum += ValueNoise(x, y, seed + i * 101) * weight;
    total += weight;
    x *= 2.03;
    y *= 2.03;
    weight *= 0.5;
  }
  // Dividing by the summed weights keeps the result in the 0..1 range of one octave.
  return sum / total;
}

double Clamp01(double v) {
  return std::clamp(v, 0.0, 1.0);
}

double SmoothStep(double edge0, double edge1, double v) {
  const double t = Clamp01((v - edge0) / (edge1 - edge0));
  // The cubic 3t² − 2t³ rises from 0 to 1 with a zero slope at both ends.
  return t * t * (3 - 2 * t);
}

void WritePng(const IndexedImage& image, const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) throw std::runtime_error(path + ": cannot be written");
  std::vector<png_color> colours;
  for (const Rgb& c : image.palette) colours.push_back(png_color{c.r, c.g, c.b});
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back here, so this branch frees its structures, closes the
  // file and throws.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    throw std::runtime_error(path + ": cannot be written");
  }
  png_init_io(png, file);
  png_set_compression_level(png, 9);
  // The palette image uses one byte a pixel, so each row is `width` bytes of image.pixels.
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
               static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y) {
    png_write_row(png, image.pixels.data() + static_cast<size_t>(y * image.width));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered writes may only fail when the file is closed, so closing is checked as well.
  if (std::fclose(file) != 0) throw std::runtime_error(path + ": cannot be written");
}

}  // namespace pictures
