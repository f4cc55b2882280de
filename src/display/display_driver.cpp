#include "display/display_driver.h"

#include <algorithm>
#include <cstring>

#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/vga.h"

namespace skarnvale {

std::array<uint8_t, 768> CurrentPalette{};
volatile uint8_t FadeLevel = 0;
volatile int8_t FadeStep = 0;
uint16_t BrightnessLevel = 7;
uint16_t DrawSurface = kScreenSegment;

namespace {

constexpr uint16_t kDacWriteIndex = 0x3C8;
constexpr uint16_t kDacData = 0x3C9;
constexpr uint16_t kCrtcIndex = 0x3D4;
constexpr uint16_t kCrtcData = 0x3D5;
constexpr uint16_t kInputStatus = 0x3DA;
constexpr uint8_t kDisplayDisabled = 0x01;  // input status bit 0: any blanking interval
constexpr uint8_t kVerticalRetrace = 0x08;  // input status bit 3

constexpr uint8_t kCrtcPresetRowScan = 0x08;
constexpr uint8_t kCrtcStartHigh = 0x0C;
constexpr uint8_t kCrtcStartLow = 0x0D;

constexpr uint16_t kCursorUnderline = 0x0D0E;  // scan lines 13 to 14 of the 16-line cell
constexpr uint16_t kCursorHidden = 0x2000;

constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr uint32_t kSurfaceBytes = kWidth * kHeight;
constexpr int kBitmapHeader = 4;  // 16-bit width, 16-bit height

// The 64 colours of the EGA palette: for entry i, blue from bits 0 and 3, green from bits 1
// and 4, red from bits 2 and 5, the low bit of each pair worth 42 and the high bit 21.
constexpr std::array<uint8_t, 768> MakeTextPalette() {
  std::array<uint8_t, 768> palette{};
  for (int i = 0; i < 64; ++i) {
    auto component = [i](int low, int high) {
      return static_cast<uint8_t>(42 * ((i >> low) & 1) + 21 * ((i >> high) & 1));
    };
    palette[static_cast<size_t>(i * 3)] = component(2, 5);
    palette[static_cast<size_t>(i * 3 + 1)] = component(1, 4);
    palette[static_cast<size_t>(i * 3 + 2)] = component(0, 3);
  }
  return palette;
}
constexpr std::array<uint8_t, 768> kTextPalette = MakeTextPalette();

// Sends 256 colour-table entries from index 0. The caller has waited for the retrace.
void SendColours(const std::array<uint8_t, 768>& colours) {
  platform::Out8(kDacWriteIndex, 0);
  for (uint8_t v : colours) platform::Out8(kDacData, v);
}

// The 64000 bytes of a surface, or nullptr when the segment does not hold a whole surface.
uint8_t* Surface(uint16_t segment) { return platform::dos::Pointer(segment, kSurfaceBytes); }

size_t Offset(int x, int y) { return static_cast<size_t>(y * kWidth + x); }

uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

void Write16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v & 0xFF);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// An inclusive rectangle on the surface after clipping.
struct Clipped {
  int x1, y1, x2, y2;
};

// The clipping of FillRect and CopyRectTransparent, step by step. A rectangle whose corners
// end up the wrong way round draws nothing.
bool ClipRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, Clipped& out) {
  if (static_cast<uint16_t>(x2) > kWidth - 1) {
    if (x2 < 0) return false;
    x2 = kWidth - 1;
  }
  if (static_cast<uint16_t>(y2) > kHeight - 1) {
    if (y2 < 0) return false;
    y2 = kHeight - 1;
  }
  if (static_cast<uint16_t>(y1) > kHeight - 1) {
    if (y1 > 0) return false;
    y1 = 0;
  }
  if (static_cast<uint16_t>(x1) > kWidth - 1) {
    if (x1 > 0) return false;
    x1 = 0;
  }
  if (x1 > x2 || y1 > y2) return false;
  out = {x1, y1, x2, y2};
  return true;
}

}  // namespace

