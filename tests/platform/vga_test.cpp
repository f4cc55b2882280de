#include "platform/vga.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/bios_fonts.h"
#include "platform/console.h"
#include "platform/machine.h"
#include "platform/render.h"

namespace platform {
namespace {

class VgaTest : public ::testing::Test {
 protected:
  void SetUp() override { Boot(MachineConfig{}, nullptr); }

  // Waits as a program does: while the bit is set, then until it is set.
  static int WaitForBit(uint8_t bit) {
    int reads = 0;
    while (++reads, In8(0x3DA) & bit) {
    }
    while (++reads, !(In8(0x3DA) & bit)) {
    }
    return reads;
  }

  static void SetDisplayStart(int row, int scanLine) {
    uint16_t address = static_cast<uint16_t>(row * 80);
    Out16(0x3D4, static_cast<uint16_t>((address & 0xFF) << 8 | 0x0D));
    Out16(0x3D4, static_cast<uint16_t>((address >> 8) << 8 | 0x0C));
    Out16(0x3D4, static_cast<uint16_t>(scanLine << 8 | 0x08));
  }

  static std::vector<uint32_t> Render() {
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    RenderRgb(pixels, w, h);
    EXPECT_EQ(w, 720);
    EXPECT_EQ(h, 400);
    return pixels;
  }

