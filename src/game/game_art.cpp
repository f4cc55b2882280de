#include "game/game_art.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace skarnvale {

namespace {

// Ramps of the palette, by their first entry.
constexpr uint8_t kBlue = 0x00;
constexpr uint8_t kRed = 0x10;
constexpr uint8_t kGreen = 0x20;
constexpr uint8_t kPink = 0x30;
constexpr uint8_t kBrown = 0x40;
constexpr uint8_t kGrey = 0x50;
constexpr uint8_t kFire = 0x60;  // dark red, orange, yellow: the player
constexpr uint8_t kSea = 0x70;   // dark blue, blue, cyan: the walls
constexpr uint8_t kWhite = 0xFF;

uint8_t Shade(uint8_t ramp, double level) {
  return static_cast<uint8_t>(ramp + std::clamp(static_cast<int>(std::lround(level)), 0, 15));
}

// A ramp through key colours at entries 0, 5, 10 and 15.
void KeyedRamp(std::array<uint8_t, 768>& palette, uint8_t ramp, const int (&keys)[4][3]) {
  for (int i = 0; i < 16; ++i) {
    const int k = std::min(i / 5, 2);
    const double t = (i - 5 * k) / 5.0;
    for (int c = 0; c < 3; ++c) {
      const double v = keys[k][c] + (keys[k + 1][c] - keys[k][c]) * t;
      palette[static_cast<size_t>((ramp + i) * 3 + c)] = static_cast<uint8_t>(std::lround(v));
    }
  }
}

std::array<uint8_t, 768> MakePalette() {
  std::array<uint8_t, 768> palette{};
  // The six plain ramps: black up to 60 in steps of 4, in each ramp's own hue.
  const double hues[6][3] = {{0, 0, 1},       {1, 0, 0},      {0, 1, 0},
                             {1, 0.55, 0.62}, {1, 0.62, 0.3}, {1, 1, 1}};
  for (int r = 0; r < 6; ++r) {
    for (int i = 0; i < 16; ++i) {
      for (int c = 0; c < 3; ++c) {
        palette[static_cast<size_t>((r * 16 + i) * 3 + c)] =
            static_cast<uint8_t>(std::lround(4 * i * hues[r][c]));
      }
    }
  }
  const int fire[4][3] = {{14, 0, 0}, {50, 10, 0}, {63, 40, 2}, {63, 63, 38}};
  const int sea[4][3] = {{0, 0, 10}, {2, 10, 42}, {10, 38, 63}, {42, 63, 63}};
  KeyedRamp(palette, kFire, fire);
  KeyedRamp(palette, kSea, sea);
  palette[kWhite * 3] = palette[kWhite * 3 + 1] = palette[kWhite * 3 + 2] = 63;
  return palette;
}

// ---- Maze tiles ----

// A ball lit from the top left: the shading level (0..1) at a point of a disc of radius 1.
double BallLight(double u, double v) {
  const double w = std::sqrt(std::max(0.0, 1 - u * u - v * v));
  const double lx = -0.45, ly = -0.55, lz = 0.70;
  return std::max(0.0, u * lx + v * ly + w * lz);
}

// The arms of each wall piece: which neighbours it joins, left, right, up, down.
struct Arms {
  bool left, right, up, down;
};
constexpr Arms kWallArms[16] = {
    {true, true, false, false},   {false, false, true, true},   // straight horizontal, vertical
    {false, true, false, true},   {true, false, false, true},   // corners top-left, top-right
    {false, true, true, false},   {true, false, true, false},   // corners bottom-left, bottom-right
    {false, true, false, false},  {true, false, false, false},  // ends rounded left, right
    {false, false, false, true},  {false, false, true, false},  // ends rounded top, bottom
    {false, false, false, false},                               // single block
    {false, true, true, true},    {true, false, true, true},    // junctions right, left
    {true, true, false, true},    {true, true, true, false},    // junctions down, up
    {true, true, true, true},                                   // crossing
};

// The wall's body: a 12-pixel-thick bar through the middle of the cell along each arm, as a
// union of rounded rectangles that run on past the cell's edges where the wall goes on; so the
// only rounded corners are where the piece ends. Coordinates are pixels of the cell.
constexpr double kWallMin = 2.0, kWallMax = 14.0, kRadius = 4.5, kBeyond = 24.0;

bool InRoundedRect(double x, double y, double x1, double y1, double x2, double y2) {
  if (x < x1 || x > x2 || y < y1 || y > y2) return false;
  const double cx = std::clamp(x, x1 + kRadius, x2 - kRadius);
  const double cy = std::clamp(y, y1 + kRadius, y2 - kRadius);
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= kRadius * kRadius;
}

bool InWall(const Arms& a, double x, double y) {
  const bool horizontal = a.left || a.right;
  const bool vertical = a.up || a.down;
  if (horizontal && InRoundedRect(x, y, a.left ? -kBeyond : kWallMin, kWallMin,
                                  a.right ? kBeyond : kWallMax, kWallMax)) {
    return true;
  }
  if (vertical && InRoundedRect(x, y, kWallMin, a.up ? -kBeyond : kWallMin, kWallMax,
                                a.down ? kBeyond : kWallMax)) {
    return true;
  }
  return !horizontal && !vertical && InRoundedRect(x, y, kWallMin, kWallMin, kWallMax, kWallMax);
}

// A wall piece shaded as a glassy tube: a bright rim lit from the top left, a darker band
// inside it and a deep blue core with a faint inner line, so that pieces join seamlessly.
TilePicture WallTile(const Arms& arms) {
  // The shape over the cell and 8 pixels round it, for the distance to the wall's edge.
  constexpr int kMargin = 8, kSpan = kTileSize + 2 * kMargin;
  std::vector<bool> inside(kSpan * kSpan);
  for (int y = 0; y < kSpan; ++y) {
    for (int x = 0; x < kSpan; ++x) {
      inside[static_cast<size_t>(y * kSpan + x)] =
          InWall(arms, x - kMargin + 0.5, y - kMargin + 0.5);
    }
  }
  TilePicture tile{};
  for (int y = 0; y < kTileSize; ++y) {
    for (int x = 0; x < kTileSize; ++x) {
      // Coverage from 4x4 samples smooths the rounded corners.
      int covered = 0;
      for (int sy = 0; sy < 4; ++sy) {
        for (int sx = 0; sx < 4; ++sx)
          covered += InWall(arms, x + (sx + 0.5) / 4, y + (sy + 0.5) / 4);
      }
      if (covered < 5) continue;
      // Distance to the nearest pixel outside, and where it lies (the edge's direction).
      double best = 1e9, nx = 0, ny = 0;
      for (int v = 0; v < kSpan; ++v) {
        for (int u = 0; u < kSpan; ++u) {
          if (inside[static_cast<size_t>(v * kSpan + u)]) continue;
          const double dx = u - kMargin - x, dy = v - kMargin - y;
          const double d = dx * dx + dy * dy;
          if (d < best) {
            best = d;
            nx = dx;
            ny = dy;
          }
        }
      }
      const double depth = std::sqrt(best);
      const double length = std::max(depth, 1e-6);
      // Light from the top left: edges facing it are bright, those facing away dimmer.
      const double lit = -(nx + ny) / length * 0.7071;
      double level;
      if (depth < 1.5) {
        level = 12.5 + 2.5 * lit - (covered < 12 ? 3 : 0);
      } else if (depth < 2.5) {
        level = 7 + 2 * lit;
      } else if (depth < 3.5) {
        level = 3.5;
      } else if (depth < 4.5) {
        level = 6 + lit;  // the inner line
      } else {
        level = 2.5 - (depth - 4.5) * 0.5;
      }
      tile[static_cast<size_t>(y * kTileSize + x)] = Shade(kSea, level);
    }
  }
  return tile;
}

// A small square dot, lit from the top left.
TilePicture DotTile() {
  TilePicture tile{};
  const double levels[3][3] = {{15, 14, 12}, {14, 13, 10}, {12, 10, 8}};
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 3; ++x) {
      tile[static_cast<size_t>((7 + y) * kTileSize + 7 + x)] = Shade(kPink, levels[y][x]);
    }
  }
  return tile;
}

