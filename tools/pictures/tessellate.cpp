// The most famous frame of the demo Tessellate (reviewed in this issue): flying low through the
// city of folded paper, a floor of pale triangle tiles in chalky blues and creams risen into
// blocks, pyramids and ridged roofs, lit from one side with long shadows across the streets,
// one strip of tiles still folding up out of the floor. Ray-cast solids, 320x240.
#include <algorithm>
#include <cmath>

#include "pictures/pictures.h"

namespace pictures {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

struct Vec {
  double x = 0, y = 0, z = 0;
  Vec operator+(Vec o) const { return {x + o.x, y + o.y, z + o.z}; }
  Vec operator-(Vec o) const { return {x - o.x, y - o.y, z - o.z}; }
  Vec operator*(double k) const { return {x * k, y * k, z * k}; }
  double Dot(Vec o) const { return x * o.x + y * o.y + z * o.z; }
  Vec Cross(Vec o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
  Vec Unit() const { return *this * (1 / std::sqrt(Dot(*this))); }
};

// A convex solid: the points p with n.p <= d for all its planes.
struct Plane {
  Vec n;
  double d;
};
struct Solid {
  std::vector<Plane> planes;
  bool cream;
};

Plane Through(Vec n, Vec p) {
  n = n.Unit();
  return {n, n.Dot(p)};
}

Solid Block(double x0, double z0, double x1, double z1, double height, bool cream) {
  return {{Through({-1, 0, 0}, {x0, 0, 0}), Through({1, 0, 0}, {x1, 0, 0}),
           Through({0, 0, -1}, {0, 0, z0}), Through({0, 0, 1}, {0, 0, z1}),
           Through({0, -1, 0}, {0, 0, 0}), Through({0, 1, 0}, {0, height, 0})},
          cream};
}

Solid Pyramid(double cx, double cz, double half, double height, bool cream) {
  const Vec apex{cx, height, cz};
  Solid s{{Through({0, -1, 0}, {0, 0, 0})}, cream};
  for (const auto& [dx, dz] : {std::pair{1.0, 0.0}, {-1.0, 0.0}, {0.0, 1.0}, {0.0, -1.0}}) {
    s.planes.push_back(Through({dx * height, half, dz * height}, apex));
  }
  return s;
}

// A block with a ridged roof running along z.
Solid Ridged(double x0, double z0, double x1, double z1, double wall, double ridge, bool cream) {
  Solid s = Block(x0, z0, x1, z1, wall + ridge, cream);
  const double half = (x1 - x0) / 2;
  const Vec top{(x0 + x1) / 2, wall + ridge, 0};
  s.planes.push_back(Through({ridge, half, 0}, top));
  s.planes.push_back(Through({-ridge, half, 0}, top));
  return s;
}

// The strip of tiles folding up: a thin slab hinged along its near edge, turned up by `angle`.
Solid FoldingStrip(double x0, double x1, double hinge_z, double length, double angle) {
  const Vec up{0, std::cos(angle), -std::sin(angle)};  // the strip's face normal, tipped back
  const Vec along{0, std::sin(angle), std::cos(angle)};
  const Vec hinge{0, 0, hinge_z};
  return {{Through({-1, 0, 0}, {x0, 0, 0}), Through({1, 0, 0}, {x1, 0, 0}),
           Through(up, hinge + up * 0.12), Through(up * -1, hinge), Through(along * -1, hinge),
           Through(along, hinge + along * length)},
          true};
}

struct Hit {
  double t = 1e30;
  Vec normal;
  const Solid* solid = nullptr;
};

Hit Intersect(const Solid& solid, Vec origin, Vec dir) {
  double enter = -1e30, leave = 1e30;
  Vec normal;
  for (const Plane& p : solid.planes) {
    const double denom = p.n.Dot(dir), dist = p.d - p.n.Dot(origin);
    if (std::abs(denom) < 1e-12) {
      if (dist < 0) return {};
      continue;
    }
    const double t = dist / denom;
    if (denom < 0) {
      if (t > enter) {
        enter = t;
        normal = p.n;
      }
    } else {
      leave = std::min(leave, t);
    }
  }
  if (enter > leave || enter < 1e-6) return {};
  return {enter, normal, &solid};
}

// The tile pattern on any surface: triangles in rows, their edges dark; `which` picks a tile's
// shade of the two.
struct Tiles {
  double edge;
  int which;
};
Tiles Pattern(double u, double v) {
  const double row = std::floor(v / 0.866);
  const double x = u + (static_cast<int>(row) % 2 ? 0.5 : 0), y = v / 0.866 - row;
  const double fx = x - std::floor(x);
  const bool upper = fx > y * 0.5 && fx < 1 - y * 0.5;
  const double edge =
      std::min({y, 1 - y, std::abs(fx - y * 0.5) * 1.6, std::abs(1 - fx - y * 0.5) * 1.6});
  const int tile = static_cast<int>(std::floor(x) * 2 + (upper ? 1 : 0) + row * 3);
  return {edge, ((tile % 5) + 5) % 5};
}

}  // namespace

IndexedImage TessellateFrame() {
  Palette palette;
  const Ramp sky = palette.AddRamp({{120, 150, 190}, {170, 196, 222}, {228, 236, 244}}, 20);
  const Ramp blue = palette.AddRamp(
      {{14, 22, 44}, {44, 70, 112}, {96, 136, 180}, {170, 200, 226}, {226, 236, 246}}, 36);
  const Ramp cream = palette.AddRamp(
      {{34, 26, 30}, {102, 84, 74}, {176, 156, 126}, {232, 218, 184}, {255, 250, 232}}, 36);
  Canvas canvas(kWidth, kHeight, sky);

  std::vector<Solid> city;
  // Blocks along both sides of a street that runs away from us, and across it farther on.
  for (int i = 0; i < 7; ++i) {
    const double z = 6 + i * 7.0;
    const double h1 = 3 + 5 * Hash(i, 1, 7), h2 = 2.5 + 6 * Hash(i, 2, 7);
    if (i % 3 == 1) {
      city.push_back(Pyramid(-7, z + 2.5, 2.6, h1 + 2, i % 2 == 0));
    } else if (i % 3 == 2) {
      city.push_back(Ridged(-10, z, -4.5, z + 5.5, h1 * 0.7, 2.2, true));
    } else {
      city.push_back(Block(-10, z, -4.5, z + 5, h1, false));
    }
    if (i % 2 == 0) {
      city.push_back(Block(4.5, z + 1, 10, z + 5.5, h2, i % 4 == 0));
    } else {
      city.push_back(Ridged(4.5, z, 9.5, z + 5, h2 * 0.8, 2.5, false));
    }
  }
  // The blocks behind them, taller, and the street's far end.
  for (int i = 0; i < 6; ++i) {
    const double z = 8 + i * 9.0;
    city.push_back(Block(-19, z, -12, z + 6, 6 + 9 * Hash(i, 3, 7), i % 2 == 1));
    if (i % 2 == 0) {
      city.push_back(Pyramid(15.5, z + 3, 3.4, 10 + 4 * Hash(i, 4, 7), true));
    } else {
      city.push_back(Block(12, z, 19, z + 6, 7 + 8 * Hash(i, 5, 7), false));
    }
  }
  city.push_back(Block(-16, 58, 16, 64, 11, true));
  city.push_back(Pyramid(0, 52, 3, 9, false));
  city.push_back(FoldingStrip(-2.5, 1.5, 10, 5, 1.0));

  const Vec eye{0.8, 7.5, -9};
  const Vec forward = Vec{-0.04, -0.3, 1}.Unit();
  const Vec right = Vec{0, 1, 0}.Cross(forward).Unit() * -1;
  const Vec up = forward.Cross(right) * -1;
  const Vec light = Vec{-0.75, 0.5, -0.42}.Unit();  // low, from the left and in front

  const auto in_shadow = [&](Vec p) {
    for (const Solid& s : city) {
      if (Intersect(s, p + light * 1e-3, light).solid != nullptr) return true;
    }
    return false;
  };

  canvas.Shade(0, 0, kWidth, kHeight, [&](int px, int py) -> std::optional<Paint> {
    const double sx = (px + 0.5 - kWidth / 2.0) / (kWidth / 2.0);
    const double sy = (kHeight / 2.0 - py - 0.5) / (kWidth / 2.0);
    const Vec dir = (forward + right * (sx * -1) + up * sy).Unit();
    Hit best;
    for (const Solid& s : city) {
      const Hit h = Intersect(s, eye, dir);
      if (h.solid != nullptr && h.t < best.t) best = h;
    }
    double ground_t = dir.y < 0 ? -eye.y / dir.y : 1e30;
    if (best.solid == nullptr && ground_t > 400) {
      // The sky: paler to the horizon, with soft bands of cloud.
      const double h = Clamp01(dir.y * 3);
      const double cloud = SmoothStep(0.5, 0.8, Fractal(dir.x * 4, dir.y * 16, 81, 4));
      return Paint{sky, 0.9 - 0.7 * h + 0.15 * cloud};
    }
    Vec p, n;
    bool cream_tile;
    double u, v;
    if (best.solid != nullptr && best.t < ground_t) {
      p = eye + dir * best.t;
      n = best.normal;
      // Tiles laid across the face, in the face's own directions.
      const Vec a = std::abs(n.y) > 0.9 ? Vec{1, 0, 0} : Vec{0, 1, 0}.Cross(n).Unit();
      const Vec b = n.Cross(a);
      u = p.Dot(a) * 0.7;
      v = p.Dot(b) * 0.7;
      cream_tile = best.solid->cream;
    } else {
      p = eye + dir * ground_t;
      n = {0, 1, 0};
      u = p.x * 0.9;
      v = p.z * 0.9;
      cream_tile = true;
    }
    const Tiles tiles = Pattern(u, v);
    if (n.y > 0.99 && best.solid == nullptr)
      cream_tile = tiles.which != 0;  // blue tiles in the floor
    const double lit = in_shadow(p) ? 0 : std::max(0.0, n.Dot(light));
    const double sky_fill = 0.18 + 0.12 * std::max(0.0, n.y);
    double level = sky_fill + 0.62 * lit + (tiles.which - 2) * 0.015;
    if (tiles.edge < 0.035) level *= 0.75;
    // Haze with distance, towards the sky's pale blue.
    const double far = Clamp01((p - eye).Dot(forward) / 70);
    level = level + (0.75 - level) * far * far;
    return Paint{cream_tile ? cream : blue, level};
  });
  return canvas.Finish(palette);
}

}  // namespace pictures
