#include "platform/render.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/cp437.h"
#include "platform/mouse.h"
#include "platform/vesa.h"
#include "platform/vga.h"

namespace platform {
namespace {

constexpr int kTextWidth = 720;
constexpr int kTextHeight = 400;
constexpr int kCellWidth = 9;
constexpr int kGraphicsWidth = 320;

uint32_t DacColour(uint8_t index) {
  const auto& dac = DacPalette();
  auto eight = [](uint8_t v) { return static_cast<uint32_t>((v << 2) | (v >> 4)); };
  return eight(dac[index * 3]) << 16 | eight(dac[index * 3 + 1]) << 8 | eight(dac[index * 3 + 2]);
}

// The colour-table entry that a 4-bit text colour reaches through the attribute controller.
uint8_t TextColourIndex(uint8_t colour) {
  uint8_t select = AttributeRegister(0x14);
  uint8_t value = AttributeRegister(colour & 0x0F);
  if (AttributeRegister(0x10) & 0x80) {
    return static_cast<uint8_t>((value & 0x0F) | (select & 0x0F) << 4);
  }
  return static_cast<uint8_t>((value & 0x3F) | (select & 0x0C) << 4);
}

uint16_t StartAddress() { return static_cast<uint16_t>(CrtcRegister(0x0C) << 8 | CrtcRegister(0x0D)); }
int CellHeight() { return (CrtcRegister(0x09) & 0x1F) + 1; }
int PresetRowScan() { return CrtcRegister(0x08) & 0x1F; }
bool BlinkPhaseOn() { return (FrameCounter() / 16) % 2 == 0; }

// The 16 text colours as 0x00RRGGBB, through the attribute controller and the colour table.
void TextColours(uint32_t colours[16]) {
  for (uint8_t c = 0; c < 16; ++c) colours[c] = DacColour(TextColourIndex(c));
}

// Renders text mode into 720x400 0x00RRGGBB pixels.
void RenderText(uint32_t* out) {
  const uint8_t* mem = TextMemory();
  const uint8_t* font = FontMemory();
  uint32_t colours[16];
  TextColours(colours);
  const int cellHeight = CellHeight();
  const int rowWords = CrtcRegister(0x13) * 2;
  const uint16_t start = StartAddress();
  const bool blinkEnabled = AttributeRegister(0x10) & 0x08;
  const bool lineGraphics = AttributeRegister(0x10) & 0x04;
  const bool phaseOn = BlinkPhaseOn();
  const uint16_t cursorAt = static_cast<uint16_t>(CrtcRegister(0x0E) << 8 | CrtcRegister(0x0F));
  const bool cursorOn = !(CrtcRegister(0x0A) & 0x20) && phaseOn;
  const int cursorStart = CrtcRegister(0x0A) & 0x1F;
  const int cursorEnd = CrtcRegister(0x0B) & 0x1F;
  const bool mouseShown = mouse::CursorShown();
  const int mouseColumn = mouse::X() / 8, mouseRow = mouse::Y() / 8;

  for (int y = 0; y < kTextHeight; ++y) {
    int line = PresetRowScan() + y;
    int row = line / cellHeight;
    int scan = line % cellHeight;
    uint32_t* px = out + static_cast<size_t>(y) * kTextWidth;
    for (int column = 0; column < 80; ++column) {
      uint16_t address = static_cast<uint16_t>(start + row * rowWords + column);
      size_t offset = (static_cast<size_t>(address) * 2) % kTextMemorySize;
      uint8_t ch = mem[offset];
      uint8_t attr = mem[offset + 1];
      if (mouseShown && row == mouseRow && column == mouseColumn) {
        attr = static_cast<uint8_t>((attr & 0x77) ^ 0x77);  // the driver's screen and cursor masks
      }
      uint8_t fg = attr & 0x0F;
      uint8_t bg = blinkEnabled ? (attr >> 4) & 0x07 : attr >> 4;
      if (blinkEnabled && (attr & 0x80) && !phaseOn) fg = bg;
      uint8_t bits = font[static_cast<size_t>(ch) * 32 + static_cast<size_t>(scan)];
      bool ninth = lineGraphics && ch >= 0xC0 && ch <= 0xDF && (bits & 1);
      if (cursorOn && address == cursorAt && scan >= cursorStart && scan <= cursorEnd) {
        bits = 0xFF;
        ninth = true;
      }
      uint32_t f = colours[fg], b = colours[bg];
      for (int x = 0; x < 8; ++x) px[x] = (bits & (0x80 >> x)) ? f : b;
      px[8] = ninth ? f : b;
      px += kCellWidth;
    }
  }
}

// The rows the VGA's 256-colour modes show: the vertical display end's scan lines (400 or 480)
// over the scan lines of each row (two: every row is shown twice).
int GraphicsRows() {
  const int end = CrtcRegister(0x12) | (CrtcRegister(0x07) & 0x02) << 7 |
                  (CrtcRegister(0x07) & 0x40) << 3;
  const int linesPerRow =
      ((CrtcRegister(0x09) & 0x1F) + 1) * ((CrtcRegister(0x09) & 0x80) ? 2 : 1);
  return std::clamp((end + 1) / linesPerRow, 1, 480);
}

// The row pitch of unchained memory in plane offsets: the offset register counts two of them in
// byte mode, four in word mode, eight in doubleword mode.
int PlanarPitch() {
  int unit = 2;
  if (CrtcRegister(0x14) & 0x40) {
    unit = 8;
  } else if (!(CrtcRegister(0x17) & 0x40)) {
    unit = 4;
  }
  return CrtcRegister(0x13) * unit;
}

bool Chain4() { return SequencerRegister(4) & 0x08; }

// A 256-colour frame's colour-table indices: the VESA frame buffer; with chain 4 mode 13h's
// linear memory; unchained, pixel x of a row in plane x mod 4 at offset x div 4 of the row, the
// rows `PlanarPitch` offsets apart from the start address.
void RenderIndexed(std::vector<uint8_t>& out, int& width, int& height) {
  if (VesaModeActive()) {
    width = kVesaWidth;
    height = kVesaHeight;
    out.assign(VesaFrameBuffer(), VesaFrameBuffer() + kVesaWidth * kVesaHeight);
    return;
  }
  const uint8_t* mem = GraphicsMemory();
  width = kGraphicsWidth;
  height = GraphicsRows();
  out.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  if (Chain4()) {
    const size_t start = static_cast<size_t>(StartAddress()) * 4;
    for (size_t i = 0; i < out.size(); ++i) out[i] = mem[(start + i) & 0xFFFF];
    return;
  }
  const int pitch = PlanarPitch();
  uint8_t* px = out.data();
  for (int y = 0; y < height; ++y) {
    const int row = StartAddress() + y * pitch;
    for (int x = 0; x < width; ++x) {
      *px++ = mem[static_cast<size_t>((row + x / 4) & 0xFFFF) * 4 + static_cast<size_t>(x % 4)];
    }
  }
}

// The byte offset in text memory of the cell at `column` of the display's `row` (0-based;
// row 0 is the row whose scan lines are at the top of the display).
size_t DisplayedCell(int row, int column) {
  const int rowWords = CrtcRegister(0x13) * 2;
  const int firstRow = PresetRowScan() / CellHeight();
  uint16_t address = static_cast<uint16_t>(StartAddress() + (firstRow + row) * rowWords + column);
  return (static_cast<size_t>(address) * 2) % kTextMemorySize;
}

// A visible cursor, or a visible cell with the blink bit while blinking is enabled.
bool SomethingBlinks() {
  if (!(CrtcRegister(0x0A) & 0x20)) return true;
  if (!(AttributeRegister(0x10) & 0x08)) return false;
  const uint8_t* mem = TextMemory();
  for (int row = 0; row <= 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      if (mem[DisplayedCell(row, column) + 1] & 0x80) return true;
    }
  }
  return false;
}

// What the display shows besides memory: registers, colour table, phases, the mouse cursor.
struct VisibleState {
  bool graphics;
  bool vesa;
  uint8_t memoryMode;
  std::array<uint8_t, 768> dac;
  uint8_t attr[21];
  uint8_t crtc[25];
  bool phase;
  bool mouseShown;
  int16_t mouseX, mouseY;
};

VisibleState lastState;
std::vector<uint8_t> lastMemory;
std::vector<uint8_t> lastFont;
bool haveLast = false;

}  // namespace

