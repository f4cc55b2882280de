// Warehouse Four on Tallow Quay during Harbourlight '96, from the back of the hall: the big
// screen, a yacht's mainsail lashed to scaffolding with its seam a third of the way down,
// showing the winning demo's tiled floor; the projector's beam through the haze; rows of
// trestle tables with the backs of monitors glowing and the heads of the crowd against them;
// brick walls, high windows on the night, the roof's trusses. 640x480.
#include <algorithm>
#include <array>
#include <cmath>

#include "pictures/pictures.h"

namespace pictures {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
// Where the projector's picture falls on the sail.
constexpr double kImageLeft = 214, kImageRight = 436, kImageTop = 110, kImageBottom = 276;

struct Materials {
  Ramp brick, wood, cloth, blue, cream, people, floor, haze, metal, night, lamp, casing;
  std::array<Ramp, 3> glow;  // monitor light: blue, green, amber
};

Materials MakeMaterials(Palette& p) {
  Materials m;
  m.brick = p.AddRamp({{6, 3, 4}, {34, 14, 12}, {92, 40, 30}, {150, 78, 56}, {200, 130, 96}}, 22);
  m.wood = p.AddRamp({{6, 4, 4}, {30, 20, 14}, {80, 56, 36}, {150, 110, 70}}, 14);
  m.cloth = p.AddRamp({{20, 18, 22}, {80, 76, 80}, {170, 164, 150}, {236, 228, 206}}, 16);
  m.blue = p.AddRamp({{16, 24, 44}, {50, 80, 120}, {110, 150, 186}, {186, 210, 228}}, 18);
  m.cream = p.AddRamp({{40, 30, 24}, {120, 100, 76}, {206, 186, 150}, {250, 240, 214}}, 18);
  m.people = p.AddRamp({{0, 0, 2}, {10, 10, 16}, {28, 28, 40}, {60, 58, 70}}, 12);
  m.floor = p.AddRamp({{4, 4, 6}, {26, 24, 28}, {64, 60, 62}, {110, 104, 100}}, 14);
  m.haze = p.AddRamp({{30, 32, 44}, {110, 118, 140}, {200, 206, 220}, {255, 255, 255}}, 16);
  m.metal = p.AddRamp({{8, 8, 12}, {50, 52, 60}, {120, 124, 132}, {200, 204, 210}}, 12);
  m.night = p.AddRamp({{4, 8, 24}, {20, 36, 76}, {70, 100, 150}}, 8);
  m.lamp = p.AddRamp({{90, 50, 10}, {220, 150, 60}, {255, 236, 180}}, 10);
  m.casing = p.AddRamp({{10, 10, 10}, {60, 58, 52}, {140, 134, 118}, {200, 194, 176}}, 12);
  m.glow[0] = p.AddRamp({{6, 10, 30}, {30, 70, 150}, {120, 180, 255}, {220, 240, 255}}, 14);
  m.glow[1] = p.AddRamp({{4, 16, 8}, {30, 110, 60}, {120, 230, 150}, {220, 255, 230}}, 12);
  m.glow[2] = p.AddRamp({{20, 10, 2}, {140, 80, 20}, {250, 180, 80}, {255, 240, 200}}, 12);
  return m;
}

// The sail's outline: its head high and narrow, the luff down the left, the foot along the
// stage, the leech curving back up on the right.
std::vector<std::pair<double, double>> SailOutline() {
  std::vector<std::pair<double, double>> points = {{236, 60}, {276, 58}};
  for (int i = 0; i <= 16; ++i) {
    const double t = i / 16.0;
    points.emplace_back(276 + 190 * t + 18 * std::sin(t * 3.14159), 58 + 234 * t);
  }
  points.emplace_back(172, 296);
  return points;
}

// The projected frame: the winning demo's floor of triangles, chalky blues and creams, with
// one strip of tiles folding up like a page. u, v in 0..1 across the picture.
std::optional<Paint> Projection(const Materials& m, double u, double v) {
  if (u < 0 || u > 1 || v < 0 || v > 1) return std::nullopt;
  // The floor seen from above at a slant: rows get narrower towards the top.
  const double depth = 0.35 + 0.65 * v;
  const double px = (u - 0.5) / depth * 11, py = 4.5 / depth;
  const double row = std::floor(py * 1.7);
  const double shifted = px + (static_cast<int>(row) % 2) * 0.5;
  const double fx = shifted - std::floor(shifted), fy = py * 1.7 - row;
  const bool upper = fx + fy < 1;
  const int tile = static_cast<int>(std::floor(shifted)) * 2 + (upper ? 0 : 1);
  const bool cream = (tile + static_cast<int>(row)) % 3 != 0;
  double level = 0.55 + 0.25 * v + (upper ? 0.08 : -0.05);
  const double edge = std::min({fx, fy, std::abs(1 - fx - fy)});
  if (edge < 0.05) level -= 0.3;
  // The folding strip: a band that rises and is lit from the side.
  const double fold = std::exp(-std::pow((u - 0.62 + 0.1 * v) / 0.07, 2)) * SmoothStep(0.2, 0.5, v);
  level += 0.3 * fold;
  // The old-photograph look of a projection on cloth: a soft dark edge.
  level *= 1 - 0.45 * std::pow(std::hypot(u - 0.5, (v - 0.5) * 0.8) * 1.6, 3);
  return Paint{cream ? m.cream : m.blue, level};
}

class Hall {
 public:
  Hall() : m_(MakeMaterials(palette_)), canvas_(kWidth, kHeight, m_.brick) {}