// The power pellet: a glowing ball, lit from the top left with a white glint, that swells
// with a faint halo in one frame and shrinks in the other.
TilePicture PelletTile(int frame) {
  TilePicture tile{};
  const double radius = frame == 0 ? 6.4 : 5.2;
  const double halo = frame == 0 ? 7.6 : 0.0;
  for (int y = 0; y < kTileSize; ++y) {
    for (int x = 0; x < kTileSize; ++x) {
      const double dx = x + 0.5 - 8, dy = y + 0.5 - 8;
      const double r = std::sqrt(dx * dx + dy * dy);
      uint8_t colour = 0;
      if (r <= radius) {
        const double light = BallLight(dx / radius, dy / radius);
        colour = Shade(kPink, 6 + 10 * light + (frame == 0 ? 1 : 0));
        const double gx = dx + radius * 0.38, gy = dy + radius * 0.38;
        if (gx * gx + gy * gy < 1.6) colour = kWhite;
      } else if (r <= halo) {
        colour = Shade(kPink, 4);
      }
      tile[static_cast<size_t>(y * kTileSize + x)] = colour;
    }
  }
  return tile;
}

std::array<std::array<TilePicture, 19>, 2> MakeTileSet() {
  std::array<std::array<TilePicture, 19>, 2> set{};
  for (size_t k = 0; k < 16; ++k) set[0][3 + k] = WallTile(kWallArms[k]);
  set[0][1] = DotTile();
  set[1] = set[0];  // only the pellet differs between the frames
  set[0][2] = PelletTile(0);
  set[1][2] = PelletTile(1);
  return set;
}