void RenderNative(NativeFrame& frame) {
  if (GraphicsModeActive()) {
    frame.indexed = true;
    RenderIndexed(frame.pixels, frame.width, frame.height);
    const auto& dac = DacPalette();
    for (size_t i = 0; i < 768; ++i) {
      frame.palette[i] = static_cast<uint8_t>((dac[i] << 2) | (dac[i] >> 4));
    }
    return;
  }
  std::vector<uint32_t> rgb;
  int w = 0, h = 0;
  RenderRgb(rgb, w, h);
  frame.width = w;
  frame.height = h;
  frame.indexed = false;
  frame.pixels.resize(rgb.size() * 3);
  for (size_t i = 0; i < rgb.size(); ++i) {
    frame.pixels[i * 3] = static_cast<uint8_t>(rgb[i] >> 16);
    frame.pixels[i * 3 + 1] = static_cast<uint8_t>(rgb[i] >> 8);
    frame.pixels[i * 3 + 2] = static_cast<uint8_t>(rgb[i]);
  }
}

void RenderRgb(std::vector<uint32_t>& pixels, int& width, int& height) {
  if (GraphicsModeActive()) {
    std::vector<uint8_t> indices;
    RenderIndexed(indices, width, height);
    uint32_t colours[256];
    for (int i = 0; i < 256; ++i) colours[i] = DacColour(static_cast<uint8_t>(i));
    pixels.resize(indices.size());
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = colours[indices[i]];
    return;
  }
  width = kTextWidth;
  height = kTextHeight;
  pixels.resize(static_cast<size_t>(kTextWidth) * kTextHeight);
  RenderText(pixels.data());
}

