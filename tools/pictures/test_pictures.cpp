// The test issue's pictures: patterns simple enough for a test to know every pixel. Each is
// described in the test issue's issue.txt.
#include "pictures/intro_palette.h"
#include "pictures/pictures.h"

namespace pictures {
namespace {

IndexedImage Pattern(int width, int height, int colours, int (*colour)(int x, int y)) {
  IndexedImage image;
  image.width = width;
  image.height = height;
  image.numbered_by_file = true;
  for (int c = 0; c < colours; ++c) {
    image.palette.push_back(Rgb{static_cast<uint8_t>(c * 37 % 256),
                                static_cast<uint8_t>(c * 91 % 256), static_cast<uint8_t>(255 - c)});
  }
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) image.pixels.push_back(static_cast<uint8_t>(colour(x, y)));
  }
  return image;
}

}  // namespace

std::vector<TestPicture> TestIssuePictures() {
  std::vector<TestPicture> out;
  IndexedImage letters = Pattern(512, 39, 256, [](int x, int) {
    int k = 0, left = 0;
    while (left + skarnvale::kTitleLetterWidths[static_cast<size_t>(k)] <= x) {
      left += skarnvale::kTitleLetterWidths[static_cast<size_t>(k++)];
    }
    return 6 * (k + 1);
  });
  letters.palette = IntroPalette();
  out.push_back({"pictures/letters.png", letters, false});
  out.push_back({"pictures/title.gif",
                 Pattern(320, 200, 128, [](int x, int y) { return x / 20 + 16 * (y / 25); }),
                 true});
  out.push_back({"pictures/closing.png",
                 Pattern(320, 200, 256, [](int x, int y) { return (x + 2 * y) % 256; }), false});
  IndexedImage intro = Pattern(320, 200, 256, [](int x, int y) {
    if (x >= 270 || y >= 180) return 0;
    const int i = y / 89, j = x / 89, u = x % 89, v = y % 89;
    if (i > 1 || j > 2 || u == 88 || v == 88) return 231;
    return 128 + 16 * (3 * i + j) + u / 11;
  });
  intro.palette = IntroPalette();
  out.push_back({"pictures/intro.gif", intro, true});
  out.push_back(
      {"pictures/member.png", Pattern(320, 200, 200, [](int, int y) { return y; }), false});
  out.push_back({"pictures/item_320x200.gif",
                 Pattern(320, 200, 16, [](int x, int y) { return (x / 20 + y / 20) % 16; }), true});
  out.push_back({"pictures/item_320x240.png",
                 Pattern(320, 240, 256, [](int x, int y) { return x / 20 + 16 * (y / 15); }),
                 false});
  out.push_back({"pictures/item_640x480.gif",
                 Pattern(640, 480, 256, [](int x, int y) { return x / 40 + 16 * (y / 30); }),
                 true});
  return out;
}

}  // namespace pictures
