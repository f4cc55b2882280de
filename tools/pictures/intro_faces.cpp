// The intro's six faces, 88x88 each, shaded like photographs of things on a studio table, in
// the intro's warm greys: a floppy disk, an FM card, the lighthouse's lamp, a gull, a monitor
// showing a copper bar, and a cup of coffee. Each is painted in light levels (0 black .. 1 the
// lightest grey) with smooth edges, then put into the greys with an ordered dither.
#include <algorithm>
#include <cmath>

#include "pictures/intro_palette.h"
#include "pictures/pictures.h"

namespace pictures {
namespace {

constexpr int kSide = 88;

double Box(double x, double y, double cx, double cy, double hw, double hh, double r = 0) {
  const double qx = std::abs(x - cx) - hw + r, qy = std::abs(y - cy) - hh + r;
  return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - r;
}

double Ellipse(double x, double y, double cx, double cy, double rx, double ry) {
  const double k = std::hypot((x - cx) / rx, (y - cy) / ry);
  return (k - 1) * std::min(rx, ry);
}

// One face: light levels with shapes laid over each other, edges smoothed over a pixel.
class Face {
 public:
  explicit Face(const std::function<double(double x, double y)>& backdrop) {
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) Put(x, y, backdrop(x + 0.5, y + 0.5));
    }
  }

  // Lays a shape: `distance` is negative inside, `shade` the level there.
  void Lay(const std::function<double(double x, double y)>& distance,
           const std::function<double(double x, double y)>& shade, double opacity = 1) {
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        const double d = distance(x + 0.5, y + 0.5);
        const double cover = Clamp01(0.5 - d) * opacity;
        if (cover <= 0) continue;
        double& v = level_[static_cast<size_t>(y * kSide + x)];
        v += (shade(x + 0.5, y + 0.5) - v) * cover;
      }
    }
  }
  // Darkens under a shape, softly: a shadow cast on the table.
  void Shadow(const std::function<double(double x, double y)>& distance, double softness,
              double depth) {
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        const double d = distance(x + 0.5, y + 0.5);
        level_[static_cast<size_t>(y * kSide + x)] *= 1 - depth * Clamp01(0.5 - d / softness);
      }
    }
  }
  void Text(int x, int y, std::string_view text, double level) {
    Canvas mask(kSide, kSide, Ramp{0, 2});
    mask.Text(x, y, text, Ramp{1, 1}, 0);
    for (int py = 0; py < kSide; ++py) {
      for (int px = 0; px < kSide; ++px) {
        if (mask.At(px, py).ramp.first == 1) Put(px, py, level);
      }
    }
  }
  void Put(int x, int y, double level) { level_[static_cast<size_t>(y * kSide + x)] = level; }
  double Get(int x, int y) const { return level_[static_cast<size_t>(y * kSide + x)]; }

 private:
  std::vector<double> level_ = std::vector<double>(kSide * kSide, 0);
};

// A table top fading into the dark behind it, lit from the upper left.
double Backdrop(double x, double y) {
  const double fall = 0.42 - 0.3 * std::hypot(x - 20, y - 14) / 110;
  return std::max(0.05, fall);
}

