#include "platform/vga.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/bios_fonts.h"
#include "platform/console.h"
#include "platform/host/host.h"
#include "platform/machine_internal.h"
#include "platform/vesa.h"

namespace platform {
namespace {

// Display timing: lines of 31.7777 us (800 dots of the 25 MHz clock), line 0 the first
// displayed one; the display is also disabled during the last fifth of every line (the
// horizontal blank). The 400-line modes (text, mode 13h) have 449 lines, 70.086 frames a
// second, the vertical retrace on lines 412 and 413; the 480-line ones 525 lines, 59.94 frames
// a second, the retrace on lines 490 and 491 (the values of the CRT controller's vertical
// registers in those modes).
struct Timing {
  int totalLines;
  int displayLines;
  int retraceStartLine;
  int retraceEndLine;
};
constexpr Timing k400Lines = {449, 400, 412, 414};
constexpr Timing k480Lines = {525, 480, 490, 492};
constexpr int64_t kLinePs = 31777700;
constexpr int64_t kActivePs = kLinePs * 4 / 5;

// The CRT controller's registers 00h..18h as the BIOS sets modes 03h and 13h. Bit 7 of 11h
// protects registers 00h..07h.
constexpr std::array<uint8_t, 25> kTextCrtc = {
    0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
    0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF};
constexpr std::array<uint8_t, 25> kMode13Crtc = {
    0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF};
constexpr uint8_t kCrtcProtect = 0x80;
constexpr uint8_t kMiscText = 0x67;
constexpr uint8_t kMiscMode13 = 0x63;
constexpr uint8_t kMisc480Lines = 0xC0;  // both sync polarities negative

struct Vga {
  bool present = true;
  uint8_t mode = 3;
  std::vector<uint8_t> text = std::vector<uint8_t>(kTextMemorySize);
  std::vector<uint8_t> graphics = std::vector<uint8_t>(kGraphicsMemorySize);
  std::vector<uint8_t> font = std::vector<uint8_t>(kFontMemorySize);
  std::array<uint8_t, 768> dac{};
  uint8_t dacWriteIndex = 0, dacReadIndex = 0;
  int dacWriteComponent = 0, dacReadComponent = 0;
  uint8_t pelMask = 0xFF;
  std::array<uint8_t, 21> attr{};
  uint8_t attrIndex = 0;
  bool attrFlipFlopData = false;
  std::array<uint8_t, 8> seq{};
  uint8_t seqIndex = 0;
  std::array<uint8_t, 25> crtc{};
  uint8_t crtcIndex = 0;
  std::array<uint8_t, 9> gc{};
  uint8_t gcIndex = 0;
  uint8_t misc = kMiscText;
  uint8_t cursorRow = 0, cursorColumn = 0;  // BIOS cursor of page 0
  uint64_t frames = 0;
  const Timing* timing = &k400Lines;
  int64_t epochPs = 0;  // when the current timing's frame 0 began
  uint64_t framesAtEpoch = 0;
  EventSlot retraceEvent = -1;
  uint64_t lastStatusAccess = ~0ull;
  uint8_t lastStatus = 0;
};
Vga vga;

// The BIOS's default attribute-to-colour-table map of the 16-colour text mode.
constexpr uint8_t kTextAttributeMap[16] = {0,  1,  2,  3,  4,  5,  20, 7,
                                          56, 57, 58, 59, 60, 61, 62, 63};

// The standard 64-colour table of the text mode: rgb bits 2/1/0 at 2/3, 5/4/3 at 1/3.
void LoadEgaColours(uint8_t* dac) {
  for (int i = 0; i < 64; ++i) {
    dac[i * 3 + 0] = static_cast<uint8_t>(42 * ((i >> 2) & 1) + 21 * ((i >> 5) & 1));
    dac[i * 3 + 1] = static_cast<uint8_t>(42 * ((i >> 1) & 1) + 21 * ((i >> 4) & 1));
    dac[i * 3 + 2] = static_cast<uint8_t>(42 * (i & 1) + 21 * ((i >> 3) & 1));
  }
}

// The BIOS's default 256-colour table: 16 colours, 16 greys, then hue rings at three
// intensities and three saturations.
void LoadDefault256(uint8_t* dac) {
  for (int i = 0; i < 16; ++i) {
    int base = (i & 8) ? 21 : 0;
    dac[i * 3 + 0] = static_cast<uint8_t>(base + 42 * ((i >> 2) & 1));
    dac[i * 3 + 1] = static_cast<uint8_t>(base + 42 * ((i >> 1) & 1));
    dac[i * 3 + 2] = static_cast<uint8_t>(base + 42 * (i & 1));
  }
  dac[6 * 3 + 1] = 21;  // brown
  static const uint8_t greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i) {
    for (int c = 0; c < 3; ++c) dac[(16 + i) * 3 + c] = greys[i];
  }
  static const uint8_t levels[3][5] = {{0, 16, 31, 47, 63}, {0, 7, 14, 21, 28}, {0, 4, 8, 12, 16}};
  int index = 32;
  for (int intensity = 0; intensity < 3; ++intensity) {
    for (int saturation = 0; saturation < 3; ++saturation) {
      const uint8_t* l = levels[intensity];
      uint8_t lo = static_cast<uint8_t>(l[4] * saturation / 4 + (saturation == 2 ? l[1] : 0));
      lo = std::min<uint8_t>(lo, l[4]);
      uint8_t hi = l[4];
      // 24 hues: blue -> magenta -> red -> yellow -> green -> cyan -> blue.
      for (int h = 0; h < 24; ++h) {
        int seg = h / 4, step = h % 4;
        uint8_t up = static_cast<uint8_t>(lo + (hi - lo) * step / 4);
        uint8_t down = static_cast<uint8_t>(hi - (hi - lo) * step / 4);
        uint8_t r = lo, g = lo, b = lo;
        switch (seg) {
          case 0: r = up, g = lo, b = hi; break;
          case 1: r = hi, g = lo, b = down; break;
          case 2: r = hi, g = up, b = lo; break;
          case 3: r = down, g = hi, b = lo; break;
          case 4: r = lo, g = hi, b = up; break;
          default: r = lo, g = down, b = hi; break;
        }
        if (index < 248) {
          dac[index * 3 + 0] = r;
          dac[index * 3 + 1] = g;
          dac[index * 3 + 2] = b;
        }
        ++index;
      }
    }
  }
  std::memset(dac + 248 * 3, 0, 8 * 3);
}

void SetCursorRegisters() {
  uint16_t location = static_cast<uint16_t>(vga.cursorRow * 80 + vga.cursorColumn);
  vga.crtc[0x0E] = static_cast<uint8_t>(location >> 8);
  vga.crtc[0x0F] = static_cast<uint8_t>(location & 0xFF);
}

// ---- Ports ----

uint8_t InputStatusNow();
void UpdateDisplayTiming();

// Registers 00h..07h ignore writes while 11h protects them, except the line compare bit (bit 4)
// of the overflow register 07h.
void WriteCrtc(uint8_t index, uint8_t value) {
  if (index >= vga.crtc.size()) return;
  if (index <= 0x07 && (vga.crtc[0x11] & kCrtcProtect)) {
    if (index == 0x07) vga.crtc[7] = static_cast<uint8_t>((vga.crtc[7] & ~0x10) | (value & 0x10));
    return;
  }
  vga.crtc[index] = value;
}

void VgaWrite(uint16_t port, uint8_t value) {
  switch (port) {
    case 0x3C0:
      if (!vga.attrFlipFlopData) {
        vga.attrIndex = value & 0x3F;
      } else if ((vga.attrIndex & 0x1F) < vga.attr.size()) {
        vga.attr[vga.attrIndex & 0x1F] = value;
      }
      vga.attrFlipFlopData = !vga.attrFlipFlopData;
      break;
    case 0x3C2:
      vga.misc = value;
      UpdateDisplayTiming();
      break;
    case 0x3C4: vga.seqIndex = value & 7; break;
    case 0x3C5: vga.seq[vga.seqIndex] = value; break;
    case 0x3C6: vga.pelMask = value; break;
    case 0x3C7:
      vga.dacReadIndex = value;
      vga.dacReadComponent = 0;
      break;
    case 0x3C8:
      vga.dacWriteIndex = value;
      vga.dacWriteComponent = 0;
      break;
    case 0x3C9:
      vga.dac[vga.dacWriteIndex * 3 + vga.dacWriteComponent] = value & 0x3F;
      if (++vga.dacWriteComponent == 3) {
        vga.dacWriteComponent = 0;
        ++vga.dacWriteIndex;
      }
      break;
    case 0x3CE: vga.gcIndex = value & 0x0F; break;
    case 0x3CF:
      if (vga.gcIndex < vga.gc.size()) vga.gc[vga.gcIndex] = value;
      break;
    case 0x3D4: vga.crtcIndex = value & 0x1F; break;
    case 0x3D5: WriteCrtc(vga.crtcIndex, value); break;
    default: break;
  }
}

uint8_t VgaRead(uint16_t port) {
  switch (port) {
    case 0x3C1: return vga.attr[vga.attrIndex & 0x1F & 0x0F];
    case 0x3C5: return vga.seq[vga.seqIndex];
    case 0x3C6: return vga.pelMask;
    case 0x3C7: return 0;  // DAC state: in write mode
    case 0x3C8: return vga.dacWriteIndex;
    case 0x3C9: {
      uint8_t v = vga.dac[vga.dacReadIndex * 3 + vga.dacReadComponent];
      if (++vga.dacReadComponent == 3) {
        vga.dacReadComponent = 0;
        ++vga.dacReadIndex;
      }
      return v;
    }
    case 0x3CC: return vga.misc;
    case 0x3CF: return vga.gcIndex < vga.gc.size() ? vga.gc[vga.gcIndex] : 0xFF;
    case 0x3D4: return vga.crtcIndex;
    case 0x3D5: return vga.crtcIndex < vga.crtc.size() ? vga.crtc[vga.crtcIndex] : 0xFF;
    case 0x3DA: return InputStatusNow();
    default: return 0xFF;
  }
}

int64_t PicosecondsOf(Time t) { return t * 1000; }
int64_t FramePs() { return vga.timing->totalLines * kLinePs; }

// Where time t falls in the current timing's frames: the start of its frame and the position
// in it.
void FramePosition(Time t, int64_t& frameStart, int64_t& pos) {
  const int64_t since = PicosecondsOf(t) - vga.epochPs;
  pos = ((since % FramePs()) + FramePs()) % FramePs();
  frameStart = PicosecondsOf(t) - pos;
}

// When the input status register next changes after time t.
Time NextStatusChange(Time t) {
  const Timing& timing = *vga.timing;
  int64_t frameStart = 0, pos = 0;
  FramePosition(t, frameStart, pos);
  int64_t line = pos / kLinePs;
  int64_t inLine = pos % kLinePs;
  int64_t next;
  if (line < timing.displayLines - 1 || (line == timing.displayLines - 1 && inLine < kActivePs)) {
    next = frameStart + line * kLinePs + (inLine < kActivePs ? kActivePs : kLinePs);
  } else if (line < timing.retraceStartLine) {
    next = frameStart + timing.retraceStartLine * kLinePs;
  } else if (line < timing.retraceEndLine) {
    next = frameStart + timing.retraceEndLine * kLinePs;
  } else {
    next = frameStart + FramePs();
  }
  return (next + 999) / 1000;
}

// Reading the status register resets the attribute controller's flip-flop. A program polling
// it while nothing changes sees time move on to the next change, so that a wait for a blank
// takes a few passes and a wait for the vertical retrace two passes a line.
uint8_t InputStatusNow() {
  vga.attrFlipFlopData = false;
  uint8_t value = InputStatusAt(Now());
  bool polling = vga.lastStatusAccess + 1 == PortAccessCounter();
  if (polling && value == vga.lastStatus && !InInterrupt()) {
    WaitUntil(NextStatusChange(Now()));
    value = InputStatusAt(Now());
  }
  vga.lastStatusAccess = PortAccessCounter();
  vga.lastStatus = value;
  return value;
}

void ArmRetrace() {
  const auto frame = static_cast<int64_t>(vga.frames - vga.framesAtEpoch);
  int64_t next = vga.epochPs + frame * FramePs() + vga.timing->retraceStartLine * kLinePs;
  ArmEvent(vga.retraceEvent, (next + 999) / 1000);
}

// The timing follows the miscellaneous output register's sync polarities, or the VESA mode; a
// new timing starts a frame now.
void UpdateDisplayTiming() {
  const bool lines480 = VesaModeActive() || (vga.misc & kMisc480Lines) == kMisc480Lines;
  const Timing* wanted = lines480 ? &k480Lines : &k400Lines;
  if (wanted == vga.timing) return;
  vga.timing = wanted;
  vga.epochPs = PicosecondsOf(Now());
  vga.framesAtEpoch = vga.frames;
  ArmRetrace();
}

void RetraceStarts() {
  ++vga.frames;
  ArmRetrace();
  if (Host* host = CurrentHost()) host->Frame();
}

void ResetRegistersForMode(uint8_t mode) {
  vga.mode = mode;
  vga.attr.fill(0);
  vga.gc.fill(0);
  vga.seq.fill(0);
  vga.pelMask = 0xFF;
  vga.attrFlipFlopData = false;
  vga.seq[0] = 0x03;
  vga.seq[1] = 0x01;
  vga.seq[2] = 0x0F;
  vga.gc[6] = 0x05;
  vga.gc[8] = 0xFF;
  if (mode == 0x13) {
    vga.crtc = kMode13Crtc;  // each row shown twice, doubleword addressing
    vga.misc = kMiscMode13;
    vga.seq[4] = 0x0E;  // chain 4
    for (uint8_t i = 0; i < 16; ++i) vga.attr[i] = i;
    vga.attr[0x10] = 0x41;
    LoadDefault256(vga.dac.data());
    std::fill(vga.graphics.begin(), vga.graphics.end(), 0);
  } else {
    vga.crtc = kTextCrtc;  // 16 scan lines per character row, underline cursor on 13 and 14
    vga.misc = kMiscText;
    vga.seq[4] = 0x02;
    for (int i = 0; i < 16; ++i) vga.attr[i] = kTextAttributeMap[i];
    vga.attr[0x10] = 0x0C;  // line graphics and blink enabled
    LoadEgaColours(vga.dac.data());
    for (int copy = 1; copy < 4; ++copy) {
      std::memcpy(vga.dac.data() + copy * 192, vga.dac.data(), 192);
    }
    for (size_t i = 0; i < kTextMemorySize; i += 2) {
      vga.text[i] = 0x20;
      vga.text[i + 1] = 0x07;
    }
    for (int c = 0; c < 256; ++c) {
      std::memcpy(&vga.font[static_cast<size_t>(c) * 32], &kBiosFont8x16[c * 16], 16);
    }
  }
  vga.attr[0x12] = 0x0F;
  vga.cursorRow = 0;
  vga.cursorColumn = 0;
  SetCursorRegisters();
  UpdateDisplayTiming();
}

}  // namespace

