// The picture decoder against giflib: the same GIFs, made by giflib, decoded by both in host
// CPU time, the best of many runs each. Ours decodes into the virtual PC's video memory in the
// picture's own mode, as the reader pays for it: the mode set and the blanking of the colour
// table (a wait for the vertical retrace and 768 port writes) included, and in 320x240 a map
// mask write per pixel; giflib into its own buffer in memory (and its pixels copied out, about
// one percent of its time). The set-up alone (a picture of
// the same size with one pixel) is shown too, and the ratio of the decoding without it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "display/gif_decoder.h"
#include "display/gif_fixtures.h"
#include "display/picture_modes.h"
#include "platform/machine.h"

namespace {

struct Named {
  std::string name;
  skarnvale::test::Picture picture;
};

// A picture of the size whose data is one pixel: what the mode set and the blanking cost.
std::vector<uint8_t> OnePixel(int width, int height) {
  auto lo = [](int v) { return static_cast<uint8_t>(v & 0xFF); };
  auto hi = [](int v) { return static_cast<uint8_t>(v >> 8); };
  std::vector<uint8_t> gif = {
      'G', 'I', 'F', '8', '7', 'a', lo(width), hi(width), lo(height), hi(height), 0x81, 0, 0,
      0,   0,   0,   9,   9,   9,   0,         0,         0,          9,          9,    9};
  const std::vector<uint8_t> rest = {0x2C,       0, 0, 0, 0,    lo(width), hi(width), lo(height),
                                     hi(height), 0, 2, 2, 0x4C, 0x01,      0,         0x3B};
  gif.insert(gif.end(), rest.begin(), rest.end());
  return gif;
}

// Art-like: broad soft shapes in bands of colour with a little ordered noise, as drawn
// pictures reduced to a palette look; and noise, the decoder's hardest case.
// A grey-blue ramp as the palette.
skarnvale::test::Picture Ramp(int width, int height, int colours) {
  skarnvale::test::Picture p{width, height, colours, {}, {}};
  for (int c = 0; c < colours; ++c) {
    const auto v = static_cast<uint8_t>(c * 255 / (colours - 1));
    p.palette.insert(p.palette.end(), {v, v, static_cast<uint8_t>(255 - v)});
  }
  return p;
}

Named Drawn(const std::string& name, int width, int height, int colours) {
  Named n{name, Ramp(width, height, colours)};
  auto& p = n.picture;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double u = static_cast<double>(x) / width, v = static_cast<double>(y) / height;
      double shade = 0.5 + 0.25 * std::sin(7 * u + 3 * v) + 0.2 * std::cos(11 * v - 5 * u * v);
      shade += ((x * 7 + y * 13) % 5) * 0.01;
      p.pixels.push_back(static_cast<uint8_t>(std::clamp(shade, 0.0, 0.999) * colours));
    }
  }
  return n;
}

Named Noise(const std::string& name, int width, int height) {
  Named n{name, Ramp(width, height, 256)};
  uint32_t seed = 1;
  for (int i = 0; i < width * height; ++i) {
    seed = seed * 1664525u + 1013904223u;
    n.picture.pixels.push_back(static_cast<uint8_t>(seed >> 24));
  }
  return n;
}

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The best time of `runs` runs, in microseconds.
double Best(int runs, const std::function<void()>& run) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    const double start = CpuSeconds();
    run();
    best = std::min(best, CpuSeconds() - start);
  }
  return best * 1e6;
}

}  // namespace

int main() {
  platform::Boot(platform::MachineConfig{}, nullptr);
  skarnvale::ReadVideoPorts();
  std::vector<uint8_t> workBuffer(65536);
  const Named pictures[] = {Drawn("drawn 320x200, 256 colours", 320, 200, 256),
                              Drawn("drawn 320x240, 128 colours", 320, 240, 128),
                              Drawn("drawn 640x480, 256 colours", 640, 480, 256),
                              Drawn("drawn 640x480, 16 colours", 640, 480, 16),
                              Noise("noise 320x200", 320, 200),
                              Noise("noise 640x480", 640, 480)};
  auto decode = [&workBuffer](const std::vector<uint8_t>& gif) {
    skarnvale::DecodeGifFrom(skarnvale::test::MemorySource(gif), workBuffer.data());
  };
  std::printf("%-28s %7s %9s %9s %9s %7s %9s\n", "picture", "bytes", "ours us", "giflib us",
              "set-up us", "ratio", "decoding");
  for (const Named& named : pictures) {
    const skarnvale::test::Picture& p = named.picture;
    const std::vector<uint8_t> gif = skarnvale::test::EncodeGif(p);
    const std::vector<uint8_t> setUpOnly = OnePixel(p.width, p.height);
    const double ours = Best(40, [&] { decode(gif); });
    const double setUp = Best(40, [&] { decode(setUpOnly); });
    const double theirs = Best(40, [&] { skarnvale::test::ReferenceDecode(gif); });
    std::printf("%-28s %7zu %9.0f %9.0f %9.0f %7.2f %9.2f\n", named.name.c_str(), gif.size(), ours,
                theirs, setUp, theirs / ours, theirs / (ours - setUp));
  }
  std::printf(
      "ratio: giflib's time over ours (above 1: ours is faster); decoding: the same\n"
      "without our set-up.\n");
  return 0;
}
