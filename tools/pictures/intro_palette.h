// The colours the intro shows its faces and title letters in (the reader has the same table
// compiled in): 1..111 a ramp from dark red through yellow to white, 128..231 warm greys from
// light (128) to black (231).
#pragma once

#include <vector>

#include "pictures/canvas.h"

namespace pictures {

constexpr Ramp kLetterRamp{1, 111};
// The greys run from light to dark; IntroGrey turns a light level into one of them.
constexpr int kFirstGrey = 128;
constexpr int kLastGrey = 231;

std::vector<Rgb> IntroPalette();
// The grey entry nearest in brightness to `level` (0 black .. 1 the lightest grey), dithered
// at (x, y).
int IntroGrey(double level, int x, int y);

}  // namespace pictures