uint8_t* TextMemory() { return vga.text.data(); }
uint8_t* GraphicsMemory() { return vga.graphics.data(); }

uint8_t* VideoWindow() { return VesaModeActive() ? VesaWindow() : vga.graphics.data(); }

void WriteVideo(uint16_t offset, uint8_t value) {
  if (VesaModeActive()) {
    VesaWindow()[offset] = value;
  } else if (vga.seq[4] & 0x08) {  // chain 4
    vga.graphics[offset] = value;
  } else {
    uint8_t* planes = &vga.graphics[size_t{offset} * 4];
    const uint8_t mask = vga.seq[2];
    for (int plane = 0; plane < 4; ++plane) {
      if (mask & (1 << plane)) planes[plane] = value;
    }
  }
}

void FillVideo(uint16_t offset, uint8_t value, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) WriteVideo(static_cast<uint16_t>(offset + i), value);
}

void BiosSetMode(uint8_t mode) {
  Service();
  if (!vga.present) return;
  LeaveVesaMode();
  ResetRegistersForMode(mode == 0x13 ? 0x13 : 0x03);
  console::ResetConsole();
}

uint8_t BiosCurrentMode() { return vga.mode; }
uint16_t BiosCrtcPort() { return 0x3D4; }

void BiosSetCursorShape(uint16_t shape) {
  Service();
  vga.crtc[0x0A] = static_cast<uint8_t>(shape >> 8);
  vga.crtc[0x0B] = static_cast<uint8_t>(shape & 0xFF);
}

