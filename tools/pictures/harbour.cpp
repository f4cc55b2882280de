// The harbour of Brackwick, seen from Tallow Quay: the town's houses along the west quay on the
// left, a fishing boat and a yacht at their moorings, the long mole running out to the
// lighthouse on the right, the sea beyond. One scene, painted twice: at night in blues with
// the lighthouse's beam across the water (the title picture), and at sunset, with the sun going
// down behind the mole and gulls about (the closing picture, which the closing lens magnifies).
#include <algorithm>
#include <cmath>

#include "pictures/pictures.h"

namespace pictures {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr int kHorizon = 96;
constexpr double kPi = 3.14159265358979;
constexpr double kSunX = 284;

// The materials of the scene, as ramps of the picture's palette.
struct Materials {
  Ramp sky, sea, stone, wall, wall_far, roof, dark, light, glow, hull, wood, rope, iron, sun;
  bool night = false;
};

Materials NightMaterials(Palette& p) {
  Materials m;
  m.night = true;
  m.sky = p.AddRamp({{2, 3, 14}, {8, 14, 42}, {28, 48, 92}, {70, 104, 150}, {190, 214, 236}}, 32);
  m.sea = p.AddRamp({{1, 2, 8}, {6, 14, 34}, {20, 42, 78}, {60, 96, 140}, {170, 200, 228}}, 28);
  m.stone = p.AddRamp({{6, 8, 16}, {30, 38, 58}, {74, 86, 110}, {130, 142, 160}}, 16);
  m.wall = p.AddRamp({{8, 10, 22}, {34, 42, 70}, {70, 84, 116}, {120, 134, 160}}, 16);
  m.wall_far = p.AddRamp({{10, 14, 30}, {32, 44, 74}, {64, 82, 116}}, 10);
  m.roof = p.AddRamp({{4, 5, 14}, {20, 26, 48}, {52, 62, 94}, {96, 110, 140}}, 14);
  m.dark = p.AddRamp({{0, 0, 4}, {8, 10, 20}, {22, 26, 40}}, 8);
  m.light = p.AddRamp({{60, 30, 10}, {170, 100, 30}, {250, 190, 90}, {255, 246, 200}}, 20);
  m.glow = p.AddRamp({{40, 70, 110}, {120, 170, 210}, {220, 240, 255}, {255, 255, 255}}, 16);
  m.hull = p.AddRamp({{4, 6, 12}, {24, 30, 52}, {60, 70, 100}, {110, 120, 150}}, 12);
  m.wood = p.AddRamp({{8, 8, 14}, {36, 38, 56}, {78, 78, 96}}, 10);
  m.rope = p.AddRamp({{20, 26, 40}, {90, 100, 124}}, 6);
  m.iron = p.AddRamp({{2, 3, 8}, {30, 36, 54}, {90, 100, 126}}, 8);
  m.sun = m.glow;
  return m;
}

Materials SunsetMaterials(Palette& p) {
  Materials m;
  m.sky = p.AddRamp({{40, 22, 70},
                     {120, 52, 96},
                     {214, 96, 86},
                     {250, 160, 80},
                     {255, 226, 150},
                     {255, 250, 220}},
                    40);
  m.sea = p.AddRamp(
      {{14, 10, 32}, {56, 30, 62}, {140, 66, 76}, {226, 128, 74}, {255, 214, 140}, {255, 248, 220}},
      30);
  m.stone = p.AddRamp({{16, 10, 22}, {62, 40, 50}, {126, 84, 78}, {196, 140, 104}}, 16);
  m.wall =
      p.AddRamp({{20, 10, 18}, {74, 38, 40}, {146, 76, 58}, {220, 140, 90}, {248, 196, 140}}, 18);
  m.wall_far = p.AddRamp({{44, 22, 48}, {92, 50, 70}, {150, 86, 90}}, 10);
  m.roof = p.AddRamp({{14, 8, 20}, {50, 26, 40}, {100, 48, 52}, {170, 90, 70}}, 14);
  m.dark = p.AddRamp({{6, 2, 10}, {24, 12, 24}, {46, 24, 40}}, 8);
  m.light = p.AddRamp({{90, 40, 10}, {200, 120, 30}, {255, 210, 110}, {255, 250, 210}}, 14);
  m.glow = p.AddRamp({{255, 180, 90}, {255, 240, 190}, {255, 255, 250}}, 8);
  m.hull = p.AddRamp({{10, 8, 18}, {44, 24, 40}, {110, 40, 40}, {190, 70, 50}, {240, 140, 90}}, 14);
  m.wood = p.AddRamp({{20, 10, 16}, {70, 42, 36}, {140, 96, 70}, {210, 160, 110}}, 12);
  m.rope = p.AddRamp({{30, 16, 24}, {150, 110, 90}}, 6);
  m.iron = p.AddRamp({{8, 4, 10}, {40, 24, 34}, {110, 70, 70}}, 8);
  m.sun = p.AddRamp({{255, 200, 120}, {255, 246, 210}, {255, 255, 255}}, 6);
  return m;
}

// The two quays, the mole and where things stand.
struct Layout {
  // The west quay's water line runs from (0, 150) to (126, 103).
  static double QuayLine(double x) { return 150 - x * (47.0 / 126); }
  static constexpr double kLampX = 171.5, kLampY = 69.5;
};

// The lighthouse's light turns, so it shows two beams: one going away to the left over the
// headland, narrow, and one coming across the water towards the right, widening as it nears.
double Beam(double x, double y) {
  const double dx = x - Layout::kLampX, dy = y - Layout::kLampY;
  const double distance = std::hypot(dx, dy);
  if (distance < 2) return 0;
  const bool left = dx < 0;
  const double angle = std::atan2(dy, std::abs(dx));  // 0 level, positive below the lamp
  const double centre = left ? 0.09 : 0.2;
  const double spread = left ? 0.016 + 0.03 * std::min(distance / 170, 1.0)
                             : 0.02 + 0.1 * std::min(distance / 150, 1.0);
  const double across = (angle - centre) / spread;
  const double reach =
      left ? 0.3 + 0.7 * std::exp(-distance / 110) : 0.45 + 0.55 * std::exp(-distance / 150);
  return std::exp(-across * across) * reach * SmoothStep(0, 12, distance);
}

class Harbour {
 public:
  explicit Harbour(bool night)
      : canvas_(kWidth, kHeight, Ramp{}),
        m_(night ? NightMaterials(palette_) : SunsetMaterials(palette_)),
        water_(static_cast<size_t>(kWidth * kHeight), false) {}