  IndexedImage Paint() {
    Walls();
    Roof();
    Scaffold();
    Sail();
    Stage();
    Floor();
    ProjectorBeam();
    for (int row = 5; row >= 0; --row) Row(row);
    return canvas_.Finish(palette_);
  }

 private:
  using P = pictures::Paint;

  void Walls() {
    canvas_.Shade(0, 0, kWidth, 340, [&](int x, int y) -> std::optional<P> {
      // Bricks in courses, lit by the screen from the middle.
      const double course = y / 7.0;
      const double bx = (x + (static_cast<int>(course) % 2) * 11) / 22.0;
      const bool mortar = course - std::floor(course) < 0.16 || bx - std::floor(bx) < 0.06;
      const double light = 0.08 + 0.3 * std::exp(-std::hypot(x - 320, (y - 190) * 1.3) / 220);
      const double brick = light + 0.06 * Hash(static_cast<int>(bx), static_cast<int>(course), 3);
      return P{m_.brick, mortar ? brick * 0.55 : brick};
    });
    // High arched windows on the night outside, a lighthouse's blink in one of them.
    for (const int wx : {40, 132, 470, 562}) {
      const auto inside = [&](int x, int y) {
        const double cx = wx + 19;
        if (y > 150 || std::abs(x + 0.5 - cx) > 19) return false;
        return y >= 96 || std::hypot(x + 0.5 - cx, y - 96) <= 19;
      };
      canvas_.Shade(wx - 3, 72, wx + 42, 154, [&](int x, int y) -> std::optional<P> {
        if (inside(x, y)) {
          const bool bar = std::abs(x + 0.5 - (wx + 19)) < 1 || (y - 100) % 18 == 0;
          const double sky = 0.2 + 0.5 * (y - 76) / 74.0;
          return bar ? P{m_.metal, 0.08} : P{m_.night, sky};
        }
        if (inside(x + 3, y) || inside(x - 3, y) || inside(x, y - 3)) return P{m_.brick, 0.35};
        return std::nullopt;
      });
    }
    canvas_.Shade(572, 120, 586, 134, [&](int x, int y) -> std::optional<P> {
      const double r = std::hypot(x - 579, y - 127);
      return r < 6 ? std::optional<P>(P{m_.lamp, 1 - r / 7}) : std::nullopt;
    });
  }

  void Roof() {
    // The trusses: dark beams against the upper wall, a row of caged lamps hanging from them.
    canvas_.FillRect(0, 0, kWidth, 26, m_.wood, 0.05);
    for (int i = 0; i < 5; ++i) {
      const double x = 64 + i * 128;
      canvas_.Line(x - 64, 26, x, 58, 5, m_.wood, 0.12);
      canvas_.Line(x + 64, 26, x, 58, 5, m_.wood, 0.12);
      canvas_.Line(x, 26, x, 58, 4, m_.wood, 0.16);
    }
    canvas_.FillRect(0, 24, kWidth, 30, m_.wood, 0.22);
    canvas_.FillRect(0, 56, kWidth, 62, m_.wood, 0.18);
    for (int i = 0; i < 4; ++i) {
      const double x = 128 + i * 128;
      if (x > 200 && x < 440) continue;  // none in front of the screen
      canvas_.Line(x, 62, x, 96, 1, m_.metal, 0.2);
      canvas_.Shade(static_cast<int>(x) - 22, 84, static_cast<int>(x) + 22, 124,
                    [&](int px, int py) -> std::optional<P> {
                      const double r = std::hypot(px - x, (py - 100) * 1.4);
                      if (r < 5) return P{m_.lamp, 1.0 - r / 8};
                      const P& under = canvas_.At(px, py);
                      if (r < 22 && under.ramp.first == m_.brick.first) {
                        return P{under.ramp, under.level + 0.25 * (1 - r / 22)};
                      }
                      return std::nullopt;
                    });
    }
  }