// ---- Mode and cursor ----

bool IsVgaPresent() {
  platform::DisplayCombination dc = platform::BiosReadDisplayCombination();
  return dc.al == 0x1A && (dc.active == 7 || dc.active == 8);
}

void SetGraphicsMode() { platform::BiosSetMode(0x13); }
void SetTextMode() { platform::BiosSetMode(0x03); }
void ShowTextCursor() { platform::BiosSetCursorShape(kCursorUnderline); }
void HideTextCursor() { platform::BiosSetCursorShape(kCursorHidden); }

void WaitVerticalRetrace() {
  while (platform::In8(kInputStatus) & kVerticalRetrace) {
  }
  while (!(platform::In8(kInputStatus) & kVerticalRetrace)) {
  }
}

void WaitHorizontalRetrace() {
  while (platform::In8(kInputStatus) & kDisplayDisabled) {
  }
  while (!(platform::In8(kInputStatus) & kDisplayDisabled)) {
  }
}

uint8_t* TextCell(int column, int row) {
  return platform::TextMemory() + ((row - 1) * 80 + (column - 1)) * 2;
}

void SetDisplayStart(int row, int scanLine) {
  WaitHorizontalRetrace();
  auto start = static_cast<uint16_t>(row * 80);
  platform::Out8(kCrtcIndex, kCrtcStartLow);
  platform::Out8(kCrtcData, static_cast<uint8_t>(start & 0xFF));
  platform::Out8(kCrtcIndex, kCrtcStartHigh);
  platform::Out8(kCrtcData, static_cast<uint8_t>(start >> 8));
  platform::Out8(kCrtcIndex, kCrtcPresetRowScan);
  platform::Out8(kCrtcData, static_cast<uint8_t>(scanLine));
}

// ---- Palette and fades ----

void LoadPalette() {
  WaitVerticalRetrace();
  SendColours(CurrentPalette);
}

void BlankPalette() {
  WaitVerticalRetrace();
  SendColours(std::array<uint8_t, 768>{});
}

// The scaled copy goes out in place of CurrentPalette, which therefore keeps its values.
void ApplyFadeLevel(uint8_t level) {
  std::array<uint8_t, 768> scaled;
  for (size_t i = 0; i < scaled.size(); ++i) {
    scaled[i] = static_cast<uint8_t>(static_cast<uint16_t>(CurrentPalette[i] * level) >> 6);
  }
  WaitVerticalRetrace();
  SendColours(scaled);
}

void FadeInPalette() {
  for (int level = 2; level <= 64; ++level) ApplyFadeLevel(static_cast<uint8_t>(level));
}

void BuildTextPalette() {
  CurrentPalette = kTextPalette;
  const uint32_t factor = uint32_t{BrightnessLevel} + 1;
  for (size_t i = 0; i < 64 * 3; ++i) {
    CurrentPalette[i] =
        static_cast<uint8_t>(std::min<uint32_t>(CurrentPalette[i] * factor / 8, 63));
  }
}

void FadeTick() {
  const int8_t step = FadeStep;
  if (step == 0) return;
  auto level = static_cast<uint8_t>(FadeLevel + static_cast<uint8_t>(step));
  bool done = false;
  if (level <= 2) {
    level = 2;
    done = true;
  }
  if (level >= 64) {
    level = 64;
    done = true;
  }
  // The level first: a foreground that sees the step at 0 finds the final level.
  FadeLevel = level;
  if (done) FadeStep = 0;
}

const std::array<uint8_t, 768>& TextPalette() { return kTextPalette; }

// ---- Drawing ----

void FillRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) {
  uint8_t* surface = Surface(DrawSurface);
  Clipped r;
  if (!surface || !ClipRect(x1, y1, x2, y2, r)) return;
  const auto width = static_cast<size_t>(r.x2 - r.x1 + 1);
  for (int y = r.y1; y <= r.y2; ++y) std::memset(surface + Offset(r.x1, y), colour, width);
}

