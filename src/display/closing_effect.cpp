#include "display/closing_effect.h"

#include <algorithm>
#include <cmath>

#include "display/display_driver.h"
#include "platform/dos.h"
#include "platform/keyboard.h"
#include "shell/startup.h"

namespace skarnvale {
namespace {

constexpr int kFrameBytes = 320 * 200;
constexpr int kRunErrorHeapOverflow = 203;
constexpr int kLeftTurn = 25;
constexpr int kRightTurn = 295;  // the lens's right edge
constexpr int kSwingCentre = 60;
constexpr int kMaxShift = 20;

// The lens's profile through its middle, along row 40 and along column 40: strongest at the
// rim, nothing in the ellipse's middle.
// clang-format off
constexpr int8_t kMiddleRow[kLensSize] = {
    17, 15, 13, 12, 11, 10,  9,  8,  7,  7,  6,  6,  5,  5,  5,  4,  4,  3,  3,  3,
     2,  2,  2,  2,  1,  1,  1,  1,  1,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  1,  1,  1,  1,  1,  1,  2,  2,  2,
     2,  3,  3,  3,  4,  4,  5,  5,  6,  6,  7,  7,  8,  9,  9, 10, 12, 13, 14, 17,
};
constexpr int8_t kMiddleColumn[kLensSize] = {
     0,  0,  0,  0,  0,  0,  0, 20, 15, 12, 11,  9,  8,  8,  7,  6,  6,  5,  5,  4,
     4,  3,  3,  3,  2,  2,  2,  1,  1,  1,  1,  0,  0,  0,  0,  0,  0,  0,  0,  0,
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  1,  1,  1,  1,  2,  2,  2,  3,  3,  3,
     4,  4,  5,  5,  6,  7,  7,  8,  9, 10, 12, 13, 15, 20,  0,  0,  0,  0,  0,  0,
};
// clang-format on

// The middle profile at a fractional position, between its neighbouring entries.
double ProfileAt(const int8_t* profile, double at, double first, double last) {
  at = std::clamp(at, first, last);
  const int i = static_cast<int>(std::floor(at));
  const int j = std::min(i + 1, static_cast<int>(last));
  const double f = at - i;
  return profile[i] * (1 - f) + profile[j] * f;
}

// Every entry follows the two middle profiles out along its own direction: the lens is an
// ellipse 80 columns wide and 67 rows high (round on the 320x200 screen) whose strength depends
// on how far out an entry lies, blended between the row's and the column's profile by the
// entry's angle. The middle row and column are the profiles themselves.
std::array<int8_t, kLensEntries> BuildLensTable() {
  constexpr double kCentreA = 39.5, kCentreB = 40, kRadiusA = 40, kRadiusB = 33.5;
  std::array<int8_t, kLensEntries> table{};
  for (int a = 0; a < kLensSize; ++a) {
    for (int b = 0; b < kLensSize; ++b) {
      const double u = (a - kCentreA) / kRadiusA, v = (b - kCentreB) / kRadiusB;
      const double r2 = u * u + v * v;
      double value = 0;
      if (r2 <= 1 && r2 > 0) {
        const double r = std::sqrt(r2);
        const double across = ProfileAt(kMiddleRow, kCentreA + (u < 0 ? -r : r) * kRadiusA, 0, 79);
        const double down = ProfileAt(kMiddleColumn, kCentreB + (v < 0 ? -r : r) * kRadiusB, 7, 73);
        const double w = u * u / r2;
        value = w * across + (1 - w) * down;
      }
      int8_t entry = static_cast<int8_t>(std::min<long>(std::lround(value), kMaxShift));
      if (b == 40) entry = kMiddleRow[a];
      if (a == 40) entry = kMiddleColumn[b];
      table[static_cast<size_t>(a * kLensSize + b)] = entry;
    }
  }
  return table;
}

}  // namespace

const std::array<int8_t, kLensEntries> LensTable = BuildLensTable();

void MoveLens(LensMotion& lens) {
  lens.x = static_cast<int16_t>(lens.x + lens.dx);
  if (lens.x < kLeftTurn || lens.x + kLensSize > kRightTurn)
    lens.dx = static_cast<int16_t>(-lens.dx);
  lens.dy = static_cast<int16_t>(lens.y > kSwingCentre ? lens.dy - 2 : lens.dy + 2);
  lens.y = static_cast<int16_t>(lens.y + lens.dy);
}

// In place and in this order, so that a pixel read may already have been moved in this pass.
// The motion keeps every read on the picture; a position that would not is drawn only where
// both pixels lie on the frame.
void DrawLens(uint8_t* frame, int16_t x, int16_t y) {
  for (int i = x; i < x + kLensSize; ++i) {
    for (int j = y; j < y + kLensSize; ++j) {
      const int d = LensTable[static_cast<size_t>((i - x) * kLensSize + (j - y))];
      const int to = j * 320 + i, from = (j - d) * 320 + (i + d);
      if (to >= 0 && to < kFrameBytes && from >= 0 && from < kFrameBytes) frame[to] = frame[from];
    }
  }
}

void ClosingEffect() {
  const uint16_t frameSegment = platform::dos::AllocateMemory(kFrameBytes / 16);
  if (frameSegment == 0) platform::dos::RunError(kRunErrorHeapOverflow);
  uint8_t* frame = platform::dos::Pointer(frameSegment, kFrameBytes);
  LensMotion lens;
  uint8_t lastApplied = 0;
  FadeLevel = 2;
  FadeStep = 2;
  CopySurface(kScreenSegment, WorkBufferSegment);  // the picture, kept unchanged
  do {
    if (FadeLevel != lastApplied) {
      lastApplied = FadeLevel;
      ApplyFadeLevel(lastApplied);
    }
    CopySurface(WorkBufferSegment, frameSegment);
    DrawLens(frame, lens.x, lens.y);
    WaitVerticalRetrace();
    CopySurface(frameSegment, kScreenSegment);
    MoveLens(lens);
    // A key waits until the fade-in is over; it is not read here.
    if (platform::KeyPressed() && FadeStep == 0 && lastApplied != 2) FadeStep = -2;
  } while (FadeStep != 0 || lastApplied != 2);
  DiscardKeys();
  platform::dos::FreeMemory(frameSegment);
}

}  // namespace skarnvale