  void Scaffold() {
    // Two towers of poles either side of the sail, braced, with the banner between them.
    for (const double x : {156.0, 484.0}) {
      canvas_.Line(x, 40, x, 330, 5, m_.metal, 0.35);
      canvas_.Line(x + 22, 40, x + 22, 330, 4, m_.metal, 0.28);
      for (const double y : {48.0, 140.0, 232.0, 306.0}) {
        canvas_.Line(x - 6, y, x + 28, y, 4, m_.metal, 0.3);
        canvas_.FillRect(static_cast<int>(x) - 4, static_cast<int>(y) - 4, static_cast<int>(x) + 4,
                         static_cast<int>(y) + 4, m_.metal, 0.55);
      }
      canvas_.Line(x, 140, x + 22, 232, 3, m_.metal, 0.25);
      canvas_.Line(x + 22, 48, x, 140, 3, m_.metal, 0.25);
    }
    canvas_.Line(156, 44, 506, 44, 5, m_.metal, 0.35);
    // The banner, a strip of sailcloth with the party's name painted on it.
    canvas_.Shade(196, 8, 444, 38, [&](int x, int y) -> std::optional<P> {
      const double sag = 3 * std::sin((x - 196) / 248.0 * 3.14159);
      if (y < 10 + sag || y > 36 + sag) return std::nullopt;
      return P{m_.cloth, 0.55 + 0.1 * std::sin(x * 0.05) - 0.1 * (y - 10 - sag) / 26};
    });
    const std::string_view name = "HARBOURLIGHT '96";
    const int width = Canvas::TextWidth(name, 2);
    for (int i = 0; i < 2; ++i) {  // a shadow, then the letters
      canvas_.Text(320 - width / 2 + 1 - i, 17 + 1 - i, name, i ? m_.brick : m_.people,
                   i ? 0.55 : 0.3, 2);
    }
    canvas_.Line(196, 12, 160, 44, 1, m_.cloth, 0.4);
    canvas_.Line(444, 12, 484, 44, 1, m_.cloth, 0.4);
  }

  void Sail() {
    const auto outline = SailOutline();
    canvas_.FillPolygon(outline, [&](int x, int y) -> std::optional<P> {
      // The cloth: folds running down from the head, the seam a third of the way down.
      const double fold = 0.05 * std::sin(x * 0.09 + y * 0.02) + 0.03 * std::sin(x * 0.31);
      const double seam = std::abs(y - 138 - (x - 172) * 0.02) < 1.2 ? -0.12 : 0;
      const double u = (x - kImageLeft) / (kImageRight - kImageLeft);
      const double v = (y - kImageTop) / (kImageBottom - kImageTop);
      if (auto shown = Projection(m_, u + (y > 138 ? 0.006 : 0), v)) {
        shown->level += fold + seam;
        return shown;
      }
      return P{m_.cloth, 0.22 + fold + seam + 0.15 * (1 - y / 300.0)};
    });
    // Battens and the lashings from the sail's corners to the poles.
    for (const double y : {106.0, 176.0, 244.0}) {
      canvas_.Line(260 + (y - 60) * 0.83, y, 284 + (y - 60) * 0.9, y + 1, 2, m_.wood, 0.3);
    }
    canvas_.Line(236, 60, 178, 52, 1, m_.cloth, 0.5);
    canvas_.Line(276, 58, 484, 52, 1, m_.cloth, 0.5);
    canvas_.Line(172, 296, 160, 304, 1.2, m_.cloth, 0.5);
    canvas_.Line(466, 292, 484, 304, 1.2, m_.cloth, 0.5);
    canvas_.Line(200, 176, 178, 176, 1, m_.cloth, 0.45);
  }

