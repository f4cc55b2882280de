// The intro's sixteen title letters: "SKARNVALE", a star, "ISSUE7", drawn as thick strokes that
// glow from white at the top through yellow to red at the bottom, with a bevel on the upper
// left and a dark red shadow below right.
#include "display/title_letters.h"

#include <algorithm>
#include <cmath>

#include "pictures/intro_palette.h"
#include "pictures/pictures.h"

namespace pictures {
namespace {

using Point = std::pair<double, double>;
using Stroke = std::vector<Point>;

// A stroke given by a few points and smoothed through them (Catmull-Rom), for the round
// letters; straight strokes are given as they are.
Stroke Smooth(const Stroke& points) {
  Stroke out;
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    const Point p0 = points[i == 0 ? 0 : i - 1], p1 = points[i], p2 = points[i + 1];
    const Point p3 = points[std::min(i + 2, points.size() - 1)];
    for (int s = 0; s < 12; ++s) {
      const double t = s / 12.0, t2 = t * t, t3 = t2 * t;
      const auto at = [&](double a, double b, double c, double d) {
        return 0.5 * (2 * b + (c - a) * t + (2 * a - 5 * b + 4 * c - d) * t2 +
                      (3 * b - a - 3 * c + d) * t3);
      };
      out.emplace_back(at(p0.first, p1.first, p2.first, p3.first),
                       at(p0.second, p1.second, p2.second, p3.second));
    }
  }
  out.push_back(points.back());
  return out;
}

struct Glyph {
  double width;  // in the glyph's units; the cap height is 10
  std::vector<Stroke> strokes;
  bool star = false;
};

Glyph GlyphFor(char c) {
  switch (c) {
    case 'S':
      return {8.4,
              {Smooth({{8.0, 1.7},
                       {5.4, 0.6},
                       {2.2, 1.1},
                       {1.3, 3.0},
                       {3.0, 4.5},
                       {6.2, 5.4},
                       {8.0, 7.2},
                       {6.8, 9.2},
                       {3.6, 9.5},
                       {0.8, 8.3}})}};
    case 'K':
      return {8.6, {{{1.2, 0.6}, {1.2, 9.4}}, {{8.0, 0.6}, {1.6, 6.2}}, {{3.8, 4.4}, {8.3, 9.4}}}};
    case 'A':
      return {10, {{{0.6, 9.4}, {5.0, 0.6}, {9.4, 9.4}}, {{2.4, 6.4}, {7.6, 6.4}}}};
    case 'R':
      return {8.6,
              {{{1.2, 9.4}, {1.2, 0.6}, {5.0, 0.6}},
               Smooth({{4.6, 0.6}, {7.4, 1.2}, {7.9, 3.2}, {6.2, 4.8}, {1.4, 5.0}}),
               {{4.4, 5.0}, {8.3, 9.4}}}};
    case 'N':
      return {8.8, {{{1.2, 9.4}, {1.2, 0.6}, {7.6, 9.4}, {7.6, 0.6}}}};
    case 'V':
      return {9.2, {{{0.6, 0.6}, {4.6, 9.4}, {8.6, 0.6}}}};
    case 'L':
      return {7.6, {{{1.2, 0.6}, {1.2, 9.4}, {7.2, 9.4}}}};
    case 'E':
      return {7.6, {{{7.2, 0.6}, {1.2, 0.6}, {1.2, 9.4}, {7.2, 9.4}}, {{1.2, 5.0}, {5.8, 5.0}}}};
    case 'I':
      return {6, {{{3.0, 0.6}, {3.0, 9.4}}, {{0.8, 0.6}, {5.2, 0.6}}, {{0.8, 9.4}, {5.2, 9.4}}}};
    case 'U':
      return {8.6,
              {Smooth({{1.2, 0.6},
                       {1.2, 6.0},
                       {2.4, 8.8},
                       {4.3, 9.4},
                       {6.2, 8.8},
                       {7.4, 6.0},
                       {7.4, 0.6}})}};
    case '7':
      return {8, {{{0.8, 0.6}, {7.4, 0.6}, {3.4, 9.4}}}};
    default:
      return {9, {}, true};
  }
}

double SegmentDistance(Point p, Point a, Point b) {
  const double dx = b.first - a.first, dy = b.second - a.second;
  const double length2 = std::max(dx * dx + dy * dy, 1e-9);
  const double t =
      std::clamp(((p.first - a.first) * dx + (p.second - a.second) * dy) / length2, 0.0, 1.0);
  return std::hypot(p.first - a.first - t * dx, p.second - a.second - t * dy);
}

// A four-pointed star like a light's glint: inside when the point lies within its arms.
double StarDistance(Point p, Point centre, double size) {
  const double x = std::abs(p.first - centre.first) / size;
  const double y = std::abs(p.second - centre.second) / size;
  // The arms: |x|^0.5 + |y|^0.5 <= 1 (an astroid-like star); negative inside.
  return (std::pow(x, 0.4) + std::pow(y, 0.4) - 1.0) * size * 0.3;
}

}  // namespace

