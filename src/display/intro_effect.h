// The intro: three spinning cubes whose faces show zooming pictures turn at the top of the
// screen while the sixteen title letters scroll in from the right along a bouncing path; after
// about eight seconds the cubes fall to a floor halfway down. It fades in, and fades out on a
// key or after about thirteen seconds.
#pragma once

#include <array>
#include <cstdint>

namespace skarnvale {

// cos and sin of n * 2pi / 255 for the byte angles n (a full turn takes 255 steps).
struct AngleTablePair {
  std::array<double, 256> cos;
  std::array<double, 256> sin;
};
extern AngleTablePair AngleTables;

// Half the size of the faces' picture windows, 2..42, two swings over the table.
extern std::array<uint8_t, 256> PulseTable;

// The letters' path: a y for every x from -50 to 319, at BounceTable[x - kBounceFirstX].
constexpr int kBounceFirstX = -50;
extern std::array<int16_t, 370> BounceTable;

// The segment DrawTexturedTriangle draws into (320x200, one byte per pixel).
extern uint16_t TriangleSurface;

// The intro's colours: a red-yellow-white ramp for the letters (1..111) and a ramp of warm greys
// for the faces (128..231).
extern const std::array<uint8_t, 768> IntroPalette;

// The face texture: the intro picture's top-left 270x180 pixels, rows of 270 bytes.
constexpr int kTextureWidth = 270;
constexpr int kTextureHeight = 180;
constexpr uint32_t kTextureBytes = kTextureWidth * kTextureHeight;

// Start-up: the angle tables and the title's layout; triangles go to the screen.
void InitEffects();
// Sets the graphics mode, runs the intro and returns to text mode.
void IntroEffect();

void BuildPulseTable();
void BuildBounceTable();
// Rotates the point about the y axis by b, the z axis by c, then the x axis by a.
void RotatePoint(double& x, double& y, double& z, uint8_t a, uint8_t b, uint8_t c);
bool IsBackFacing(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3);
// Draws a triangle into TriangleSurface, each pixel the texel of `texture` (270 bytes a row,
// kTextureBytes long) at its texture position plus colourOffset. The vertices must lie on the
// surface: nothing is clipped, though no pixel lands outside the surface and no texel is read
// outside the texture.
void DrawTexturedTriangle(int16_t x1, int16_t y1, int16_t col1, int16_t row1, int16_t x2,
                          int16_t y2, int16_t col2, int16_t row2, int16_t x3, int16_t y3,
                          int16_t col3, int16_t row3, const uint8_t* texture, uint8_t colourOffset);

// The falling cubes' heights and speeds in 8.8 fixed point (256 = one pixel down): the outer
// cubes (A) and the middle one (B).
struct CubeHeights {
  int16_t hA = 0, vA = 0, hB = 0, vB = 0;
};
// One frame of the fall: the outer cubes lose a quarter of their speed at each bounce on the
// floor 100 pixels down, the middle one bounces for ever.
void MoveCubes(CubeHeights& cubes);

// The title letters placed in the frame at time t (ticks), in letter order.
struct LetterPlacement {
  int letter;  // 1..16
  int16_t x, y;
};
int PlaceTitleLetters(int t, std::array<LetterPlacement, 16>& placed);

}  // namespace skarnvale
