// The readers' club card, shown after a reader sends the member form: a navy card with gold
// lettering and the lighthouse's emblem, a member number, a signature strip and a hologram,
// lying a little askew on a desk of dark wood. 320x200.
#include <cmath>
#include <string_view>

#include "pictures/pictures.h"

namespace pictures {
namespace {

constexpr double kAngle = -0.06;  // the card's turn on the desk, radians
constexpr double kCardX = 160, kCardY = 98;
constexpr double kHalfW = 124, kHalfH = 78;

}  // namespace

IndexedImage ClubCard() {
  Palette palette;
  const Ramp wood = palette.AddRamp({{10, 5, 3}, {44, 22, 12}, {92, 52, 28}, {140, 88, 50}}, 24);
  const Ramp navy = palette.AddRamp({{4, 8, 22}, {14, 26, 62}, {34, 56, 112}, {80, 110, 170}}, 20);
  const Ramp gold =
      palette.AddRamp({{60, 36, 8}, {150, 100, 30}, {230, 186, 80}, {255, 244, 190}}, 20);
  const Ramp paper = palette.AddRamp({{150, 146, 134}, {236, 232, 218}}, 8);
  const Ramp ink = palette.AddRamp({{10, 16, 50}, {40, 56, 120}}, 4);
  const Ramp holo = palette.AddRamp({{120, 60, 160},
                                     {60, 90, 220},
                                     {50, 200, 220},
                                     {90, 220, 110},
                                     {240, 230, 90},
                                     {240, 120, 160}},
                                    30);

  // The card's own drawing, unturned: text and shapes in card coordinates (0..248, 0..156).
  Canvas face(248, 156, navy);
  face.Shade(0, 0, 248, 156, [&](int x, int y) {
    // A soft sheen across the laminate, and fine engine-turned lines.
    const double sheen = std::exp(-std::pow((x - y * 1.3 - 60) / 70.0, 2));
    const double lines = 0.04 * std::sin(std::hypot(x - 40, y - 80) * 0.9);
    return Paint{navy, 0.3 + 0.25 * sheen + lines - 0.1 * y / 156};
  });
  face.FillRect(0, 30, 248, 34, gold, 0.55);
  face.FillRect(0, 34, 248, 35, gold, 0.25);
  face.Text(70, 8, "SKARNVALE", gold, 0.85, 2);
  face.Text(72, 40, "READERS' CLUB", gold, 0.7);
  // The emblem: the lighthouse in a ring, its beams to both sides.
  face.Shade(8, 4, 62, 64, [&](int x, int y) -> std::optional<Paint> {
    const double r = std::hypot(x + 0.5 - 35, y + 0.5 - 34);
    if (r > 26 && r < 28.5) return Paint{gold, 0.7 - 0.3 * (y - 8) / 52.0};
    const bool tower = y >= 22 && y <= 52 && std::abs(x + 0.5 - 35) <= 3 + (y - 22) * 0.12;
    const bool lamp = y >= 17 && y < 22 && std::abs(x + 0.5 - 35) <= 3;
    const bool cap = y >= 13 && y < 17 && std::abs(x + 0.5 - 35) <= (y - 13) * 0.8;
    const double beam = std::abs((y + 0.5 - 19.5) / (std::abs(x + 0.5 - 35) + 1));
    if (lamp) return Paint{gold, 1.0};
    if (tower || cap) {
      const bool band = tower && (y - 22) / 6 % 2 == 1;
      return Paint{gold, band ? 0.35 : 0.75 - 0.2 * (x - 32) / 6.0};
    }
    if (r < 26 && beam < 0.18 && std::abs(x + 0.5 - 35) > 4) return Paint{gold, 0.5 - r / 70};
    if (r < 26 && y > 52) return Paint{navy, 0.15 + 0.1 * std::sin(x * 0.8 + y)};  // the sea
    if (r < 26) return Paint{navy, 0.22 + 0.2 * (52 - y) / 48.0};                  // the night
    return std::nullopt;
  });
  face.Text(72, 58, "MEMBER NO.", gold, 0.5);
  face.Text(136, 58, "0007-0412", paper, 0.9);
  face.Text(72, 72, "VALID", gold, 0.5);
  face.Text(136, 72, "ISSUES 7 TO 12", paper, 0.9);
  face.Text(72, 86, "BOARD", gold, 0.5);
  face.Text(136, 86, "TIDEWATER", paper, 0.9);
  // The signature strip with a signature in blue ink.
  face.FillRect(12, 104, 178, 124, paper, 0.85);
  for (int i = 0; i < 10; ++i) face.FillRect(12, 104 + 2 * i, 178, 105 + 2 * i, paper, 0.7);
  double pen_x = 20, pen_y = 116;
  for (int i = 1; i <= 160; ++i) {
    const double t = i / 160.0;
    // A quick hand: loops forward with a slant, smaller towards the end.
    const double x = 20 + 110 * t + 5 * std::sin(t * 47) * (1 - 0.6 * t);
    const double y = 114 - 4 * t + 5 * std::cos(t * 47) * (1 - 0.5 * t) + 2 * std::sin(t * 9);
    face.Line(pen_x, pen_y, x, y, 1.1, ink, 0.3);
    pen_x = x;
    pen_y = y;
  }
  face.Text(12, 132, "SIGNATURE OF MEMBER", gold, 0.4);
  face.Text(12, 144, "BRACKWICK  1996", gold, 0.4);
  // The hologram: a square of shifting colour with a star in it.
  face.Shade(192, 98, 236, 142, [&](int x, int y) {
    const double star =
        std::pow(std::abs(x - 213.5) / 20, 0.45) + std::pow(std::abs(y - 119.5) / 20, 0.45);
    const double shift = std::sin(x * 0.21 + y * 0.13) * 0.5 + 0.5;
    const double level =
        star < 1 ? Clamp01(shift + 0.3 * (1 - star)) : Clamp01(0.15 + 0.7 * (1 - shift));
    return Paint{holo, level};
  });

  const Ramp shadow_ramp = wood;
  Canvas canvas(320, 200, wood);
  const double c = std::cos(kAngle), s = std::sin(kAngle);
  canvas.Shade(0, 0, 320, 200, [&](int x, int y) -> std::optional<Paint> {
    // The card, turned; its rounded corners; its shadow on the desk below right.
    const auto local = [&](double px, double py, double& u, double& v) {
      const double dx = px - kCardX, dy = py - kCardY;
      u = c * dx + s * dy;
      v = -s * dx + c * dy;
    };
    const auto inside = [&](double u, double v) {
      const double qx = std::abs(u) - kHalfW + 8, qy = std::abs(v) - kHalfH + 8;
      return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) < 8;
    };
    double u, v;
    local(x + 0.5, y + 0.5, u, v);
    if (inside(u, v)) {
      const int fx = static_cast<int>(std::floor(u + kHalfW)),
                fy = static_cast<int>(std::floor(v + kHalfH));
      if (fx < 0 || fy < 0 || fx >= 248 || fy >= 156) return Paint{navy, 0.2};
      const Paint& p = face.At(fx, fy);
      // The card's edge catches the light along its top.
      if (std::abs(v + kHalfH) < 1.5) return Paint{navy, 0.8};
      return p;
    }
    // The desk: planks with grain, darker in the card's shadow.
    double su, sv;
    local(x + 0.5 - 5, y + 0.5 - 6, su, sv);
    const double grain = Fractal(x / 90.0, y / 6.0 + std::floor(y / 40.0) * 3, 91, 4);
    const double rings = 0.08 * std::sin(grain * 40);
    const double seam = y % 40 == 0 ? -0.2 : 0;
    double level = 0.38 + 0.3 * (grain - 0.5) + rings + seam;
    level *= 1 - 0.25 * std::hypot((x - 160) / 200.0, (y - 100) / 140.0);
    if (inside(su, sv)) level *= 0.45;
    return Paint{shadow_ramp, level};
  });
  return canvas.Finish(palette);
}

}  // namespace pictures