  void Stage() {
    canvas_.FillPolygon({{120, 300}, {520, 300}, {540, 336}, {100, 336}},
                        [&](int x, int y) -> std::optional<P> {
                          const bool plank = (x + y / 3) % 24 == 0;
                          return P{m_.wood, (y < 306 ? 0.45 : 0.2) - (plank ? 0.1 : 0)};
                        });
    // Speaker stacks, each two cabinets with their cones.
    for (const double x : {108.0, 482.0}) {
      for (int k = 0; k < 2; ++k) {
        const double top = 226 + k * 38;
        canvas_.FillRect(static_cast<int>(x), static_cast<int>(top), static_cast<int>(x) + 46,
                         static_cast<int>(top) + 36, m_.people, 0.18);
        for (const auto& [cx, cy, r] : {std::array<double, 3>{x + 23, top + 21, 11},
                                        std::array<double, 3>{x + 23, top + 6, 4}}) {
          canvas_.Shade(static_cast<int>(cx - r), static_cast<int>(cy - r),
                        static_cast<int>(cx + r) + 1, static_cast<int>(cy + r) + 1,
                        [&](int px, int py) -> std::optional<P> {
                          const double d = std::hypot(px + 0.5 - cx, py + 0.5 - cy);
                          if (d > r) return std::nullopt;
                          return P{m_.metal, 0.08 + 0.25 * std::abs(std::sin(d * 0.9))};
                        });
        }
      }
    }
  }

  void Floor() {
    canvas_.Shade(0, 336, kWidth, kHeight, [&](int x, int y) -> std::optional<P> {
      const double near = (y - 336) / 144.0;
      const double gleam = 0.18 * std::exp(-std::abs(x - 320) / (60 + 200 * near)) * (1 - near);
      return P{m_.floor, 0.12 + gleam + 0.04 * Hash(x / 3, y / 2, 9)};
    });
  }

  // The projector stands behind the last row; its light widens towards the sail.
  void ProjectorBeam() {
    const double ox = 330, oy = 404;
    const double cx = (kImageLeft + kImageRight) / 2, cy = (kImageTop + kImageBottom) / 2;
    canvas_.Shade(150, 100, 500, 404, [&](int x, int y) -> std::optional<P> {
      const double t = (oy - y) / (oy - cy);
      if (t <= 0 || y < kImageTop) return std::nullopt;
      const double half = 3 + (kImageRight - kImageLeft) / 2 * std::min(t, 1.0);
      const double centre = ox + (cx - ox) * std::min(t, 1.0);
      const double across = std::abs(x - centre) / half;
      if (across > 1 || (t > 1 && y > kImageBottom)) return std::nullopt;
      P under = canvas_.At(x, y);
      if (under.ramp.first == m_.cream.first || under.ramp.first == m_.blue.first)
        return std::nullopt;
      const double dust = Hash(x, y, 17) > 0.993 ? 0.2 : 0;
      under.level += (0.07 + 0.12 * (1 - std::min(t, 1.0))) * (1 - across * across) + dust;
      return under;
    });
  }

  // A row of tables: its top edge at `y`, scaled by its distance.
  void Row(int row) {
    const double scale = std::pow(0.78, row);
    const double y = 336 + 142 * scale - 26;
    const double aisle = 40 * scale;
    const double table_h = 7 * scale;
    for (const int side : {-1, 1}) {
      const double inner = 320 + side * aisle, outer = side < 0 ? -20 : 660;
      const double x0 = std::min(inner, outer), x1 = std::max(inner, outer);
      // Heads and monitors along the table, from the aisle outwards.
      const double step = 58 * scale;
      int seat = 0;
      for (double x = inner + side * step * 0.5; (x > -40) && (x < 680); x += side * step, ++seat) {
        const int seed = row * 37 + seat * 5 + (side > 0 ? 3 : 0);
        Monitor(x + side * 8 * scale, y - table_h, scale, seed);
      }
      canvas_.FillRect(static_cast<int>(x0), static_cast<int>(y - table_h), static_cast<int>(x1),
                       static_cast<int>(y), m_.wood, 0.3 + 0.1 * (1 - scale));
      canvas_.FillRect(static_cast<int>(x0), static_cast<int>(y), static_cast<int>(x1),
                       static_cast<int>(y + 3 * scale), m_.wood, 0.12);
      seat = 0;
      for (double x = inner + side * step * 0.5; (x > -40) && (x < 680); x += side * step, ++seat) {
        Person(x - side * 26 * scale, y + 34 * scale, scale, row * 31 + seat * 7 + side);
      }
    }
  }