bool DisplayChanged() {
  VisibleState s{};
  s.graphics = GraphicsModeActive();
  s.vesa = VesaModeActive();
  s.memoryMode = SequencerRegister(4);
  s.dac = DacPalette();
  for (uint8_t i = 0; i < 21; ++i) s.attr[i] = AttributeRegister(i);
  for (uint8_t i = 0; i < 25; ++i) s.crtc[i] = CrtcRegister(i);
  // The blink phase matters only while something on screen blinks: a cursor or a cell.
  s.phase = !s.graphics && SomethingBlinks() && BlinkPhaseOn();
  s.mouseShown = !s.graphics && mouse::CursorShown();
  s.mouseX = s.mouseShown ? mouse::X() : 0;
  s.mouseY = s.mouseShown ? mouse::Y() : 0;
  // The memory the mode shows from: text memory, mode 13h's 64 KB, all four planes, or the
  // VESA frame buffer.
  const uint8_t* memory = TextMemory();
  size_t memorySize = kTextMemorySize;
  if (s.vesa) {
    memory = VesaFrameBuffer();
    memorySize = size_t{kVesaWidth} * kVesaHeight;
  } else if (s.graphics) {
    memory = GraphicsMemory();
    memorySize = Chain4() ? 65536 : kGraphicsMemorySize;
  }
  const uint8_t* font = FontMemory();
  bool changed = !haveLast || std::memcmp(&s, &lastState, sizeof s) != 0 ||
                 lastMemory.size() != memorySize ||
                 std::memcmp(lastMemory.data(), memory, memorySize) != 0 ||
                 (!s.graphics && std::memcmp(lastFont.data(), font, 8192) != 0);
  if (changed) {
    lastState = s;
    lastMemory.assign(memory, memory + memorySize);
    lastFont.assign(font, font + 8192);
    haveLast = true;
  }
  return changed;
}

void ScaleSharp(const uint32_t* src, int srcWidth, int srcHeight, uint32_t* dst, int dstWidth,
                int dstHeight) {
  // Per axis: the integer-upscaled image is sampled linearly, so that edges are at most one
  // output pixel soft whatever the ratio.
  struct Tap {
    int a, b;
    uint32_t weight;  // of b, in 256ths
  };
  auto taps = [](int srcSize, int dstSize) {
    std::vector<Tap> t(static_cast<size_t>(dstSize));
    int k = std::max(1, dstSize / srcSize);
    double scaled = static_cast<double>(srcSize) * k;
    for (int d = 0; d < dstSize; ++d) {
      double p = (d + 0.5) * scaled / dstSize - 0.5;
      double fl = std::floor(p);
      int i0 = static_cast<int>(fl);
      double f = p - fl;
      int a = std::clamp(i0, 0, static_cast<int>(scaled) - 1) / k;
      int b = std::clamp(i0 + 1, 0, static_cast<int>(scaled) - 1) / k;
      t[static_cast<size_t>(d)] = {a, b, static_cast<uint32_t>(std::lround(f * 256))};
    }
    return t;
  };
  auto mix = [](uint32_t p, uint32_t q, uint32_t w) {
    uint32_t rb = ((p & 0xFF00FF) * (256 - w) + (q & 0xFF00FF) * w) >> 8 & 0xFF00FF;
    uint32_t g = ((p & 0x00FF00) * (256 - w) + (q & 0x00FF00) * w) >> 8 & 0x00FF00;
    return rb | g;
  };
  std::vector<Tap> xs = taps(srcWidth, dstWidth), ys = taps(srcHeight, dstHeight);
  for (int y = 0; y < dstHeight; ++y) {
    const Tap& ty = ys[static_cast<size_t>(y)];
    const uint32_t* rowA = src + static_cast<size_t>(ty.a) * srcWidth;
    const uint32_t* rowB = src + static_cast<size_t>(ty.b) * srcWidth;
    uint32_t* out = dst + static_cast<size_t>(y) * dstWidth;
    for (int x = 0; x < dstWidth; ++x) {
      const Tap& tx = xs[static_cast<size_t>(x)];
      uint32_t top = mix(rowA[tx.a], rowA[tx.b], tx.weight);
      uint32_t bottom = mix(rowB[tx.a], rowB[tx.b], tx.weight);
      out[x] = mix(top, bottom, ty.weight);
    }
  }
}

std::string VisibleTextScreen() {
  std::string out;
  const uint8_t* mem = TextMemory();
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      AppendUtf8(out, Cp437ToUnicode(mem[DisplayedCell(row, column)]));
    }
    out += '\n';
  }
  return out;
}

std::vector<uint8_t> VisibleTextCells() {
  std::vector<uint8_t> cells;
  cells.reserve(4000);
  const uint8_t* mem = TextMemory();
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      const size_t at = DisplayedCell(row, column);
      cells.push_back(mem[at]);
      cells.push_back(mem[at + 1]);
    }
  }
  return cells;
}

}  // namespace platform
