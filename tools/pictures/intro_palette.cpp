#include "pictures/intro_palette.h"

#include "display/intro_greys.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace pictures {
namespace {

// Entries 128..231 in the DAC's 6-bit scale, as the reader has them.
constexpr const auto& kGreys = skarnvale::kIntroGreys;

uint8_t Eight(int six) {
  return static_cast<uint8_t>(six << 2 | six >> 4);
}

// Brightness of each grey, and the greys sorted by it: the table is not quite monotonic, and a
// few of its darker entries are redder than their neighbours, which a dither between them
// would show as red mottling; those are left out.
struct GreyOrder {
  std::array<double, 104> brightness{};
  std::vector<int> by_brightness;
};

const GreyOrder& Order() {
  static const GreyOrder order = [] {
    GreyOrder o;
    for (size_t i = 0; i < kGreys.size(); ++i) {
      const auto [r, g, b] = kGreys[i];
      o.brightness[i] = (0.30 * r + 0.59 * g + 0.11 * b) / 63;
      if (r > 6 && (r - g) > 0.36 * r) continue;
      o.by_brightness.push_back(static_cast<int>(i));
    }
    std::stable_sort(o.by_brightness.begin(), o.by_brightness.end(), [&](int a, int b) {
      return o.brightness[static_cast<size_t>(a)] < o.brightness[static_cast<size_t>(b)];
    });
    return o;
  }();
  return order;
}

}  // namespace

std::vector<Rgb> IntroPalette() {
  std::vector<Rgb> palette(256);
  for (int k = 0; k < 32; ++k) {
    const uint8_t v = Eight(2 * k + 1);
    palette[static_cast<size_t>(k)] = Rgb{v, 0, 0};
    palette[static_cast<size_t>(32 + k)] = Rgb{255, v, 0};
    palette[static_cast<size_t>(64 + k)] = Rgb{255, 255, v};
    palette[static_cast<size_t>(96 + k)] = Rgb{255, 255, 255};
  }
  for (size_t i = 0; i < kGreys.size(); ++i) {
    palette[128 + i] = Rgb{Eight(kGreys[i][0]), Eight(kGreys[i][1]), Eight(kGreys[i][2])};
  }
  return palette;
}

int IntroGrey(double level, int x, int y) {
  const GreyOrder& o = Order();
  const double top = o.brightness[static_cast<size_t>(o.by_brightness.back())];
  // The place among the greys sorted by brightness, dithered between two neighbours.
  const double scaled = std::clamp(level, 0.0, 1.0) * top;
  size_t below = 0;
  while (below + 1 < o.by_brightness.size() &&
         o.brightness[static_cast<size_t>(o.by_brightness[below + 1])] <= scaled) {
    ++below;
  }
  size_t pick = below;
  if (below + 1 < o.by_brightness.size()) {
    const double lo = o.brightness[static_cast<size_t>(o.by_brightness[below])];
    const double hi = o.brightness[static_cast<size_t>(o.by_brightness[below + 1])];
    const double t = hi > lo ? (scaled - lo) / (hi - lo) : 0;
    if (t > Bayer(x, y)) pick = below + 1;
  }
  return kFirstGrey + o.by_brightness[pick];
}

}  // namespace pictures
