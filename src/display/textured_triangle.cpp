// The intro's textured triangles: edges and spans walked with error terms, additions and
// comparisons only.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "display/intro_effect.h"
#include "platform/dos.h"

namespace skarnvale {
namespace {

constexpr int kSurfaceWidth = 320;
constexpr int kSurfaceBytes = 320 * 200;

struct Vertex {
  int16_t x, y, col, row;
};

// One quantity walked along an edge: it moves by `step` whenever the error term runs out.
struct Walk {
  int value = 0, step = 1, distance = 0, error = 0;

  void Start(int from, int to, int height) {
    value = from;
    step = static_cast<uint16_t>(to) >= static_cast<uint16_t>(from) ? 1 : -1;
    distance = std::abs(to - from) + 1;
    error = height;
  }
  // One row down; returns how far the value moved.
  int Next(int height) {
    error -= distance;
    if (error >= 0) return 0;
    int moved = 0;
    do {
      error += height;
      value += step;
      moved += step;
    } while (error <= 0);
    return moved;
  }
};

// An edge from one vertex towards another: its surface offset and its texture position.
struct Edge {
  int offset = 0;
  int height = 0;
  Walk x, col, row;

  // The vertices are sorted by y as unsigned numbers, so the height is at least one row.
  void Start(const Vertex& from, const Vertex& to) {
    height = static_cast<uint16_t>(to.y) - static_cast<uint16_t>(from.y) + 1;
    x.Start(from.x, to.x, height);
    col.Start(from.col, to.col, height);
    row.Start(from.row, to.row, height);
  }
  void Step() {
    offset += x.Next(height);
    col.Next(height);
    row.Next(height);
    offset += kSurfaceWidth;
  }
};

int Sign(int v) { return v < 0 ? -1 : 1; }

// One row of the triangle between the two edges, the texture walked from the left end's
// position to the right end's.
void DrawSpan(uint8_t* surface, const Edge& a, const Edge& b, const uint8_t* texture,
              uint8_t colourOffset) {
  const Edge& left = a.offset <= b.offset ? a : b;
  const Edge& right = a.offset <= b.offset ? b : a;
  const int n = right.offset - left.offset + 1;
  int texel = left.row.value * kTextureWidth + left.col.value;
  const int colStep = Sign(right.col.value - left.col.value);
  const int colDistance = std::abs(right.col.value - left.col.value);
  const int rowStep = Sign(right.row.value - left.row.value) * kTextureWidth;
  const int rowDistance = std::abs(right.row.value - left.row.value);
  int colError = n, rowError = n;
  int offset = left.offset;
  for (int i = 0; i < n; ++i, ++offset) {
    if (offset >= 0 && offset < kSurfaceBytes && texel >= 0 &&
        texel < static_cast<int>(kTextureBytes)) {
      surface[offset] = static_cast<uint8_t>(texture[texel] + colourOffset);
    }
    colError -= colDistance;
    while (colError <= 0) {
      colError += n;
      texel += colStep;
    }
    rowError -= rowDistance;
    while (rowError <= 0) {
      rowError += n;
      texel += rowStep;
    }
  }
}

}  // namespace

uint16_t TriangleSurface = 0xA000;

void DrawTexturedTriangle(int16_t x1, int16_t y1, int16_t col1, int16_t row1, int16_t x2,
                          int16_t y2, int16_t col2, int16_t row2, int16_t x3, int16_t y3,
                          int16_t col3, int16_t row3, const uint8_t* texture,
                          uint8_t colourOffset) {
  uint8_t* surface = platform::dos::Pointer(TriangleSurface, kSurfaceBytes);
  if (!surface) return;
  Vertex v1{x1, y1, col1, row1}, v2{x2, y2, col2, row2}, v3{x3, y3, col3, row3};
  auto above = [](const Vertex& p, const Vertex& q) {
    return static_cast<uint16_t>(p.y) > static_cast<uint16_t>(q.y);
  };
  for (int pass = 0; pass < 2; ++pass) {
    if (above(v2, v3)) std::swap(v2, v3);
    if (above(v1, v2)) std::swap(v1, v2);
    if (above(v1, v3)) std::swap(v1, v3);
  }
  // The long edge runs from vertex 1 to 3; the short one from 1 to 2, then from 2 to 3 with
  // its offset going on from where it was, so vertex 2's texture row is drawn twice.
  Edge longEdge, shortEdge;
  longEdge.offset = shortEdge.offset = v1.y * kSurfaceWidth + v1.x;
  longEdge.Start(v1, v3);
  shortEdge.Start(v1, v2);
  for (int part = 0; part < 2; ++part) {
    if (part == 1) shortEdge.Start(v2, v3);
    for (int r = 0; r < shortEdge.height; ++r) {
      DrawSpan(surface, longEdge, shortEdge, texture, colourOffset);
      longEdge.Step();
      shortEdge.Step();
    }
  }
}

bool IsBackFacing(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3) {
  const auto cross = static_cast<int16_t>(static_cast<int16_t>((y2 - y1) * (x3 - x1)) -
                                          static_cast<int16_t>((y3 - y1) * (x2 - x1)));
  return cross > 0;
}

}  // namespace skarnvale
