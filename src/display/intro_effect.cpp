#include "display/intro_effect.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "display/display_driver.h"
#include "display/gif_decoder.h"
#include "display/intro_greys.h"
#include "display/title_letters.h"
#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "shell/archive.h"
#include "shell/issue_data.h"
#include "shell/startup.h"

namespace skarnvale {

AngleTablePair AngleTables{};
std::array<uint8_t, 256> PulseTable{};
std::array<int16_t, 370> BounceTable{};

namespace {


constexpr std::array<uint8_t, 768> MakeIntroPalette() {
  std::array<uint8_t, 768> p{};
  auto set = [&p](int entry, int r, int g, int b) {
    p[static_cast<size_t>(entry * 3)] = static_cast<uint8_t>(r);
    p[static_cast<size_t>(entry * 3 + 1)] = static_cast<uint8_t>(g);
    p[static_cast<size_t>(entry * 3 + 2)] = static_cast<uint8_t>(b);
  };
  for (int k = 0; k < 32; ++k) {
    set(k, 2 * k + 1, 0, 0);         // dark to full red
    set(32 + k, 63, 2 * k + 1, 0);   // red to yellow
    set(64 + k, 63, 63, 2 * k + 1);  // yellow to white
    set(96 + k, 63, 63, 63);
  }
  for (size_t i = 0; i < kIntroGreys.size(); ++i) {
    const auto& [r, g, b] = kIntroGreys[i];
    set(kIntroFirstGrey + static_cast<int>(i), r, g, b);
  }
  return p;
}

struct Point3 {
  int16_t x, y, z;
};
constexpr Point3 kCubeVertices[8] = {{10, 10, 10},    {-10, 10, 10}, {-10, -10, 10},
                                     {10, -10, 10},   {10, 10, -10}, {-10, 10, -10},
                                     {-10, -10, -10}, {10, -10, -10}};
// Two triangles a face, by vertex number (1..8).
constexpr uint8_t kCubeTriangles[12][3] = {{1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6},
                                           {3, 4, 8}, {3, 8, 7}, {4, 1, 5}, {4, 5, 8},
                                           {3, 2, 1}, {3, 1, 4}, {5, 6, 7}, {5, 7, 8}};

constexpr int kFaceSpacing = 89;  // faces at x = 89j, y = 89i in the texture
constexpr int kFaceCentre = 45;
constexpr int kCubeWidth = 108;
constexpr int kCubeRows = 100;
constexpr int kMiddleCubeX = 107;
constexpr int kRightCubeX = 213;
constexpr int16_t kFloor = 25600;  // 100 pixels down, in 8.8 fixed point
constexpr int16_t kGravity = 32;
constexpr int kFallStart = 391;
constexpr int kFadeOutTime = 666;
constexpr int kLetterEntry = 395;  // letter k stands at its start offset + 395 - 2t
constexpr int kRunErrorHeapOverflow = 203;

// Where each title letter starts on the strip and where its image is.
struct TitleLetter {
  int16_t start;
  const uint8_t* image;
};
std::array<TitleLetter, kTitleLetterCount> titleLayout{};

// The texture position of each triangle's three vertices: a column and a row.
int16_t textureCoordinates[12][3][2];

// Every face shows the centred square window from o1 to o2 of its 88x88 picture.
void SetFaceWindows(int o1, int o2) {
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 3; ++j) {
      const int u = kFaceSpacing * j, v = kFaceSpacing * i;
      auto& first = textureCoordinates[2 * (3 * i + j)];
      auto& second = textureCoordinates[2 * (3 * i + j) + 1];
      const int corners[2][3][2] = {{{u + o1, v + o1}, {u + o2, v + o1}, {u + o2, v + o2}},
                                    {{u + o1, v + o1}, {u + o2, v + o2}, {u + o1, v + o2}}};
      for (int k = 0; k < 3; ++k) {
        for (int c = 0; c < 2; ++c) {
          first[k][c] = static_cast<int16_t>(corners[0][k][c]);
          second[k][c] = static_cast<int16_t>(corners[1][k][c]);
        }
      }
    }
  }
}