uint16_t BiosCursorShape() { return static_cast<uint16_t>(vga.crtc[0x0A] << 8 | vga.crtc[0x0B]); }

void BiosSetCursorPosition(uint8_t row, uint8_t column) {
  Service();
  vga.cursorRow = row;
  vga.cursorColumn = column;
  SetCursorRegisters();
}

void BiosGetCursorPosition(uint8_t& row, uint8_t& column) {
  row = vga.cursorRow;
  column = vga.cursorColumn;
}

DisplayCombination BiosReadDisplayCombination() {
  Service();
  DisplayCombination dc;
  if (vga.present) {
    dc.al = 0x1A;
    dc.active = 0x08;
    dc.alternate = 0x00;
  }
  return dc;
}

void BiosLoadUserFont(const uint8_t* data, int count, int first, int bytesPerChar, int block) {
  Service();
  if (!vga.present || bytesPerChar < 1 || bytesPerChar > 32) return;
  size_t base = static_cast<size_t>(block & 7) * 8192;
  for (int i = 0; i < count && first + i < 256; ++i) {
    uint8_t* glyph = &vga.font[base + static_cast<size_t>(first + i) * 32];
    std::memset(glyph, 0, 32);
    std::memcpy(glyph, data + static_cast<size_t>(i) * bytesPerChar,
                static_cast<size_t>(bytesPerChar));
  }
  // The display takes the font's height, and the cursor shape is set for it anew.
  vga.crtc[0x09] = static_cast<uint8_t>((vga.crtc[0x09] & 0xE0) | (bytesPerChar - 1));
  vga.crtc[0x0A] = static_cast<uint8_t>(std::max(0, bytesPerChar - 3));
  vga.crtc[0x0B] = static_cast<uint8_t>(std::max(0, bytesPerChar - 2));
}