// The rectangle should lie on the surface; pixels of it that do not are stored as 0.
void GetImage(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t* image) {
  const int width = x2 - x1 + 1;
  const int height = y2 - y1 + 1;
  Write16(image, static_cast<uint16_t>(width));
  Write16(image + 2, static_cast<uint16_t>(height));
  if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) return;
  const uint8_t* surface = Surface(DrawSurface);
  uint8_t* out = image + kBitmapHeader;
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) {
      const bool onSurface = surface && x >= 0 && x < kWidth && y >= 0 && y < kHeight;
      *out++ = onSurface ? surface[Offset(x, y)] : 0;
    }
  }
}

void PutImage(int16_t x, int16_t y, const uint8_t* image, uint8_t mode) {
  uint8_t* surface = Surface(DrawSurface);
  if (!surface || y >= kHeight || x >= kWidth) return;
  const int width = Read16(image);
  const int height = Read16(image + 2);
  const int firstRow = std::max(0, -int{y});
  const int lastRow = std::min(height, kHeight - y) - 1;
  const int firstColumn = std::max(0, -int{x});
  const int lastColumn = std::min(width, kWidth - x) - 1;
  if (firstRow > lastRow || firstColumn > lastColumn) return;
  const auto columns = static_cast<size_t>(lastColumn - firstColumn + 1);
  for (int row = firstRow; row <= lastRow; ++row) {
    const uint8_t* from =
        image + kBitmapHeader + static_cast<size_t>(row) * static_cast<size_t>(width) +
        static_cast<size_t>(firstColumn);
    uint8_t* to = surface + Offset(x + firstColumn, y + row);
    if (mode == 0) {
      std::memcpy(to, from, columns);
    } else {
      for (size_t i = 0; i < columns; ++i) {
        if (from[i] != 0) to[i] = from[i];
      }
    }
  }
}

void CopySurface(uint16_t source, uint16_t destination) {
  const uint8_t* from = Surface(source);
  uint8_t* to = Surface(destination);
  if (from && to) std::memmove(to, from, kSurfaceBytes);
  DrawSurface = kScreenSegment;
}

void CopyRectTransparent(uint16_t source, uint16_t destination, int16_t x1, int16_t y1,
                         int16_t x2, int16_t y2) {
  const uint8_t* from = Surface(source);
  uint8_t* to = Surface(destination);
  Clipped r;
  if (from && to && ClipRect(x1, y1, x2, y2, r)) {
    for (int y = r.y1; y <= r.y2; ++y) {
      for (int x = r.x1; x <= r.x2; ++x) {
        const size_t at = Offset(x, y);
        if (from[at] != 0) to[at] = from[at];
      }
    }
  }
  DrawSurface = kScreenSegment;
}

// A block that does not lie wholly on both surfaces is not copied.
void CopyRect(uint16_t source, uint16_t destination, int16_t sx, int16_t sy, int16_t width,
              int16_t height, int16_t dx, int16_t dy) {
  const uint8_t* from = Surface(source);
  uint8_t* to = Surface(destination);
  auto fits = [width, height](int x, int y) {
    return x >= 0 && y >= 0 && x + width <= kWidth && y + height <= kHeight;
  };
  if (!from || !to || width <= 0 || height <= 0 || !fits(sx, sy) || !fits(dx, dy)) return;
  // Row by row from the top, so that a block moved upwards within one surface reads each
  // row before it is overwritten.
  for (int row = 0; row < height; ++row) {
    std::memmove(to + Offset(dx, dy + row), from + Offset(sx, sy + row),
                 static_cast<size_t>(width));
  }
}

void ClearSurface() {
  if (uint8_t* surface = Surface(DrawSurface)) std::memset(surface, 0, kSurfaceBytes);
}

void ResetDisplayDriver() {
  CurrentPalette.fill(0);
  FadeLevel = 0;
  FadeStep = 0;
  BrightnessLevel = 7;
  DrawSurface = kScreenSegment;
}

}  // namespace skarnvale