Face FloppyDisk() {
  Face f(Backdrop);
  const auto body = [](double x, double y) {
    // A 3.5-inch disk, its corner cut at the top right.
    return std::max(Box(x, y, 44, 44, 31, 32, 2), (x - 44) + (44 - y) - 50);
  };
  f.Shadow([&](double x, double y) { return body(x - 4, y - 5); }, 6, 0.6);
  f.Lay(body, [](double x, double y) {
    // Dark plastic with a broad soft highlight across it.
    const double sheen = std::exp(-std::pow((x + y - 70) / 16, 2));
    return 0.2 + 0.05 * (1 - y / 88) + 0.22 * sheen;
  });
  // The metal shutter with its window, brushed, catching the light.
  const auto shutter = [](double x, double y) { return Box(x, y, 42, 24, 16, 12, 0.5); };
  f.Lay(shutter, [](double x, double y) {
    const double brushed = 0.06 * std::sin(y * 3.1 + std::sin(x * 0.7));
    return 0.6 + 0.3 * (1 - (x - 26) / 32) + brushed;
  });
  f.Lay([](double x, double y) { return Box(x, y, 46, 24, 4, 8, 0.5); },
        [](double, double y) { return 0.1 + 0.08 * (y - 16) / 16; });
  // The label, with the issue written on it.
  f.Lay([](double x, double y) { return Box(x, y, 44, 58, 24, 15, 1); },
        [](double x, double y) { return 0.88 - 0.12 * (x + y - 70) / 70; });
  for (int i = 0; i < 3; ++i) {
    f.Lay([i](double x, double y) { return Box(x, y, 44, 55.5 + 6 * i, 20, 0.3); },
          [](double, double) { return 0.62; });
  }
  f.Text(26, 49, "SKARN 7", 0.12);
  // The write-protect window and the hub hole of the other side showing at the corner.
  f.Lay([](double x, double y) { return Box(x, y, 19, 71, 3, 3, 0.5); },
        [](double, double) { return 0.06; });
  f.Lay([](double x, double y) { return Box(x, y, 69, 71, 2, 2, 0.5); },
        [](double, double) { return 0.08; });
  return f;
}

Face FmCard() {
  Face f([](double x, double y) { return 0.12 + 0.18 * (1 - y / 88) * (1 - x / 140); });
  const auto board = [](double x, double y) { return Box(x, y, 47, 40, 37, 28, 1); };
  f.Shadow([&](double x, double y) { return board(x - 3, y - 4); }, 5, 0.7);
  f.Lay(board, [](double x, double y) {
    const bool trace = std::fmod(x * 0.9 + std::floor(y / 6) * 3, 7) < 0.7 && std::fmod(y, 6) > 2;
    return 0.42 + 0.1 * (1 - x / 88) + (trace ? 0.08 : 0);
  });
  // The gold fingers along the bottom edge.
  for (int i = 0; i < 15; ++i) {
    const double cx = 18 + i * 4.2;
    f.Lay([cx](double x, double y) { return Box(x, y, cx, 72, 1.3, 4, 0.3); },
          [](double, double y) { return 0.92 - 0.2 * (y - 68) / 8; });
  }
  // The bracket on the left with its two jacks.
  f.Lay([](double x, double y) { return Box(x, y, 8, 40, 3, 34, 0.5); },
        [](double x, double) { return 0.55 + 0.3 * (x - 5) / 6; });
  for (const double jy : {26.0, 42.0}) {
    f.Lay([jy](double x, double y) { return Ellipse(x, y, 8, jy, 2.6, 2.6); },
          [](double, double) { return 0.05; });
    f.Lay([jy](double x, double y) { return Ellipse(x, y, 7.3, jy - 0.7, 0.8, 0.8); },
          [](double, double) { return 0.7; });
  }
  // The synthesiser chip and two smaller ones, with legs and markings.
  const auto chip = [&](double cx, double cy, double hw, double hh, std::string_view mark) {
    for (double lx = cx - hw + 2; lx <= cx + hw - 2; lx += 2.5) {
      f.Lay([=](double x, double y) { return Box(x, y, lx, cy, 0.5, hh + 1.5); },
            [](double, double) { return 0.8; });
    }
    f.Lay([=](double x, double y) { return Box(x, y, cx, cy, hw, hh, 0.6); },
          [=](double x, double y) {
            return 0.1 + 0.1 * (1 - (x - cx + hw) / (2 * hw)) + 0.05 * (cy - y) / hh;
          });
    if (!mark.empty()) {
      f.Text(static_cast<int>(cx - hw + 2), static_cast<int>(cy - 3), mark, 0.62);
    }
  };
  chip(36, 34, 14, 6, "FM 8");
  chip(62, 30, 8, 4, "");
  chip(64, 50, 9, 4, "");
  // Capacitors: small cylinders, lit from the left.
  for (const auto& [cx, cy] :
       {std::pair{24.0, 52.0}, std::pair{32.0, 54.0}, std::pair{44.0, 52.0}}) {
    f.Lay([=](double x, double y) { return Ellipse(x, y, cx, cy, 3, 3); },
          [=](double x, double y) {
            return 0.3 + 0.5 * std::exp(-std::hypot(x - cx + 1.2, y - cy + 1.2) / 1.4);
          });
  }
  return f;
}