  IndexedImage Paint() {
    Sky();
    FarShore();
    Sea();
    Mole();
    Houses();
    Boats();
    Reflections();
    Rigging();
    if (m_.night) BeamLight();
    Quay();
    if (!m_.night) Gulls();
    return canvas_.Finish(palette_);
  }

 private:
  void Set(int x, int y, Ramp ramp, double level, bool water = false) {
    if (!canvas_.Inside(x, y)) return;
    canvas_.Set(x, y, ramp, level);
    water_[static_cast<size_t>(y * kWidth + x)] = water;
  }
  bool IsWater(int x, int y) const { return water_[static_cast<size_t>(y * kWidth + x)]; }

  void Polygon(const std::vector<std::pair<double, double>>& points, Ramp ramp,
               const std::function<double(int, int)>& level) {
    canvas_.FillPolygon(points, [&](int x, int y) -> std::optional<pictures::Paint> {
      water_[static_cast<size_t>(y * kWidth + x)] = false;
      return pictures::Paint{ramp, level(x, y)};
    });
  }
  void Rect(double x0, double y0, double x1, double y1, Ramp ramp, double level) {
    Polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, ramp, [=](int, int) { return level; });
  }
  void Line(double x0, double y0, double x1, double y1, double width, Ramp ramp, double level) {
    canvas_.Line(x0, y0, x1, y1, width, [&](int x, int y) {
      water_[static_cast<size_t>(y * kWidth + x)] = false;
      return pictures::Paint{ramp, level};
    });
  }