void BiosWriteCharacter(uint8_t ch, uint8_t colour, int count) {
  Service();
  if (vga.mode != 0x13) return;
  int column = vga.cursorColumn, row = vga.cursorRow;
  for (int n = 0; n < count && column < 40; ++n, ++column) {
    const uint8_t* glyph = &kBiosFont8x8[ch * 8];
    for (int y = 0; y < 8; ++y) {
      uint8_t* out = &vga.graphics[static_cast<size_t>((row * 8 + y) * 320 + column * 8)];
      for (int x = 0; x < 8; ++x) out[x] = (glyph[y] & (0x80 >> x)) ? colour : 0;
    }
  }
}

void BiosTeletype(uint8_t ch, uint8_t colour) {
  Service();
  if (vga.mode != 0x13) return;
  switch (ch) {
    case 7: return;
    case 8:
      if (vga.cursorColumn > 0) --vga.cursorColumn;
      return;
    case 10:
      ++vga.cursorRow;
      break;
    case 13:
      vga.cursorColumn = 0;
      return;
    default:
      if (vga.cursorRow < 25) BiosWriteCharacter(ch, colour, 1);
      if (++vga.cursorColumn >= 40) {
        vga.cursorColumn = 0;
        ++vga.cursorRow;
      }
  }
  if (vga.cursorRow >= 25) {  // scroll the screen up one character row
    std::memmove(vga.graphics.data(), vga.graphics.data() + 320 * 8, 320 * 192);
    std::memset(vga.graphics.data() + 320 * 192, 0, 320 * 8);
    vga.cursorRow = 24;
  }
  SetCursorRegisters();
}