// ---- Sprites ----

constexpr double kPi = 3.14159265358979323846;
// Direction vectors: left, right, up, down.
constexpr double kDirX[4] = {-1, 1, 0, 0};
constexpr double kDirY[4] = {0, 0, -1, 1};

// The player: a yellow ball with a wedge of a mouth in the direction it faces. The six frames
// chew: half-angles of the mouth 30, 45, 30, 15, closed, 15 degrees.
TilePicture PlayerTile(int direction, int frame) {
  constexpr double kMouth[kPlayerFrames] = {30, 45, 30, 15, 0, 15};
  const double half = kMouth[frame] * kPi / 180;
  TilePicture tile{};
  constexpr double kR = 7.2;
  for (int y = 0; y < kTileSize; ++y) {
    for (int x = 0; x < kTileSize; ++x) {
      const double dx = x + 0.5 - 8, dy = y + 0.5 - 8;
      const double r = std::sqrt(dx * dx + dy * dy);
      if (r > kR) continue;
      if (half > 0 && r > 0.8) {
        const double along = (dx * kDirX[direction] + dy * kDirY[direction]) / r;
        if (along > std::cos(half)) continue;
      }
      const double light = BallLight(dx / kR, dy / kR);
      double level = 4 + 11 * light;
      if (r > kR - 1) level -= 2;
      tile[static_cast<size_t>(y * kTileSize + x)] = Shade(kFire, level);
    }
  }
  return tile;
}

std::array<std::array<TilePicture, kPlayerFrames>, 4> MakePlayerSprites() {
  std::array<std::array<TilePicture, kPlayerFrames>, 4> sprites{};
  for (int d = 0; d < 4; ++d) {
    for (int f = 0; f < kPlayerFrames; ++f) {
      sprites[static_cast<size_t>(d)][static_cast<size_t>(f)] = PlayerTile(d, f);
    }
  }
  return sprites;
}

// The ghost's skirt, columns 1..14 of its two bottom rows, in its two frames.
constexpr const char* kSkirt[2][2] = {{"###..####..###", "##....##....##"},
                                      {"#.####..####.#", "..##......##.."}};