  // The back of a monitor, its screen's light spilling round it onto the wall behind.
  void Monitor(double cx, double base, double scale, int seed) {
    const auto& glow = m_.glow[static_cast<size_t>(seed % 3)];
    const double w = 30 * scale, h = 24 * scale;
    const double top = base - h;
    canvas_.Shade(
        static_cast<int>(cx - w), static_cast<int>(top - h * 0.7), static_cast<int>(cx + w),
        static_cast<int>(base), [&](int x, int y) -> std::optional<P> {
          const double d = std::hypot((x - cx) / (w * 0.75), (y - (top + h * 0.35)) / (h * 0.8));
          if (d > 1) return std::nullopt;
          const P& under = canvas_.At(x, y);
          if (under.ramp.first == m_.cream.first || under.ramp.first == m_.blue.first) {
            return std::nullopt;
          }
          // A faint haze of the screen's colour round the casing.
          return P{glow, 0.16 * (1 - d) * (1 - d) + under.level * 0.5};
        });
    // The casing: a box narrowing to the back, in the dark.
    canvas_.FillPolygon(
        {{cx - w * 0.5, base}, {cx + w * 0.5, base}, {cx + w * 0.42, top}, {cx - w * 0.42, top}},
        [&](int x, int) -> std::optional<P> {
          return P{m_.casing, 0.08 + 0.06 * (x - cx + w) / (2 * w)};
        });
    canvas_.FillPolygon({{cx - w * 0.3, top + h * 0.2},
                         {cx + w * 0.3, top + h * 0.2},
                         {cx + w * 0.24, top - h * 0.05},
                         {cx - w * 0.24, top - h * 0.05}},
                        [&](int, int) -> std::optional<P> {
                          return P{m_.casing, 0.2};
                        });
    // Light leaking past the edges of the screen, round the casing's rim.
    canvas_.Line(cx - w * 0.46, top + 1, cx + w * 0.46, top + 1, std::max(1.0, scale), glow, 0.85);
  }

  // A seated person seen from behind: shoulders and head, sometimes headphones or a raised hand.
  void Person(double cx, double base, double scale, int seed) {
    const double shoulders = 21 * scale, height = 48 * scale;
    const double head_r = 8.5 * scale, head_y = base - height - head_r * 0.6;
    const double lean = (Hash(seed, 1, 5) - 0.5) * 6 * scale;
    canvas_.Shade(
        static_cast<int>(cx - shoulders - 4), static_cast<int>(head_y - head_r - 12 * scale),
        static_cast<int>(cx + shoulders + 4), static_cast<int>(base) + 1,
        [&](int x, int y) -> std::optional<P> {
          const double px = x + 0.5 - cx - lean * (base - y) / height, py = y + 0.5;
          const double body_top = base - height + 8 * scale;
          const bool body =
              py >= body_top &&
              std::abs(px) <=
                  shoulders * (0.75 + 0.25 * SmoothStep(body_top, body_top + 10 * scale, py)) &&
              std::hypot(std::max(0.0, std::abs(px) - shoulders * 0.6),
                         std::max(0.0, body_top + 6 * scale - py)) < 7 * scale;
          const bool head = std::hypot(px, (py - head_y) * 0.95) <= head_r;
          const bool neck = std::abs(px) < head_r * 0.55 && py > head_y && py < body_top + 2;
          if (!body && !head && !neck) return std::nullopt;
          // Rim light from the monitors ahead on the top edges.
          const double rim = head ? SmoothStep(head_r - 1.5, head_r, std::hypot(px, py - head_y)) *
                                        (py < head_y ? 1 : 0)
                                  : 0;
          return P{m_.people, 0.1 + 0.5 * rim};
        });
    if (Hash(seed, 2, 5) < 0.3) {  // headphones
      canvas_.Line(cx - head_r - 0.5, head_y + 1, cx - head_r * 0.4, head_y - head_r, 1.5 * scale,
                   m_.metal, 0.35);
      canvas_.Line(cx + head_r + 0.5, head_y + 1, cx + head_r * 0.4, head_y - head_r, 1.5 * scale,
                   m_.metal, 0.35);
    }
    if (Hash(seed, 3, 5) < 0.05) {  // an arm up for the demo on the screen
      const double elbow_x = cx + shoulders * 1.2, elbow_y = head_y - 4 * scale;
      canvas_.Line(cx + shoulders * 0.6, base - height + 12 * scale, elbow_x, elbow_y, 6 * scale,
                   m_.people, 0.1);
      canvas_.Line(elbow_x, elbow_y, elbow_x + 2 * scale, elbow_y - 16 * scale, 5 * scale,
                   m_.people, 0.1);
      canvas_.Line(elbow_x + 2 * scale, elbow_y - 16 * scale, elbow_x + 2 * scale,
                   elbow_y - 21 * scale, 6 * scale, m_.people, 0.14);
    }
  }

  Palette palette_;
  Materials m_;
  Canvas canvas_;
};

}  // namespace

IndexedImage PartyHall() {
  return Hall().Paint();
}

}  // namespace pictures