// One cube turned by the angles, projected onto the WorkBuffer at the outer cubes' height.
void DrawCube(uint8_t a, uint8_t b, uint8_t c, int16_t height, const uint8_t* texture) {
  int16_t sx[8], sy[8];
  for (int v = 0; v < 8; ++v) {
    double x = kCubeVertices[v].x, y = kCubeVertices[v].y, z = kCubeVertices[v].z;
    RotatePoint(x, y, z, a, b, c);
    const double depth = z + 60;
    sx[v] = static_cast<int16_t>(std::lround(x * 160 / depth) + 54);
    sy[v] = static_cast<int16_t>(std::lround(y * 160 * 0.8333 / depth) + 50 + height / 256);
  }
  ClearSurface();
  for (int t = 0; t < 12; ++t) {
    const int p = kCubeTriangles[t][0] - 1, q = kCubeTriangles[t][1] - 1,
              r = kCubeTriangles[t][2] - 1;
    if (IsBackFacing(sx[p], sy[p], sx[q], sy[q], sx[r], sy[r])) continue;
    const auto& tc = textureCoordinates[t];
    DrawTexturedTriangle(sx[p], sy[p], tc[0][0], tc[0][1], sx[q], sy[q], tc[1][0], tc[1][1], sx[r],
                         sy[r], tc[2][0], tc[2][1], texture, 0);
  }
}

// The rendered cube (at the left) copied twice: to the middle at the middle cube's height and
// to the right at the outer cubes' height.
void CopyCube(uint8_t* surface, const CubeHeights& cubes) {
  const int from = cubes.hA / 256 * 320;
  const int toMiddle = cubes.hB / 256 * 320 + kMiddleCubeX;
  const int toRight = cubes.hA / 256 * 320 + kRightCubeX;
  for (int row = 0; row < kCubeRows; ++row) {
    std::memmove(surface + toMiddle + row * 320, surface + from + row * 320, kCubeWidth);
  }
  for (int row = 0; row < kCubeRows; ++row) {
    std::memmove(surface + toRight + row * 320, surface + from + row * 320, kCubeWidth);
  }
}

// The frame loop: composed in the WorkBuffer, copied to the screen, two ticks a frame at most.
void RunFrames(const uint8_t* texture) {
  BuildPulseTable();
  BuildBounceTable();
  uint8_t a = 0, b = 0, c = 0, phase = 0;
  CubeHeights cubes;
  TriangleSurface = WorkBufferSegment;
  CurrentPalette = IntroPalette;
  uint8_t lastApplied = 0;
  FadeStep = 2;
  TickCount = 0;
  uint16_t t = 0;
  std::array<LetterPlacement, 16> letters;
  do {
    DrawSurface = WorkBufferSegment;
    if (FadeLevel != lastApplied) {
      lastApplied = FadeLevel;
      ApplyFadeLevel(lastApplied);
    }
    DrawCube(a, b, c, cubes.hA, texture);
    if (t >= kFallStart) MoveCubes(cubes);
    CopyCube(WorkBuffer, cubes);
    const int count = PlaceTitleLetters(t, letters);
    for (int i = 0; i < count; ++i) {
      PutImage(letters[i].x, letters[i].y, titleLayout[letters[i].letter - 1].image, 0);
    }
    CopySurface(WorkBufferSegment, kScreenSegment);
    phase = static_cast<uint8_t>(phase + 2);
    SetFaceWindows(kFaceCentre - PulseTable[phase], kFaceCentre + PulseTable[phase]);
    a = static_cast<uint8_t>(a + 2);
    b = static_cast<uint8_t>(b + 4);
    c = static_cast<uint8_t>(c + 4);
    // Ticks that a slow frame overran are dropped: the animation slows rather than skips.
    while (static_cast<uint16_t>(TickCount - t) < 2) platform::Idle();
    t = static_cast<uint16_t>(t + 2);
    TickCount = t;
    if (lastApplied == 64 && (platform::KeyPressed() || t >= kFadeOutTime)) FadeStep = -2;
  } while (FadeStep != 0 || lastApplied != 2);
}

}  // namespace

const std::array<uint8_t, 768> IntroPalette = MakeIntroPalette();