IndexedImage TitleLetterStrip() {
  constexpr std::string_view kText = "SKARNVALE*ISSUE7";
  constexpr double kScale = 3.0;   // pixels per unit: a cap height of 30 pixels
  constexpr double kTop = 3.5;     // the cap line
  constexpr double kRadius = 3.1;  // half the stroke's width, in pixels
  const Ramp black{0, 1};
  Canvas canvas(512, skarnvale::kTitleLetterHeight, black);
  int left = 0;
  for (size_t k = 0; k < kText.size(); ++k) {
    const int cell = skarnvale::kTitleLetterWidths[k];
    const Glyph glyph = GlyphFor(kText[k]);
    // Narrow cells squeeze a letter sideways only.
    const double scale_x = std::min(kScale, (cell - 2 * kRadius - 3) / glyph.width);
    const double origin_x = left + (cell - glyph.width * scale_x) / 2;
    // Distance from a pixel centre to the letter's strokes (negative inside the star).
    const auto distance = [&](double px, double py) {
      const Point p{(px - origin_x) / scale_x, (py - kTop) / kScale};
      if (glyph.star) return StarDistance(p, {glyph.width / 2, 5.0}, 5.4) * kScale - 1.0;
      double d = 1e9;
      for (const Stroke& stroke : glyph.strokes) {
        for (size_t i = 0; i + 1 < stroke.size(); ++i) {
          d = std::min(d, SegmentDistance(p, stroke[i], stroke[i + 1]));
        }
      }
      return d * std::min(scale_x, kScale) - kRadius;
    };
    canvas.Shade(left, 0, left + cell, skarnvale::kTitleLetterHeight,
                 [&](int x, int y) -> std::optional<Paint> {
                   const double d = distance(x + 0.5, y + 0.5);
                   if (d > 0) {
                     // The shadow: the letter moved two pixels down and right.
                     if (distance(x - 1.5, y - 1.5) <= 0) return Paint{kLetterRamp, 0.04};
                     return std::nullopt;
                   }
                   // White hot at the top, red at the bottom; the bevel lights the upper left
                   // edges and shades the lower right ones.
                   const double height = Clamp01((y + 0.5 - kTop) / (10 * kScale));
                   const double slope_x = distance(x + 1.5, y + 0.5) - distance(x - 0.5, y + 0.5);
                   const double slope_y = distance(x + 0.5, y + 1.5) - distance(x + 0.5, y - 0.5);
                   const double edge = SmoothStep(-2.2, 0, d);
                   const double light = (slope_x + slope_y) * 0.5 * edge;
                   const double level = 0.92 - 0.62 * height + 0.22 * light - 0.18 * edge;
                   return Paint{kLetterRamp, Clamp01(level)};
                 });
    left += cell;
  }
  Palette palette;
  IndexedImage image = canvas.Finish(palette);
  image.palette = IntroPalette();
  return image;
}

}  // namespace pictures