Face LighthouseLamp() {
  // The lens in its brass cage, the light burning inside, against the dark lantern room.
  Face f([](double x, double y) {
    return 0.05 + 0.35 * std::exp(-std::hypot(x - 44, (y - 46) * 0.8) / 26);
  });
  const auto lens = [](double x, double y) { return Box(x, y, 44, 46, 24, 30, 10); };
  f.Lay(lens, [](double x, double y) {
    // Prism rings seen from the side: horizontal bands, bowed a little by the round lens,
    // each bright where it bends the light towards us.
    const double u = (x - 44) / 24;
    const double r = std::abs(y - 46) + 3 * u * u;
    const double ring = std::pow(std::abs(std::sin(r * 0.5)), 4);
    const double glow = std::exp(-std::hypot((x - 44) * 0.7, y - 46) / 16);
    return Clamp01(0.2 + 0.6 * glow + 0.45 * ring * (1 - 0.6 * glow) - 0.2 * u * u);
  });
  // The burner: white hot.
  f.Lay([](double x, double y) { return Ellipse(x, y, 44, 47, 6, 8); },
        [](double x, double y) { return 1.0 - 0.03 * std::hypot(x - 44, y - 47); });
  // Brass bands top and bottom, and the upright bars of the cage.
  for (const double by : {14.0, 78.0}) {
    f.Lay([by](double x, double y) { return Box(x, y, 44, by, 30, 3, 1); },
          [by](double, double y) { return 0.55 + 0.3 * (by - y + 3) / 6; });
  }
  for (const double bx : {20.0, 44.0, 68.0}) {
    f.Lay([bx](double x, double y) { return Box(x, y, bx, 46, 1.2, 30); },
          [bx](double x, double) { return 0.35 + 0.25 * (bx - x + 1.2) / 2.4; });
  }
  return f;
}