void InitEffects() {
  for (int n = 0; n < 256; ++n) {
    const double angle = n * 2 * std::numbers::pi / 255;
    AngleTables.cos[static_cast<size_t>(n)] = std::cos(angle);
    AngleTables.sin[static_cast<size_t>(n)] = std::sin(angle);
  }
  size_t address = 0;
  int start = 0;
  for (int k = 0; k < kTitleLetterCount; ++k) {
    titleLayout[static_cast<size_t>(k)] = {static_cast<int16_t>(start), &TitleLetters[address]};
    const int width = kTitleLetterWidths[static_cast<size_t>(k)];
    start += width;
    address += 4 + static_cast<size_t>(width) * kTitleLetterHeight;
  }
  TriangleSurface = kScreenSegment;
}

void BuildPulseTable() {
  for (int k = 0; k < 256; ++k) {
    const double swing = 20 * std::sin(4 * std::numbers::pi * k / 255);
    PulseTable[static_cast<size_t>(k)] = static_cast<uint8_t>(std::lround(swing) + 22);
  }
}

// A fall from 80 pixels above the floor with bounces that keep three quarters of the speed,
// walked from the right edge to the left.
void BuildBounceTable() {
  int p = 20480, v = -4;
  for (int i = 0; i < 370; ++i) {
    p += v;
    if (p < 0) {
      p = 0;
      v = -v * 3 / 4;
    } else {
      v -= 4;
    }
    BounceTable[static_cast<size_t>(319 - i - kBounceFirstX)] = static_cast<int16_t>(161 - p / 256);
  }
}

void RotatePoint(double& x, double& y, double& z, uint8_t a, uint8_t b, uint8_t c) {
  const double ca = AngleTables.cos[a], sa = AngleTables.sin[a];
  const double cb = AngleTables.cos[b], sb = AngleTables.sin[b];
  const double cc = AngleTables.cos[c], sc = AngleTables.sin[c];
  const double t1 = x * cb - z * sb;
  const double t3 = z * cb + x * sb;
  const double t2 = y * cc - t1 * sc;
  x = t1 * cc + y * sc;
  y = t2 * ca + t3 * sa;
  z = t3 * ca - t2 * sa;
}

void MoveCubes(CubeHeights& cubes) {
  cubes.hA = static_cast<int16_t>(cubes.hA + cubes.vA);
  cubes.hB = static_cast<int16_t>(cubes.hB + cubes.vB);
  if (cubes.hA > kFloor) {
    cubes.hA = kFloor;
    cubes.vA = static_cast<int16_t>(-cubes.vA * 3 / 4);
  }
  if (cubes.hB > kFloor) {
    cubes.hB = kFloor;
    cubes.vB = static_cast<int16_t>(-cubes.vB);
  }
  cubes.vA = static_cast<int16_t>(cubes.vA + kGravity);
  cubes.vB = static_cast<int16_t>(cubes.vB + kGravity);
}

int PlaceTitleLetters(int t, std::array<LetterPlacement, 16>& placed) {
  int count = 0;
  for (int k = 0; k < kTitleLetterCount; ++k) {
    const int x = titleLayout[static_cast<size_t>(k)].start + kLetterEntry - 2 * t;
    if (x >= kBounceFirstX && x < 320) {
      placed[static_cast<size_t>(count++)] = {k + 1, static_cast<int16_t>(x),
                                              BounceTable[static_cast<size_t>(x - kBounceFirstX)]};
    }
  }
  return count;
}

void IntroEffect() {
  SetGraphicsMode();
  BlankPalette();
  SeekArchive(LayoutOffsets[kLayoutIntroPicture]);  // a failed seek ends the program with 1
  DecodeGif(ProgramFile(), WorkBuffer);  // on failure the faces show what the screen holds
  const uint16_t textureSegment = platform::dos::AllocateMemory((kTextureBytes + 15) / 16);
  if (textureSegment == 0) platform::dos::RunError(kRunErrorHeapOverflow);
  uint8_t* texture = platform::dos::Pointer(textureSegment, kTextureBytes);
  const uint8_t* screen = platform::dos::Pointer(kScreenSegment, 320 * 200);
  for (int row = 0; row < kTextureHeight; ++row) {
    std::memcpy(texture + row * kTextureWidth, screen + row * 320, kTextureWidth);
  }
  SetFaceWindows(0, 88);
  RunFrames(texture);
  platform::dos::FreeMemory(textureSegment);
  DiscardKeys();
  SetTextMode();
}

}  // namespace skarnvale