bool InGhost(int frame, int x, int y) {
  if (x < 1 || x > 14) return false;
  if (y >= 14) return kSkirt[frame][y - 14][x - 1] == '#';
  if (y >= 8) return true;
  const double dx = x + 0.5 - 8, dy = y + 0.5 - 8;
  return dx * dx + dy * dy <= 7.0 * 7.0;
}

void Put(TilePicture& tile, int x, int y, uint8_t colour) {
  if (x >= 0 && x < kTileSize && y >= 0 && y < kTileSize) {
    tile[static_cast<size_t>(y * kTileSize + x)] = colour;
  }
}

// Two eyes looking in the direction: whites 4 wide and 5 high, blue pupils of 2x2 at the side
// they look to.
void DrawEyes(TilePicture& tile, int direction) {
  const int shiftX = static_cast<int>(kDirX[direction]),
            shiftY = static_cast<int>(kDirY[direction]);
  for (int eye = 0; eye < 2; ++eye) {
    const int left = 3 + 6 * eye + shiftX, top = 4 + shiftY;
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 4; ++x) {
        const bool corner = (y == 0 || y == 4) && (x == 0 || x == 3);
        if (!corner) Put(tile, left + x, top + y, y == 4 ? Shade(kGrey, 12) : kWhite);
      }
    }
    const int px = left + 1 + shiftX, py = top + 1 + (shiftY < 0 ? -1 : shiftY > 0 ? 2 : 1);
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 2; ++x) Put(tile, px + x, py + y, Shade(kBlue, 10 - 2 * y));
    }
  }
}

// A frightened ghost's face: small eyes glancing the way it goes and a wavering mouth.
void DrawScaredFace(TilePicture& tile, int direction, uint8_t colour) {
  const int shiftX = static_cast<int>(kDirX[direction]),
            shiftY = static_cast<int>(kDirY[direction]);
  for (int eye = 0; eye < 2; ++eye) {
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 2; ++x) Put(tile, 4 + 6 * eye + x + shiftX, 5 + y + shiftY, colour);
    }
  }
  for (int x = 2; x <= 13; ++x) Put(tile, x, ((x / 2) % 2 == 0 ? 10 : 11), colour);
}

// The ghost's body in one ramp, lit from the top left, with a darker rim and a shine on its
// crown.
TilePicture GhostBody(int frame, uint8_t ramp) {
  TilePicture tile{};
  for (int y = 0; y < kTileSize; ++y) {
    for (int x = 0; x < kTileSize; ++x) {
      if (!InGhost(frame, x, y)) continue;
      const bool rim = !InGhost(frame, x - 1, y) || !InGhost(frame, x + 1, y) ||
                       !InGhost(frame, x, y - 1) || !InGhost(frame, x, y + 1);
      const double u = (x + 0.5 - 8) / 7.5, v = (std::min(y, 8) + 0.5 - 8) / 7.5;
      double level = 7 + 7 * BallLight(u, v) - 0.25 * std::max(0, y - 8);
      if (rim) level -= 3;
      if (x >= 4 && x <= 5 && y >= 2 && y <= 3) level = 15;
      tile[static_cast<size_t>(y * kTileSize + x)] = Shade(ramp, level);
    }
  }
  return tile;
}

std::array<std::array<TilePicture, kGhostPictures>, 4> MakeGhostSprites() {
  constexpr uint8_t kOwnRamps[4] = {kRed, kPink, kGreen, kBrown};
  std::array<std::array<TilePicture, kGhostPictures>, 4> sprites{};
  for (int d = 0; d < 4; ++d) {
    auto& set = sprites[static_cast<size_t>(d)];
    set[kGhostEyes] = TilePicture{};
    DrawEyes(set[kGhostEyes], d);
    for (int f = 0; f < 2; ++f) {
      TilePicture& scared = set[static_cast<size_t>(kGhostFrightened + f)];
      scared = GhostBody(f, kBlue);
      DrawScaredFace(scared, d, Shade(kPink, 15));
      TilePicture& warning = set[static_cast<size_t>(kGhostWarning + f)];
      warning = GhostBody(f, kGrey);
      DrawScaredFace(warning, d, Shade(kRed, 15));
      for (int g = 0; g < 4; ++g) {
        TilePicture& own = set[static_cast<size_t>(kGhostOwnColours + 2 * g + f)];
        own = GhostBody(f, kOwnRamps[g]);
        DrawEyes(own, d);
      }
    }
  }
  return sprites;
}