Face Gull() {
  // A herring gull's head and breast in profile, against a bright sky.
  Face f([](double, double y) { return 0.78 - 0.3 * y / 88; });
  // Head, neck and breast joined smoothly into one body.
  const auto smooth_min = [](double a, double b, double k) {
    const double h = Clamp01(0.5 + 0.5 * (b - a) / k);
    return b + (a - b) * h - k * h * (1 - h);
  };
  const auto bird = [&](double x, double y) {
    const double head = Ellipse(x, y, 43, 33, 16, 12);
    const double neck = Ellipse(x, y, 34, 54, 13, 18);
    const double breast = Ellipse(x, y, 24, 82, 32, 26);
    return smooth_min(smooth_min(head, neck, 8), breast, 10);
  };
  f.Shadow([&](double x, double y) { return bird(x - 3, y - 2); }, 6, 0.25);
  f.Lay(bird, [](double x, double y) {
    // White feathers, rounded by the light from the upper right, greyer under the chin.
    const double round = (x - 20) / 40 * 0.1 + (60 - y) / 60 * 0.08;
    const double chin = 0.1 * std::exp(-std::hypot(x - 46, y - 50) / 8);
    return Clamp01(0.88 + round - chin);
  });
  // The grey wing folded over the side, its feather edges, and the black tip.
  const auto wing = [](double x, double y) { return Ellipse(x, y, 8, 80, 24, 15); };
  f.Lay(wing, [](double x, double y) { return 0.44 + 0.12 * (x / 32) - 0.06 * (y - 72) / 20; });
  for (int i = 0; i < 5; ++i) {
    f.Lay(
        [&, i](double x, double y) {
          return std::max(wing(x, y), std::abs(y - (70 + 3.5 * i) + (x - 8) * 0.25) - 0.45);
        },
        [](double, double) { return 0.3; });
  }
  f.Lay([](double x, double y) { return Ellipse(x, y, -6, 86, 14, 8); },
        [](double, double) { return 0.07; });
  f.Lay([](double x, double y) { return Ellipse(x, y, -3, 84, 2, 1.5); },
        [](double, double) { return 0.9; });  // a white mirror spot on the tip
  // The beak: stout, its upper half hooked down at the tip, the red spot on the lower half.
  const auto beak = [](double x, double y) {
    if (x < 50) return 1.0;
    const double upper = Ellipse(x, y, 60, 36.6, 13, 2.8);
    const double lower = Ellipse(x, y, 59, 39.6, 11, 2.0);
    const double hook = Ellipse(x, y, 71.6, 38.2, 2.2, 2.6);
    return std::min({upper, lower, hook});
  };
  f.Lay(beak, [](double x, double y) { return 0.7 + 0.05 * (37 - y) - 0.12 * (x - 54) / 20; });
  f.Lay(
      [](double x, double y) {
        return x < 52 || x > 70 ? 1.0 : std::abs(y - 38.6 - (x - 52) * 0.03) - 0.35;
      },
      [](double, double) { return 0.28; });  // the gape
  f.Lay([](double x, double y) { return Ellipse(x, y, 66.5, 40.3, 1.8, 1.2); },
        [](double, double) { return 0.2; });  // the red spot
  // The eye: pale iris with a dark ring, dark pupil, a glint.
  f.Lay([](double x, double y) { return Ellipse(x, y, 48, 30, 3.2, 3.2); },
        [](double, double) { return 0.3; });
  f.Lay([](double x, double y) { return Ellipse(x, y, 48, 30, 2.3, 2.3); },
        [](double, double) { return 0.62; });
  f.Lay([](double x, double y) { return Ellipse(x, y, 48, 30, 1.1, 1.1); },
        [](double, double) { return 0.04; });
  f.Put(48, 29, 1.0);
  return f;
}

Face CopperMonitor() {
  Face f(Backdrop);
  const auto casing = [](double x, double y) { return Box(x, y, 44, 40, 38, 32, 4); };
  f.Shadow([&](double x, double y) { return casing(x - 4, y - 6); }, 7, 0.6);
  f.Lay(casing, [](double x, double y) { return 0.68 + 0.15 * (1 - x / 88) - 0.1 * y / 88; });
  // The stand.
  f.Lay([](double x, double y) { return Box(x, y, 44, 80, 18, 4, 2); },
        [](double x, double) { return 0.55 + 0.15 * (1 - x / 88); });
  // The screen: a dark convex glass with the copper bars on it.
  const auto screen = [](double x, double y) { return Box(x, y, 42, 38, 30, 24, 6); };
  f.Lay([](double x, double y) { return Box(x, y, 42, 38, 32, 26, 7); },
        [](double, double) { return 0.28; });  // the bezel's inner edge
  f.Lay(screen, [](double x, double y) {
    const double band = std::fmod(y - 14, 16);
    // Each bar brightens to its middle and darkens again, as a copper bar does.
    const double bar = std::pow(std::sin(band / 16 * 3.14159), 2);
    const double bulge = 1 - 0.4 * std::pow(std::hypot((x - 42) / 30, (y - 38) / 24), 2);
    return 0.06 + 0.75 * bar * bulge;
  });
  // The glass's reflection, a soft diagonal sheen.
  f.Lay(screen, [&](double x, double y) {
    return f.Get(static_cast<int>(x), static_cast<int>(y)) +
           0.15 * std::exp(-std::pow((x - y * 0.6 - 14) / 6, 2));
  });
  // The power light and buttons.
  f.Lay([](double x, double y) { return Ellipse(x, y, 74, 67, 1.6, 1.6); },
        [](double, double) { return 0.98; });
  for (int i = 0; i < 3; ++i) {
    f.Lay([i](double x, double y) { return Box(x, y, 18 + i * 7, 67, 2, 1.2, 0.5); },
          [](double, double) { return 0.42; });
  }
  return f;
}