const std::array<uint8_t, 768>& DacPalette() { return vga.dac; }
uint8_t AttributeRegister(uint8_t index) { return index < vga.attr.size() ? vga.attr[index] : 0; }
uint8_t CrtcRegister(uint8_t index) { return index < vga.crtc.size() ? vga.crtc[index] : 0; }
uint8_t SequencerRegister(uint8_t index) { return vga.seq[index & 7]; }
uint8_t MiscOutputRegister() { return vga.misc; }
const uint8_t* FontMemory() { return vga.font.data(); }
bool GraphicsModeActive() { return vga.mode == 0x13 || VesaModeActive(); }

Time FramePeriod() { return FramePs() / 1000; }
uint64_t FrameCounter() { return vga.frames; }

uint8_t InputStatusAt(Time t) {
  if (!vga.present) return 0xFF;
  const Timing& timing = *vga.timing;
  int64_t frameStart = 0, pos = 0;
  FramePosition(t, frameStart, pos);
  int64_t line = pos / kLinePs;
  int64_t inLine = pos % kLinePs;
  uint8_t status = 0;
  if (line >= timing.displayLines || inLine >= kActivePs) status |= 0x01;
  if (line >= timing.retraceStartLine && line < timing.retraceEndLine) status |= 0x08;
  return status;
}

// The VESA mode shows its own frame buffer, in the BIOS's default 256 colours, at 480 lines.
void EnterVesaDisplay() {
  LoadDefault256(vga.dac.data());
  UpdateDisplayTiming();
}

void ResetVga(bool present) {
  vga = Vga{};
  vga.present = present;
  ResetVesa(present && Config().vesa);
  ResetRegistersForMode(0x03);
  vga.retraceEvent = RegisterEvent("vertical retrace", RetraceStarts);
  ArmRetrace();
  ClaimPorts(0x3C0, 0x3CF, VgaRead, VgaWrite);
  ClaimPorts(0x3D4, 0x3D5, VgaRead, VgaWrite);
  ClaimPorts(0x3DA, 0x3DA, VgaRead, VgaWrite);
}

}  // namespace platform