  void Sky() {
    const double sun_x = kSunX, sun_y = 90;
    for (int y = 0; y < kHorizon; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const double h = static_cast<double>(kHorizon - y) / kHorizon;  // 0 at the horizon
        double level;
        if (m_.night) {
          level = 0.08 + 0.42 * std::pow(1 - h, 2.2);
          // Thin cloud banks, lit faintly from below.
          const double cloud = Fractal(x / 70.0, y / 9.0, 11, 5);
          level += SmoothStep(0.55, 0.75, cloud) * (0.10 + 0.08 * (1 - h));
          if (Hash(x, y, 3) > 0.9965 && h > 0.25) level = 0.75 + 0.25 * Hash(x, y, 4);  // stars
        } else {
          const double glow = std::exp(-std::hypot(x - sun_x, (y - sun_y) * 1.6) / 90);
          level = 0.16 + 0.5 * std::pow(1 - h, 1.6) + 0.3 * glow;
          const double cloud = Fractal(x / 60.0, y / 6.0, 21, 5);
          const double band = SmoothStep(0.52, 0.7, cloud) * SmoothStep(0.05, 0.4, h);
          level += band * (0.28 * glow + 0.18 - 0.25 * h);  // undersides caught by the sun
        }
        Set(x, y, m_.sky, level);
      }
    }
    if (m_.night) {
      // A thin moon high on the left.
      canvas_.Shade(40, 10, 62, 32, [&](int x, int y) -> std::optional<pictures::Paint> {
        const double a = std::hypot(x - 50.5, y - 20.5), b = std::hypot(x - 55.0, y - 18.0);
        if (a > 8 || b < 7.5) return std::nullopt;
        return pictures::Paint{m_.glow, 0.75 - 0.04 * a};
      });
    } else {
      canvas_.Shade(268, 70, 300, kHorizon, [&](int x, int y) -> std::optional<pictures::Paint> {
        const double r = std::hypot(x + 0.5 - sun_x, y + 0.5 - sun_y);
        if (r > 11.5) return std::nullopt;
        return pictures::Paint{m_.sun, 1 - r / 14};
      });
    }
  }

  void FarShore() {
    // A headland across the bay, with a few lights of the villages on it.
    for (int x = 0; x < 160; ++x) {
      const double top = kHorizon - 14 * std::exp(-std::pow((x - 30) / 60.0, 2)) -
                         4 * ValueNoise(x / 9.0, 0, 5) - 2;
      for (int y = static_cast<int>(top); y < kHorizon; ++y) {
        Set(x, y, m_.wall_far, 0.25 + 0.25 * (y - top) / 16 + 0.08 * Hash(x, y, 6));
        if (Hash(x, y, 7) > 0.985 && y > top + 3) Set(x, y, m_.light, m_.night ? 0.8 : 0.45);
      }
    }
  }

  void Sea() {
    for (int y = kHorizon; y < kHeight; ++y) {
      const double depth = static_cast<double>(y - kHorizon) / (kHeight - kHorizon);
      for (int x = 0; x < kWidth; ++x) {
        // Swell in long streaks, finer towards the horizon.
        const double scale = 0.25 + depth * 2.5;
        const double wave = Fractal(x / (18.0 * scale), (y - kHorizon) / (1.4 * scale), 31, 4);
        double level = m_.night ? 0.34 - 0.24 * depth : 0.50 - 0.34 * depth;
        level += (wave - 0.5) * (m_.night ? 0.22 : 0.28);
        Set(x, y, m_.sea, level, true);
      }
    }
  }

  void Mole() {
    // The breakwater: its top catches the light, its face stays dark.
    Polygon({{320, 126}, {320, 133}, {166, 99.2}, {166, 97.6}}, m_.stone,
            [&](int x, int) { return 0.20 + 0.1 * Hash(x, 0, 8); });
    Polygon({{320, 122}, {320, 126.5}, {166, 97.8}, {166, 96.8}}, m_.stone,
            [&](int x, int y) { return (m_.night ? 0.38 : 0.55) + 0.1 * Hash(x, y, 9); });
    // Its blocks, every few pixels along.
    for (double t = 0.04; t < 1; t += 0.035) {
      const double x = 166 + (320 - 166) * t * t;
      Line(x, 97.6 + 28.5 * t * t, x, 99 + 33 * t * t, 0.8, m_.stone, 0.12);
    }
    // The lighthouse: a tapering tower in bands, the gallery, the lantern and its cap.
    const double base = 97.5, top = 74;
    Polygon({{168.5, base}, {174.5, base}, {173.4, top}, {169.6, top}}, m_.wall, [&](int x, int y) {
      const double lit = m_.night ? 0.25 : 0.35 + 0.35 * (x - 168.5) / 6;
      const bool band = !m_.night && static_cast<int>((y - top) / 5.5) % 2 == 1;
      return band ? lit * 0.45 : lit;
    });
    Rect(168.5, top - 1, 174.5, top + 0.5, m_.iron, 0.5);
    Rect(169.5, top - 5, 173.5, top - 1, m_.light, m_.night ? 0.95 : 0.55);
    Polygon({{169, top - 5}, {174, top - 5}, {171.5, top - 8}}, m_.roof,
            [](int, int) { return 0.3; });
    Rect(170, base - 6, 171, base - 4, m_.dark, 0.1);  // the door
  }

  // A house facing the harbour: a gabled front with rows of windows.
  void House(double left, double base, double width, double height, double roof, int seed) {
    const double right = left + width, eaves = base - height, ridge = eaves - roof;
    const bool lit_side = !m_.night;
    Polygon({{left, base}, {right, base}, {right, eaves}, {left + width / 2, ridge}, {left, eaves}},
            m_.wall, [&](int x, int y) {
              double level = m_.night ? 0.22 : 0.30 + 0.25 * (x - left) / width;
              if (lit_side) level += 0.12 * (1 - (base - y) / (height + roof));
              return level + 0.05 * Hash(x, y, seed);
            });
    // The roof's edge, dark against the sky, and a chimney.
    Line(left - 0.5, eaves, left + width / 2, ridge, 1.2, m_.roof, 0.12);
    Line(left + width / 2, ridge, right + 0.5, eaves, 1.2, m_.roof, 0.12);
    if (seed % 3 != 1) {
      const double cx = left + width * (seed % 2 ? 0.72 : 0.28);
      const double cy = ridge + (eaves - ridge) * 0.44;
      Rect(cx - 1, cy - 5 * width / 24, cx + 1.2, cy, m_.roof, 0.18);
    }
    // Windows: lit ones glow, the others show the sky.
    const int columns = std::max(1, static_cast<int>(width / 7));
    const int rows = std::max(1, static_cast<int>(height / 8));
    const double cell_w = width / columns, cell_h = height / rows;
    for (int row = 0; row < rows; ++row) {
      for (int column = 0; column < columns; ++column) {
        const double wx = left + column * cell_w + cell_w * 0.3;
        const double wy = eaves + row * cell_h + cell_h * 0.25;
        const double ww = std::max(1.0, cell_w * 0.4), wh = std::max(1.0, cell_h * 0.5);
        if (row == rows - 1 && column == columns / 2) {
          Rect(wx, wy, wx + ww, base, m_.wood, 0.15);  // the door
          continue;
        }
        const bool lit = Hash(row + seed * 7, column, 41) < (m_.night ? 0.55 : 0.22);
        Rect(wx, wy, wx + ww, wy + wh, lit ? m_.light : m_.dark,
             lit ? 0.55 + 0.35 * Hash(row, column + seed, 42) : (m_.night ? 0.3 : 0.55));
        if (ww >= 3 && wh >= 4) {  // glazing bars
          Line(wx + ww / 2, wy, wx + ww / 2, wy + wh, 0.6, m_.wood, 0.2);
          Line(wx, wy + wh / 2, wx + ww, wy + wh / 2, 0.6, m_.wood, 0.2);
        }
      }
    }
  }

  void Houses() {
    // The quay wall below the houses, down to the water.
    Polygon({{0, 139}, {126, 99.5}, {126, 103}, {0, 150}}, m_.stone, [&](int x, int y) {
      const double course = std::fmod(y + x * 0.37, 3.0) < 0.8 ? -0.08 : 0;
      return (m_.night ? 0.2 : 0.32) + course + 0.06 * Hash(x, y, 12);
    });
    // The quay's top, between the houses and its edge.
    Polygon({{0, 132}, {126, 99}, {126, 99.8}, {0, 139.5}}, m_.stone,
            [&](int x, int y) { return (m_.night ? 0.32 : 0.5) + 0.08 * Hash(x, y, 13); });
    // Houses from the far end of the quay to the near one.
    struct HouseSpec {
      double t, width, height, roof;
    };
    const HouseSpec houses[] = {
        {0.94, 11, 11, 5},  {0.86, 12, 14, 6},   {0.78, 13, 12, 7},  {0.69, 16, 17, 7},
        {0.59, 17, 15, 8},  {0.48, 20, 22, 9},   {0.36, 21, 18, 10}, {0.23, 25, 27, 11},
        {0.10, 28, 24, 13}, {-0.04, 32, 34, 14},
    };
    int seed = 1;
    for (const HouseSpec& h : houses) {
      const double x = h.t * 126;
      const double base = 132 - x * (33.0 / 126) + 0.5;
      House(x - h.width * 0.1, base, h.width, h.height, h.roof, seed++);
    }
    // Lamps along the quay: posts with a light.
    for (const double t : {0.15, 0.42, 0.7}) {
      const double x = t * 126, y = 136 - x * (36.0 / 126);
      const double h = 12 * (1 - 0.6 * t);
      Line(x, y, x, y - h, 1, m_.iron, 0.15);
      Rect(x - 1, y - h - 2, x + 1.5, y - h, m_.light, 0.95);
    }
  }

  // A hull between bow and stern at the water line, with its sheer and keel.
  void Hull(double bow, double stern, double water, double freeboard, double draft, double level) {
    const double length = stern - bow;
    std::vector<std::pair<double, double>> outline;
    for (int i = 0; i <= 20; ++i) {  // the sheer line, rising at the bow
      const double t = i / 20.0;
      outline.emplace_back(bow + length * t, water - freeboard - 4 * std::pow(1 - t, 2));
    }
    outline.emplace_back(stern - 1, water + draft * 0.6);
    outline.emplace_back(bow + length * 0.12, water + draft);
    Polygon(outline, m_.hull, [&](int x, int y) {
      const double up = (water - y) / (freeboard + 4);
      return level + 0.25 * up - 0.1 * (x - bow) / length;
    });
    Line(bow, water - freeboard - 4, stern, water - freeboard, 1.2, m_.wood, 0.7);  // gunwale
  }

  void Boats() {
    // The fishing boat: a wheelhouse aft, a mast forward, stays and a furled sail.
    const double water = 161;
    Hull(112, 196, water, 8, 4, m_.night ? 0.2 : 0.25);
    Rect(174, 140, 189, 153, m_.wall, m_.night ? 0.3 : 0.5);
    Rect(175, 137, 190, 140, m_.roof, 0.2);
    for (int i = 0; i < 3; ++i) {
      const bool lit = m_.night && i == 1;
      Rect(176.5 + i * 4.3, 143, 179 + i * 4.3, 147, lit ? m_.light : m_.dark,
           lit ? 0.85 : (m_.night ? 0.25 : 0.6));
    }
    for (int i = 0; i < 5; ++i) {  // fenders along the side
      Rect(120 + i * 13, water - 6, 122 + i * 13, water - 2, m_.rope, 0.8);
    }
    // The yacht farther out, its tall mast crossing the horizon.
    const double yacht_water = 138;
    Hull(214, 262, yacht_water, 4, 3, m_.night ? 0.5 : 0.75);
    Rect(230, yacht_water - 8, 246, yacht_water - 4, m_.wall, m_.night ? 0.35 : 0.6);
    // A rowing boat in the shadow of the quay.
    Hull(40, 70, 168, 3, 2, m_.night ? 0.3 : 0.45);
    Line(48, 163, 64, 160, 0.8, m_.wood, 0.6);
  }

  // Masts, stays and spars, drawn after the reflections so that the water keeps its own.
  void Rigging() {
    const double water = 161;
    const double mast = 140, mast_top = 104;
    Line(mast, water - 10, mast, mast_top, 1.6, m_.wood, m_.night ? 0.3 : 0.5);
    Line(mast, mast_top + 16, 171, 128, 1.2, m_.wood, 0.35);   // the derrick
    Line(mast, mast_top, 113, water - 12, 0.7, m_.rope, 0.5);  // forestay
    Line(mast, mast_top, 192, 138, 0.7, m_.rope, 0.5);         // backstay
    Line(mast, mast_top + 8, 124, water - 11, 0.6, m_.rope, 0.4);
    Line(mast, mast_top + 8, 160, water - 10, 0.6, m_.rope, 0.4);
    Rect(mast - 1.2, mast_top + 2, mast + 1.2, mast_top + 4, m_.light,
         m_.night ? 1.0 : 0.5);  // the masthead light
    const double yacht_water = 138;
    Line(236, yacht_water - 5, 236, 62, 1.1, m_.wood, m_.night ? 0.45 : 0.7);
    Line(236, 62, 215, yacht_water - 7, 0.6, m_.rope, 0.55);
    Line(236, 62, 261, yacht_water - 5, 0.6, m_.rope, 0.55);
    Line(236, 112, 256, 115, 1.2, m_.wood, 0.5);  // the boom, the sail furled on it
    Line(236, 111, 254, 113.5, 2.2, m_.wall, m_.night ? 0.5 : 0.8);
    // Pennants at the mastheads, and a string of signal flags from the fishing boat's mast
    // to its bow, sagging, each flag a small triangle.
    for (const auto& [x, y, length] :
         {std::array<double, 3>{mast, mast_top - 1, 7}, std::array<double, 3>{236, 62, 6}}) {
      Polygon({{x, y - 1.5}, {x + length, y - 0.2}, {x, y + 1.2}}, m_.hull,
              [&](int, int) { return m_.night ? 0.3 : 0.85; });
    }
    const Ramp flags[] = {m_.light, m_.hull, m_.wall, m_.glow};
    for (int i = 0; i < 9; ++i) {
      const double t = (i + 0.5) / 9;
      const double x = mast + (113 - mast) * t,
                   y = mast_top + 2 + (water - 14 - mast_top) * t + 5 * std::sin(t * kPi);
      Polygon({{x - 1.2, y}, {x + 1.2, y + 0.4}, {x, y + 3.2}}, flags[i % 4],
              [&](int, int) { return m_.night ? 0.25 : 0.7; });
    }
    Line(mast, mast_top + 2, 113, water - 14, 0.5, m_.rope, 0.35);
  }

  // Each water pixel shows what stands on the water above it, mirrored at the edge where the
  // water meets it, broken by the ripples; the rest shows the sea as painted.
  void Reflections() {
    for (int x = 0; x < kWidth; ++x) {
      for (int y = kHeight - 1; y > kHorizon; --y) {
        if (!IsWater(x, y)) continue;
        int edge = y;
        while (edge > 0 && IsWater(x, edge - 1)) --edge;
        const double ripple = (ValueNoise(x / 3.0, y / 1.2, 51) - 0.5) * (1 + (y - edge) * 0.12);
        const int from_x = std::clamp(x + static_cast<int>(std::lround(ripple * 3)), 0, kWidth - 1);
        const int from_y = edge - 1 - (y - edge);
        if (from_y < 0 || from_y >= kHeight) continue;
        const pictures::Paint& mirrored = canvas_.At(from_x, from_y);
        const pictures::Paint& water = canvas_.At(x, y);
        const double streak = ValueNoise(x / 9.0, y / 0.9, 52);
        const bool bright = mirrored.ramp.first == m_.light.first ||
                            mirrored.ramp.first == m_.sun.first ||
                            mirrored.ramp.first == m_.glow.first;
        // Reflections weaken with distance from what casts them.
        const double fade = std::exp(-(y - edge) / 40.0);
        if (bright) {
          if (streak > 0.45 + 0.3 * (1 - fade)) {
            canvas_.Set(x, y, mirrored.ramp, mirrored.level * (0.5 + 0.3 * fade));
          }
        } else if (mirrored.ramp.first == m_.sky.first ||
                   mirrored.ramp.first == m_.wall_far.first) {
          // The sky's colour on the water, lighter where the swell faces it.
          canvas_.Set(x, y, m_.sea, 0.5 * water.level + 0.55 * mirrored.level * streak + 0.05);
        } else if (streak < 0.55 * fade + 0.1) {
          // A dark shape darkens the water under it, in broken bands.
          canvas_.Set(x, y, m_.sea, water.level * 0.55 + 0.04 * mirrored.level);
        }
      }
    }
    // The sun's path on the water.
    if (!m_.night) {
      for (int y = kHorizon + 1; y < kHeight; ++y) {
        const double spread = 5 + (y - kHorizon) * 0.35;
        for (int x = 230; x < kWidth; ++x) {
          const double across = (x - kSunX) / spread;
          const double sparkle = ValueNoise(x / 2.5, y / 0.7, 53);
          if (IsWater(x, y) && sparkle > 0.56 + across * across * 0.6) {
            canvas_.Set(x, y, m_.sun, 0.1 + 0.9 * sparkle - 0.006 * (y - kHorizon));
          }
        }
      }
    }
  }

  void BeamLight() {
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        // The beam lights the air whatever lies behind it; on the water below it a broken
        // band of glitter follows it.
        double light = Beam(x + 0.5, y + 0.5) * 0.7;
        if (y > kHorizon && IsWater(x, y)) {
          const double below = Beam(x + 0.5, y - 14 - (y - kHorizon) * 0.25);
          light += below * 0.5 * SmoothStep(0.45, 0.75, ValueNoise(x / 6.0, y / 0.8, 61));
        }
        light += 0.5 * std::exp(-std::hypot(x - Layout::kLampX, y - Layout::kLampY) / 6);
        if (light < 0.03) continue;
        const pictures::Paint& p = canvas_.At(x, y);
        if (p.ramp.first != m_.light.first && p.ramp.first != m_.glow.first) {
          canvas_.Set(x, y, p.ramp, p.level + light * 0.8);
        }
      }
    }
  }

  void Quay() {
    // The quay we stand on: its edge stones, cobbles, bollards and a lamp post.
    const double edge = 182;
    Polygon({{0, edge}, {320, edge - 4}, {320, 200}, {0, 200}}, m_.stone, [&](int x, int y) {
      // Cobbles in rows, each rounded, lit from the sea side, with dark joints.
      const double row = (y - edge + x * 4.0 / 320) / 4.2;
      const double sx = x / 7.5 + std::floor(row) * 0.5;
      const double cx = sx - std::floor(sx), cy = row - std::floor(row);
      const double dome = 1 - std::hypot((cx - 0.5) * 1.1, cy - 0.5) * 1.9;
      const double joint = dome < 0.05 ? -0.2 : 0;
      const double lit = m_.night ? 0.2 + 0.25 * std::exp(-std::hypot(x - 300, y - 196) / 30)
                                  : 0.34 + 0.12 * (x / 320.0);
      return lit + 0.18 * Clamp01(dome) * (1 - cy) + joint + 0.04 * Hash(x, y, 71);
    });
    Polygon({{0, edge - 2}, {320, edge - 6}, {320, edge - 2}, {0, edge + 2}}, m_.stone,
            [&](int x, int y) {
              const bool joint = x % 19 == 0;
              return (m_.night ? 0.45 : 0.68) - (joint ? 0.3 : 0) + 0.05 * Hash(x, y, 72);
            });
    // Lobster pots and a barrel by the edge.
    for (const double px : {104.0, 117.0}) {
      canvas_.Shade(static_cast<int>(px) - 6, 178, static_cast<int>(px) + 7, 192,
                    [&](int x, int y) -> std::optional<pictures::Paint> {
                      const double u = (x + 0.5 - px) / 6, v = (y + 0.5 - 191) / 11;
                      if (v > 0 || u * u + v * v > 1) return std::nullopt;
                      const bool slat = (x + y) % 3 == 0 || (x - y) % 3 == 0;
                      return pictures::Paint{slat ? m_.wood : m_.dark, slat ? 0.55 - 0.3 * u : 0.2};
                    });
    }
    canvas_.Shade(136, 172, 150, 192, [&](int x, int y) -> std::optional<pictures::Paint> {
      const double u = (x + 0.5 - 143) / 7;
      if (std::abs(u) > 1 || y < 174 + 2 * u * u) return std::nullopt;
      const bool hoop = y == 177 || y == 186;
      return pictures::Paint{
          hoop ? m_.iron : m_.wood,
          (hoop ? 0.5 : 0.35) + 0.35 * (1 - std::abs(u + 0.4)) * (m_.night ? 0.5 : 1)};
    });
    for (const double bx : {28.0, 252.0}) {
      const double by = edge - 3 - bx * 4 / 320;
      Rect(bx - 4, by - 9, bx + 4, by, m_.iron, 0.3);
      Rect(bx - 5.5, by - 12, bx + 5.5, by - 9, m_.iron, 0.45);
      Rect(bx - 3.5, by - 9, bx - 2, by - 1, m_.iron, 0.7);  // a glint on the round side
    }
    // Mooring lines from the bollards to the boat, sagging.
    for (const auto& [x0, y0, x1, y1] :
         {std::array<double, 4>{28, 168, 114, 150}, std::array<double, 4>{252, 165, 194, 152}}) {
      double px = x0, py = y0;
      for (int i = 1; i <= 16; ++i) {
        const double t = i / 16.0;
        const double x = x0 + (x1 - x0) * t, y = y0 + (y1 - y0) * t + 8 * std::sin(kPi * t);
        Line(px, py, x, y, 0.9, m_.rope, 0.6);
        px = x;
        py = y;
      }
    }
    // The lamp post on the right, and its light.
    Line(296, 196, 296, 124, 2.2, m_.iron, 0.2);
    Line(296, 124, 304, 122, 1.4, m_.iron, 0.2);
    Rect(300, 118, 308, 127, m_.iron, 0.15);
    Rect(301.5, 119.5, 306.5, 126, m_.light, m_.night ? 1.0 : 0.6);
    if (m_.night) {
      for (int y = 100; y < 150; ++y) {
        for (int x = 270; x < 320; ++x) {
          const double glow = 0.35 * std::exp(-std::hypot(x - 304, (y - 122) * 1.2) / 9);
          const pictures::Paint& p = canvas_.At(x, y);
          if (glow > 0.03 && (p.ramp.first == m_.sky.first || p.ramp.first == m_.sea.first)) {
            canvas_.Set(x, y, p.ramp, p.level + glow);
          }
        }
      }
    }
    // A coil of rope and a crate on the quay.
    canvas_.Shade(60, 184, 80, 196, [&](int x, int y) -> std::optional<pictures::Paint> {
      const double r = std::hypot((x - 70) / 1.6, y - 190);
      if (r > 5.5) return std::nullopt;
      return pictures::Paint{m_.rope, 0.3 + 0.5 * std::abs(std::sin(r * 2.1))};
    });
    Rect(200, 180, 218, 192, m_.wood, 0.45);
    for (int i = 0; i < 3; ++i) Line(200, 183 + i * 4, 218, 183 + i * 4, 0.7, m_.wood, 0.2);
  }

  void Gulls() {
    // Gulls wheeling over the harbour, each a pair of bent wings, and one on a bollard.
    const double gulls[][3] = {{60, 30, 1.2},  {84, 22, 1.0},  {196, 40, 0.8}, {272, 26, 1.3},
                               {130, 58, 0.7}, {300, 52, 0.9}, {40, 60, 0.8},  {158, 18, 1.1},
                               {212, 74, 0.6}, {110, 36, 0.6}, {248, 12, 0.9}, {18, 40, 0.7}};
    for (const auto& g : gulls) {
      const double x = g[0], y = g[1], s = g[2] * 4;
      Line(x - s, y - s * 0.2, x - s * 0.45, y - s * 0.5, 0.9, m_.dark, 0.3);
      Line(x - s * 0.45, y - s * 0.5, x, y, 0.9, m_.dark, 0.3);
      Line(x, y, x + s * 0.45, y - s * 0.5, 0.9, m_.dark, 0.3);
      Line(x + s * 0.45, y - s * 0.5, x + s, y - s * 0.2, 0.9, m_.dark, 0.3);
    }
    // Perched on the left bollard: body, head, tail and beak.
    canvas_.Shade(22, 154, 36, 166, [&](int x, int y) -> std::optional<pictures::Paint> {
      const double body = std::hypot((x - 28.5) / 4.2, (y - 160.5) / 2.4);
      const double head = std::hypot(x - 32, y - 157);
      if (body > 1 && head > 2) return std::nullopt;
      return pictures::Paint{m_.wall, 0.55 + 0.3 * (161 - y) / 6};
    });
    Rect(34, 156.5, 36, 157.5, m_.light, 0.7);
    Rect(25, 158.5, 30, 160, m_.dark, 0.35);  // the grey back
  }

  Palette palette_;
  Canvas canvas_;
  Materials m_;
  std::vector<bool> water_;
};

}  // namespace

IndexedImage HarbourAtNight() {
  return Harbour(true).Paint();
}

IndexedImage QuayAtSunset() {
  return Harbour(false).Paint();
}

}  // namespace pictures