Face CoffeeCup() {
  Face f(
      [](double x, double y) { return 0.16 + 0.3 * std::exp(-std::hypot(x - 30, y - 20) / 50); });
  // The saucer, the cup's body and its handle, lit from the left.
  const auto saucer = [](double x, double y) { return Ellipse(x, y, 44, 74, 38, 9); };
  f.Shadow([&](double x, double y) { return saucer(x - 4, y - 3); }, 5, 0.6);
  f.Lay(saucer, [](double x, double y) {
    const double rim = std::abs(std::hypot((x - 44) / 38, (y - 74) / 9) - 0.8) < 0.08 ? 0.1 : 0;
    return 0.7 - 0.35 * (x - 6) / 76 + rim;
  });
  const auto handle = [](double x, double y) {
    return std::max(Ellipse(x, y, 66, 50, 11, 12), -Ellipse(x, y, 66, 50, 6, 7));
  };
  f.Lay(handle, [](double x, double y) { return 0.5 - 0.2 * (x - 60) / 16 + 0.1 * (50 - y) / 12; });
  const auto body = [](double x, double y) {
    const double half = 22 - 4 * Clamp01((y - 38) / 36);  // narrowing towards the foot
    if (y < 38) return Ellipse(x, y, 44, 38, 22, 6);
    return std::max(std::abs(x - 44) - half, std::max(y - 72, 38 - y));
  };
  f.Lay(body, [](double x, double y) {
    // A glazed cylinder: bright on the left with a narrow highlight, dark on the right.
    const double u = (x - 44) / 22;
    const double diffuse = 0.5 + 0.35 * std::cos((u + 0.4) * 1.4);
    const double glint = 0.45 * std::exp(-std::pow((u + 0.55) / 0.08, 2));
    return Clamp01(diffuse + glint - 0.08 * (y - 40) / 30);
  });
  // The rim and the coffee in it.
  f.Lay([](double x, double y) { return Ellipse(x, y, 44, 38, 22, 6); },
        [](double x, double) { return 0.82 - 0.25 * (x - 22) / 44; });
  f.Lay([](double x, double y) { return Ellipse(x, y, 44, 38.8, 19, 4.6); },
        [](double x, double y) {
          return 0.1 + 0.35 * std::exp(-std::hypot((x - 36) / 4, (y - 37.5) / 1.3));
        });
  // Steam rising in two curls.
  for (int s = 0; s < 2; ++s) {
    f.Lay(
        [s](double x, double y) {
          if (y > 30 || y < 4) return 1.0;
          const double cx = 38 + s * 12 + 4 * std::sin(y * 0.25 + s * 2);
          return std::abs(x - cx) - 1.6;
        },
        [](double, double) { return 0.85; }, 0.35);
  }
  return f;
}

}  // namespace

IndexedImage IntroFaces() {
  const Face faces[6] = {FloppyDisk(), FmCard(),        LighthouseLamp(),
                         Gull(),       CopperMonitor(), CoffeeCup()};
  IndexedImage image;
  image.width = 320;
  image.height = 200;
  image.palette = IntroPalette();
  image.numbered_by_file = true;
  image.pixels.assign(320 * 200, static_cast<uint8_t>(kLastGrey));
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 3; ++j) {
      const Face& face = faces[3 * i + j];
      for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
          const int px = 89 * j + x, py = 89 * i + y;
          image.pixels[static_cast<size_t>(py * 320 + px)] =
              static_cast<uint8_t>(IntroGrey(face.Get(x, y), px, py));
        }
      }
    }
  }
  return image;
}

}  // namespace pictures