// ---- Score badges ----

// Digits of three by five pixels.
constexpr const char* kBadgeDigits[10][5] = {
    {"###", "#.#", "#.#", "#.#", "###"}, {".#.", "##.", ".#.", ".#.", "###"},
    {"###", "..#", "###", "#..", "###"}, {"###", "..#", "###", "..#", "###"},
    {"#.#", "#.#", "###", "..#", "..#"}, {"###", "#..", "###", "..#", "###"},
    {"###", "#..", "###", "#.#", "###"}, {"###", "..#", "..#", "..#", "..#"},
    {"###", "#.#", "###", "#.#", "###"}, {"###", "#.#", "###", "..#", "###"},
};

// The points in bright cyan, each figure outlined in dark blue so it reads over anything.
std::array<uint8_t, 4 + kBadgeWidth * kBadgeHeight> Badge(const char* text) {
  std::array<uint8_t, 4 + kBadgeWidth * kBadgeHeight> badge{};
  badge[0] = kBadgeWidth;
  badge[2] = kBadgeHeight;
  uint8_t* pixels = badge.data() + 4;
  const int length = static_cast<int>(std::strlen(text));
  const int left = (kBadgeWidth - (4 * length - 1)) / 2;
  bool ink[kBadgeHeight][kBadgeWidth] = {};
  for (int k = 0; k < length; ++k) {
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 3; ++x) {
        if (kBadgeDigits[text[k] - '0'][y][x] == '#') ink[1 + y][left + 4 * k + x] = true;
      }
    }
  }
  for (int y = 0; y < kBadgeHeight; ++y) {
    for (int x = 0; x < kBadgeWidth; ++x) {
      uint8_t colour = 0;
      if (ink[y][x]) {
        colour = Shade(kSea, y <= 2 ? 15 : 13);
      } else {
        for (int v = std::max(0, y - 1); v <= std::min(kBadgeHeight - 1, y + 1); ++v) {
          for (int u = std::max(0, x - 1); u <= std::min(kBadgeWidth - 1, x + 1); ++u) {
            if (ink[v][u]) colour = Shade(kSea, 1);
          }
        }
      }
      pixels[y * kBadgeWidth + x] = colour;
    }
  }
  return badge;
}

}  // namespace

const std::array<uint8_t, 768>& GamePalette() {
  static const std::array<uint8_t, 768> palette = MakePalette();
  return palette;
}

const std::array<std::array<TilePicture, 19>, 2>& TileSet() {
  static const std::array<std::array<TilePicture, 19>, 2> tiles = MakeTileSet();
  return tiles;
}

const std::array<std::array<TilePicture, kPlayerFrames>, 4>& PlayerSprites() {
  static const std::array<std::array<TilePicture, kPlayerFrames>, 4> sprites = MakePlayerSprites();
  return sprites;
}

const std::array<std::array<TilePicture, kGhostPictures>, 4>& GhostSprites() {
  static const std::array<std::array<TilePicture, kGhostPictures>, 4> sprites = MakeGhostSprites();
  return sprites;
}

const std::array<std::array<uint8_t, 4 + kBadgeWidth * kBadgeHeight>, 4>& ScoreBadges() {
  static const std::array<std::array<uint8_t, 4 + kBadgeWidth * kBadgeHeight>, 4> badges = {
      Badge("200"), Badge("400"), Badge("800"), Badge("1600")};
  return badges;
}

}  // namespace skarnvale