  // The 8 font pixels of text cell `column` on display line y, as a byte (white on black).
  static uint8_t CellByte(const std::vector<uint32_t>& pixels, int column, int y) {
    uint8_t bits = 0;
    for (int x = 0; x < 8; ++x) {
      if (pixels[static_cast<size_t>(y) * 720 + static_cast<size_t>(column * 9 + x)] != 0) {
        bits = static_cast<uint8_t>(bits | (0x80 >> x));
      }
    }
    return bits;
  }
};

TEST_F(VgaTest, RetraceTimingFollowsThe70HzFrameAndItsLines) {
  WaitForBit(0x08);
  Time first = Now();
  int reads = WaitForBit(0x08);
  Time frame = Now() - first;
  EXPECT_NEAR(static_cast<double>(frame), 1e9 / 70.086, 2000.0);  // within 2 us
  EXPECT_LT(reads, 1000);  // polling moves time on to the next change: two reads a line
  // The vertical retrace lasts two lines.
  while (In8(0x3DA) & 0x08) {
  }
  EXPECT_NEAR(static_cast<double>(Now() - first - frame), 2 * 31777.7, 1500.0);

  // The display is disabled during every line's horizontal blank.
  while (In8(0x3DA) & 0x08) {
  }
  WaitForBit(0x08);
  Time retrace = Now();
  for (int i = 0; i < 80; ++i) WaitForBit(0x01);  // the first line after the blank
  Time line1 = Now();
  EXPECT_LE(WaitForBit(0x01), 4);
  EXPECT_NEAR(static_cast<double>(Now() - line1), 31777.7, 1500.0);
  EXPECT_GT(line1 - retrace, 30 * 31777);
}

TEST_F(VgaTest, DisplayStartAndPresetRowScanSelectTheRowsAndScanLineShown) {
  // Character c shows, on scan line s, the byte (c mod 16) << 4 | s: the low nibble names the
  // scan line, the high nibble the page row.
  std::vector<uint8_t> font(256 * 16);
  for (int c = 0; c < 256; ++c) {
    for (int s = 0; s < 16; ++s) font[static_cast<size_t>(c * 16 + s)] = static_cast<uint8_t>((c & 15) << 4 | s);  // NOLINT
  }
  BiosLoadUserFont(font.data(), 255, 0, 16, 0);
  Out8(0x3C8, 0);  // colour 0 black, colour 15 white
  for (int i = 0; i < 3; ++i) Out8(0x3C9, 0);
  for (int row = 0; row < 200; ++row) {
    for (int column = 0; column < 80; ++column) {
      TextMemory()[(row * 80 + column) * 2] = static_cast<uint8_t>(row);
      TextMemory()[(row * 80 + column) * 2 + 1] = 0x0F;
    }
  }
  struct Case {
    int row, scan;
  };
  for (Case c : {Case{0, 0}, Case{37, 5}, Case{170, 15}, Case{100, 1}}) {
    SetDisplayStart(c.row, c.scan);
    std::vector<uint32_t> pixels = Render();
    EXPECT_EQ(CellByte(pixels, 3, 0), (c.row & 15) << 4 | c.scan) << c.row << "/" << c.scan;
    int next = 16 - c.scan;  // the first line of the next row
    EXPECT_EQ(CellByte(pixels, 3, next), ((c.row + 1) & 15) << 4) << c.row << "/" << c.scan;
    EXPECT_EQ(CellByte(pixels, 79, 399), ((c.row + 24 + (c.scan ? 1 : 0)) & 15) << 4 | ((c.scan + 15) & 15));
  }
}

TEST_F(VgaTest, UserFontOf255CharactersKeepsCode255) {
  std::vector<uint8_t> font(256 * 16, 0xAA);
  uint8_t before[32];
  std::memcpy(before, FontMemory() + 255 * 32, 32);
  BiosLoadUserFont(font.data(), 255, 0, 16, 0);
  EXPECT_EQ(FontMemory()[254 * 32], 0xAA);
  EXPECT_EQ(std::memcmp(before, FontMemory() + 255 * 32, 32), 0);
  // The service sets the cursor shape for the font's height.
  EXPECT_EQ(BiosCursorShape(), 0x0D0E);
  // A mode set brings back the BIOS font.
  BiosSetMode(0x03);
  EXPECT_EQ(std::memcmp(FontMemory() + 'A' * 32, kBiosFont8x16 + 'A' * 16, 16), 0);
}

TEST_F(VgaTest, DisplayCombinationReportsAColourVgaOrNothing) {
  DisplayCombination dc = BiosReadDisplayCombination();
  EXPECT_EQ(dc.al, 0x1A);
  EXPECT_EQ(dc.active, 0x08);
  MachineConfig cfg;
  cfg.vga = false;
  Boot(cfg, nullptr);
  EXPECT_NE(BiosReadDisplayCombination().al, 0x1A);
}

TEST_F(VgaTest, ColourTableTakesSixBitsAndReadsBack) {
  Out8(0x3C8, 200);
  for (int v : {63, 64, 255, 1, 2, 3}) Out8(0x3C9, static_cast<uint8_t>(v));
  Out8(0x3C7, 200);
  std::vector<uint8_t> back;
  for (int i = 0; i < 6; ++i) back.push_back(In8(0x3C9));
  EXPECT_EQ(back, (std::vector<uint8_t>{63, 0, 63, 1, 2, 3}));
  EXPECT_EQ(DacPalette()[201 * 3 + 2], 3);
}

TEST_F(VgaTest, TextModeUsesTheDefaultAttributeMapAndStandardColours) {
  const uint8_t map[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  for (uint8_t i = 0; i < 16; ++i) EXPECT_EQ(AttributeRegister(i), map[i]) << int{i};
  const auto& dac = DacPalette();
  EXPECT_EQ(dac[7 * 3], 42);     // light grey
  EXPECT_EQ(dac[20 * 3 + 1], 21);  // brown's green
  EXPECT_EQ(dac[63 * 3 + 2], 63);  // white
}

TEST_F(VgaTest, NinthColumnRepeatsLineGraphicsOnly) {
  TextMemory()[0] = 0xC4;  // a horizontal line through the cell
  TextMemory()[1] = 0x0F;
  TextMemory()[2] = 0xDB;  // a full block, inside C0h-DFh
  TextMemory()[3] = 0x0F;
  TextMemory()[4] = 0xB2;  // a shade, outside C0h-DFh
  TextMemory()[5] = 0x0F;
  std::vector<uint32_t> pixels = Render();
  auto pixel = [&](int x, int y) { return pixels[static_cast<size_t>(y) * 720 + static_cast<size_t>(x)]; };
  int lineY = 0;
  while (lineY < 16 && pixel(0, lineY) == 0) ++lineY;
  ASSERT_LT(lineY, 16);
  EXPECT_NE(pixel(8, lineY), 0u);      // ─ joins its neighbour
  EXPECT_NE(pixel(9 + 8, 5), 0u);      // █ too
  bool ninthLit = false;
  for (int y = 0; y < 16; ++y) ninthLit |= pixel(18 + 8, y) != 0;
  EXPECT_FALSE(ninthLit);              // ▓ keeps a gap
}

TEST_F(VgaTest, BlinkAndCursorToggleEvery16Frames) {
  TextMemory()[0] = 0xDB;
  TextMemory()[1] = 0x8F;  // blinking white on black
  BiosSetCursorPosition(0, 1);
  BiosSetCursorShape(0x0D0E);
  auto sample = [&] {
    std::vector<uint32_t> p = Render();
    return std::make_pair(p[5 * 720 + 4] != 0, p[13 * 720 + 9 + 4] != 0);
  };
  uint64_t frame = FrameCounter();
  auto [blinkOn, cursorOn] = sample();
  while (FrameCounter() < (frame / 16 + 1) * 16) Idle();
  auto [blinkLater, cursorLater] = sample();
  EXPECT_NE(blinkOn, blinkLater);
  EXPECT_NE(cursorOn, cursorLater);
  BiosSetCursorShape(0x2000);
  while (!sample().first) Idle();
  EXPECT_FALSE(sample().second);  // hidden cursor, even in the visible phase
}

TEST_F(VgaTest, DisplayChangedOnlyWhenSomethingVisibleChanged) {
  EXPECT_TRUE(DisplayChanged());
  EXPECT_FALSE(DisplayChanged());
  TextMemory()[100] = 'x';
  EXPECT_TRUE(DisplayChanged());
  EXPECT_FALSE(DisplayChanged());
  Out8(0x3C8, 1);
  Out8(0x3C9, 9);
  EXPECT_TRUE(DisplayChanged());
  Out16(0x3D4, 0x0308);  // preset row scan
  EXPECT_TRUE(DisplayChanged());
  EXPECT_FALSE(DisplayChanged());

  // The blink phase changes the picture only while something blinks.
  auto afterPhaseChange = [] {
    uint64_t frame = FrameCounter();
    while (FrameCounter() < (frame / 16 + 1) * 16) Idle();
    return DisplayChanged();
  };
  BiosSetCursorShape(0x2000);
  DisplayChanged();
  EXPECT_FALSE(afterPhaseChange());
  TextMemory()[201] = 0x87;  // a blinking cell
  DisplayChanged();
  EXPECT_TRUE(afterPhaseChange());
  TextMemory()[201] = 0x07;
  BiosSetCursorShape(0x0D0E);
  DisplayChanged();
  EXPECT_TRUE(afterPhaseChange());
}

TEST_F(VgaTest, Mode13hShowsLinearMemoryAndBiosCharactersIn8x8Cells) {
  BiosSetMode(0x13);
  EXPECT_TRUE(GraphicsModeActive());
  GraphicsMemory()[199 * 320 + 319] = 77;
  BiosSetCursorPosition(1, 39);
  BiosWriteCharacter(0xDB, 9, 1);  // a full block in the last cell of the second row
  NativeFrame frame;
  RenderNative(frame);
  ASSERT_EQ(frame.width, 320);
  ASSERT_TRUE(frame.indexed);
  EXPECT_EQ(frame.pixels[199 * 320 + 319], 77);
  EXPECT_EQ(frame.pixels[8 * 320 + 312], 9);
  EXPECT_EQ(frame.pixels[15 * 320 + 319], 9);
  EXPECT_EQ(frame.pixels[7 * 320 + 312], 0);
}

TEST_F(VgaTest, VisibleTextScreenFollowsTheDisplayStart) {
  console::Window(1, 1, 80, 200);
  console::GotoXY(1, 30);
  console::Write("row thirty \xC9\xCD\xBB");
  SetDisplayStart(29, 0);
  std::string screen = VisibleTextScreen();
  EXPECT_EQ(screen.substr(0, screen.find('\n')).substr(0, 20), "row thirty ╔═╗");
}

// The unchained 320x240 mode as a program makes it from mode 13h: chain 4 off, the 480-line
// clock, the CRT controller unlocked and set for 240 rows of 128 bytes.
void ProgramModeX() {
  BiosSetMode(0x13);
  Out16(0x3C4, 0x0604);
  Out16(0x3C4, 0x0100);
  Out8(0x3C2, 0xE3);
  Out16(0x3C4, 0x0300);
  Out8(0x3D4, 0x11);
  Out8(0x3D5, In8(0x3D5) & 0x7F);
  const uint16_t crtc[] = {0x0D06, 0x3E07, 0x4109, 0xEA10, 0xAC11, 0xDF12,
                           0x0014, 0xE715, 0x0616, 0xE317, 0x4013};
  for (uint16_t w : crtc) Out16(0x3D4, w);
}

uint8_t PlaneByte(uint32_t offset, int plane) {
  return static_cast<uint8_t>(offset * 7 + static_cast<uint32_t>(plane) * 61);
}

TEST_F(VgaTest, UnchainedModeShows240RowsOf128BytesFromTheFourPlanes) {
  ProgramModeX();
  for (int plane = 0; plane < 4; ++plane) {
    Out16(0x3C4, static_cast<uint16_t>((1 << plane) << 8 | 0x02));  // the map mask
    for (uint32_t offset = 0; offset < 0x10000; ++offset) {
      WriteVideo(static_cast<uint16_t>(offset), PlaneByte(offset, plane));
    }
  }
  NativeFrame frame;
  RenderNative(frame);
  ASSERT_TRUE(frame.indexed);
  ASSERT_EQ(frame.width, 320);
  ASSERT_EQ(frame.height, 240);
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) {
      ASSERT_EQ(frame.pixels[static_cast<size_t>(y * 320 + x)],
                PlaneByte(static_cast<uint32_t>(y * 128 + x / 4), x % 4))
          << x << "," << y;
    }
  }
  // The display start counts bytes of a plane: 128 starts the picture one row down.
  Out16(0x3D4, 0x000C);
  Out16(0x3D4, 0x800D);
  RenderNative(frame);
  EXPECT_EQ(frame.pixels[5], PlaneByte(128 + 1, 1));
  // All planes enabled: one write lands in the four.
  Out16(0x3C4, 0x0F02);
  WriteVideo(9, 0xAB);
  for (int plane = 0; plane < 4; ++plane) EXPECT_EQ(GraphicsMemory()[9 * 4 + plane], 0xAB);
  // A change beyond the first 64 KB of graphics memory is a visible change.
  DisplayChanged();
  EXPECT_FALSE(DisplayChanged());
  Out16(0x3C4, 0x0802);
  WriteVideo(30000, 1);
  EXPECT_TRUE(DisplayChanged());
}

TEST_F(VgaTest, CrtcRegisters0To7IgnoreWritesUntilUnlocked) {
  BiosSetMode(0x13);
  Out16(0x3D4, 0x0D06);
  EXPECT_EQ(CrtcRegister(0x06), 0xBF);
  Out16(0x3D4, 0x2E07);  // only the line compare bit gets through
  EXPECT_EQ(CrtcRegister(0x07), 0x0F);
  Out8(0x3D4, 0x11);
  Out8(0x3D5, In8(0x3D5) & 0x7F);
  Out16(0x3D4, 0x0D06);
  EXPECT_EQ(CrtcRegister(0x06), 0x0D);
  EXPECT_EQ(BiosCrtcPort(), 0x3D4);
}

TEST_F(VgaTest, The480LineClockRuns5994FramesASecond) {
  ProgramModeX();
  EXPECT_NEAR(static_cast<double>(FramePeriod()), 1e9 / 59.94, 2000.0);
  WaitForBit(0x08);
  Time first = Now();
  WaitForBit(0x08);
  EXPECT_NEAR(static_cast<double>(Now() - first), 1e9 / 59.94, 2000.0);
  while (In8(0x3DA) & 0x08) {
  }
  EXPECT_NEAR(static_cast<double>(Now() - first - FramePeriod()), 2 * 31777.7, 1500.0);
  BiosSetMode(0x03);
  WaitForBit(0x08);
  first = Now();
  WaitForBit(0x08);
  EXPECT_NEAR(static_cast<double>(Now() - first), 1e9 / 70.086, 2000.0);
}

}  // namespace
}  // namespace platform
