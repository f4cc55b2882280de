/*
 * Checks the display driver against a simulated machine by recording every port write it makes,
 * each with its time and the vertical-retrace count at that moment. Colour-table traffic is
 * grouped into loads, and the load start times are compared with the simulated input-status
 * register to check when loads and CRTC writes happen. The fixture boots a default machine and
 * resets the driver before each test. Pixel checks read either the screen or an off-screen surface
 * placed between two guard bands, which catch drawing that strays past the surface.
 */
#include "display/display_driver.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/vga.h"

namespace skarnvale {
namespace {

// One recorded output: the port, the byte written, the simulated time it was written and the frame
// count at that time.
struct PortWrite {
  platform::Time when;
  uint16_t port;
  uint8_t value;
  uint64_t frame;  // vertical retraces begun by then
};

// The port writes made while `action` runs.
std::vector<PortWrite> Record(const std::function<void()>& action) {
  std::vector<PortWrite> writes;
  // The recorder captures the local vector by reference, so it must be removed before the vector
  // goes out of scope; otherwise a later port write would reach a dead object.
  platform::SetPortRecorder([&writes](platform::Time when, uint16_t port, uint8_t value) {
    writes.push_back({when, port, value, platform::FrameCounter()});
  });
  action();
  platform::SetPortRecorder(nullptr);
  return writes;
}

// The colour-table loads among the writes: each begins with index 0 to 3C8h.
struct Load {
  PortWrite start;
  std::vector<uint8_t> bytes;
};
// Each write of the index port starts a new load and must write index 0. Data bytes are added to
// the latest load. Data bytes seen before any index write are dropped, and all other ports are
// ignored.
std::vector<Load> Loads(const std::vector<PortWrite>& writes) {
  std::vector<Load> loads;
  for (const PortWrite& w : writes) {
    if (w.port == 0x3C8) {
      EXPECT_EQ(w.value, 0);
      loads.push_back({w, {}});
    } else if (w.port == 0x3C9 && !loads.empty()) {
      loads.back().bytes.push_back(w.value);
    }
  }
  return loads;
}

// Bit 3 of the VGA input status register is set during vertical retrace, and bit 0 is set while
// the display is blanked.
bool InVerticalRetrace(platform::Time t) {
  return platform::InputStatusAt(t) & 0x08;
}
bool InBlank(platform::Time t) {
  return platform::InputStatusAt(t) & 0x01;
}

class DisplayDriverTest : public ::testing::Test {
 protected:
  // Boot resets the whole simulated machine, so no state carries over from one test to the next;
  // checked_ points at the screen until DrawOnGuardedSurface moves it.
  void SetUp() override {
    platform::Boot(platform::MachineConfig{}, nullptr);
    ResetDisplayDriver();
    checked_ = Screen();
  }
  void TearDown() override { platform::SetPortRecorder(nullptr); }

  static uint8_t* Screen() { return platform::GraphicsMemory(); }
  // Surfaces are stored row by row, 320 bytes to a row; for example, (5, 2) is byte 645.
  uint8_t Pixel(int x, int y) const { return checked_[y * 320 + x]; }

  // Every pixel is `colour` inside [x1..x2] x [y1..y2] and `background` outside.
  void ExpectRegion(int x1, int y1, int x2, int y2, uint8_t colour, uint8_t background) const {
    // Scans all 64000 pixels, so a stray write anywhere fails; ASSERT stops at the first wrong
    // pixel, which keeps the output short.
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        const bool inside = x >= x1 && x <= x2 && y >= y1 && y <= y2;
        ASSERT_EQ(Pixel(x, y), inside ? colour : background) << x << "," << y;
      }
    }
  }

  // A block of conventional memory that holds a whole surface.
  static uint16_t OffscreenSurface() {
    // 4000 paragraphs of 16 bytes give 64000 bytes, one 320x200 surface; segment 0 means the
    // allocation failed.
    uint16_t segment = platform::dos::AllocateMemory(4000);
    EXPECT_NE(segment, 0);
    return segment;
  }
  static uint8_t* SurfaceBytes(uint16_t segment) { return platform::dos::Pointer(segment, 64000); }

  // Draws and checks on an off-screen surface between two guard bands of 16 rows, which
  // catch writes before or after the surface.
  void DrawOnGuardedSurface() {
    // Layout: guard, surface, guard; each guard is 320 paragraphs, which is 5120 bytes or 16 rows
    // of 320.
    const uint16_t block = platform::dos::AllocateMemory(kGuardParagraphs * 2 + 4000);
    ASSERT_NE(block, 0);
    guarded_ = platform::dos::Pointer(block, kGuardBytes * 2 + 64000);
    std::fill_n(guarded_, kGuardBytes * 2 + 64000, kGuardByte);
    // Drawing now goes to the segment just past the first guard, and checked_ follows it so Pixel
    // reads what was drawn.
    DrawSurface = static_cast<uint16_t>(block + kGuardParagraphs);
    checked_ = guarded_ + kGuardBytes;
  }
  void ExpectGuardsIntact() const {
    for (uint32_t i = 0; i < kGuardBytes; ++i) {
      ASSERT_EQ(guarded_[i], kGuardByte) << "before the surface at " << i;
      ASSERT_EQ(guarded_[kGuardBytes + 64000 + i], kGuardByte) << "after the surface at " << i;
    }
  }

  // 16 rows * 320 bytes / 16 bytes per paragraph = 320 paragraphs, so kGuardBytes is 5120.
  static constexpr uint16_t kGuardParagraphs = 16 * 320 / 16;
  static constexpr uint32_t kGuardBytes = kGuardParagraphs * 16;
  // Differs from the 0 background and the colour 5 that the clipping tests use, so any overwrite
  // shows.
  static constexpr uint8_t kGuardByte = 0xA5;
  const uint8_t* checked_ = nullptr;  // where Pixel and ExpectRegion look
  uint8_t* guarded_ = nullptr;
};

// ---- Fades ----

TEST_F(DisplayDriverTest, FadeTickMovesTheLevelToItsClamp) {
  struct Case {
    uint8_t level;
    int8_t step;
    int ticks;  // until the step returns to 0
    uint8_t finalLevel;
  };
  // Cases: 64 with step -2 takes 31 ticks to reach 2. 64 with step -3 reaches 4 after 20 ticks,
  // and the 21st tick clamps it to 2. 2 with step 3 reaches 62, then clamps to 64. A level already
  // at its clamp stops after one tick, and step 0 never moves.
  const Case cases[] = {
      {64, -2, 31, 2}, {64, -3, 21, 2}, {2, 3, 21, 64}, {2, 2, 31, 64},
      {2, -2, 1, 2},   {64, 3, 1, 64},  {30, 0, 0, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int{c.level} << " step " << int{c.step});
    FadeLevel = c.level;
    FadeStep = c.step;
    int ticks = 0;
    // The cap of 100 ticks keeps a fade that never stops from hanging the loop.
    for (; FadeStep != 0 && ticks < 100; ++ticks) {
      uint8_t before = FadeLevel;
      FadeTick();
      // Only ticks that leave the fade moving must add the full step; the last tick may clamp
      // instead.
      if (FadeStep != 0) {
        EXPECT_EQ(FadeLevel, static_cast<uint8_t>(before + c.step));
      }
    }
    EXPECT_EQ(ticks, c.ticks);
    EXPECT_EQ(FadeLevel, c.finalLevel);
    FadeTick();  // at rest: nothing moves
    EXPECT_EQ(FadeLevel, c.finalLevel);
    EXPECT_EQ(FadeStep, 0);
  }
}

TEST_F(DisplayDriverTest, ApplyFadeLevelSendsTheScaledPaletteAndKeepsIt) {
  const std::array<uint8_t, 4> values = {0, 31, 32, 63};
  struct Case {
    uint8_t level;
    std::array<uint8_t, 4> sent;
  };
  // Expected bytes are value * level / 64 rounded down. At level 3: 31*3/64 = 1, 32*3/64 = 1,
  // 63*3/64 = 2. At level 2: 31 gives 0 and 32 gives 1.
  const Case cases[] = {
      {64, {0, 31, 32, 63}},
      {2, {0, 0, 1, 1}},
      {3, {0, 1, 1, 2}},
      {32, {0, 15, 16, 31}},
  };
  // The palette repeats 0, 31, 32, 63, so byte i is expected to be sent[i % 4].
  for (size_t i = 0; i < CurrentPalette.size(); ++i) CurrentPalette[i] = values[i % 4];
  const std::array<uint8_t, 768> original = CurrentPalette;
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.level});
    std::vector<Load> loads = Loads(Record([&] { ApplyFadeLevel(c.level); }));
    ASSERT_EQ(loads.size(), 1u);
    ASSERT_EQ(loads[0].bytes.size(), 768u);
    for (size_t i = 0; i < 768; ++i) ASSERT_EQ(loads[0].bytes[i], c.sent[i % 4]) << i;
    // The scaled values go only to the DAC; the stored palette keeps full brightness for later
    // fades.
    EXPECT_EQ(CurrentPalette, original);
  }
}

TEST_F(DisplayDriverTest, LoadAndBlankSendAllEntriesFromIndexZero) {
  // i * 7 % 64 stays within the DAC's 6-bit range and varies between neighbours, so a shifted or
  // reordered load would show.
  for (size_t i = 0; i < CurrentPalette.size(); ++i)
    CurrentPalette[i] = static_cast<uint8_t>(i * 7 % 64);
  const std::array<uint8_t, 768> original = CurrentPalette;

  std::vector<Load> loads = Loads(Record(LoadPalette));
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads[0].bytes, std::vector<uint8_t>(original.begin(), original.end()));
  EXPECT_EQ(platform::DacPalette(), original);

  loads = Loads(Record(BlankPalette));
  ASSERT_EQ(loads.size(), 1u);
  // Blanking sends 768 zeros but leaves CurrentPalette unchanged, so a later LoadPalette can
  // restore it.
  EXPECT_EQ(loads[0].bytes, std::vector<uint8_t>(768, 0));
  EXPECT_EQ(CurrentPalette, original);
}

TEST_F(DisplayDriverTest, PaletteLoadsBeginAtTheStartOfTheNextVerticalRetrace) {
  const std::pair<const char*, std::function<void()>> operations[] = {
      {"LoadPalette", LoadPalette},
      {"BlankPalette", BlankPalette},
      {"ApplyFadeLevel", [] { ApplyFadeLevel(40); }},
  };
  for (const auto& [name, operation] : operations) {
    SCOPED_TRACE(name);
    // Start inside a retrace: the load must wait for the next one.
    WaitVerticalRetrace();
    platform::WaitUntil(platform::Now() + 20 * platform::kMicrosecond);
    ASSERT_TRUE(InVerticalRetrace(platform::Now()));
    platform::In8(0x3C8);  // another port between: the status reads that follow start afresh
    const uint64_t frame = platform::FrameCounter();
    std::vector<Load> loads = Loads(Record(operation));
    ASSERT_EQ(loads.size(), 1u);
    const PortWrite& start = loads[0].start;
    // The load must start in the next retrace, not in the one already running.
    EXPECT_EQ(start.frame, frame + 1);
    EXPECT_TRUE(InVerticalRetrace(start.when));
    // The load must start within 3 µs of the retrace beginning.
    EXPECT_FALSE(InVerticalRetrace(start.when - 3 * platform::kMicrosecond));
  }
}

// The 63 loads cover levels 2 to 64, one per frame. With every entry at 63, load k sends
// 63*(k+2)/64: 1 for the first load and 63 for the last.
TEST_F(DisplayDriverTest, FadeInPaletteLoadsEveryLevelFrom2To64OnePerRetrace) {
  CurrentPalette.fill(63);
  std::vector<Load> loads = Loads(Record(FadeInPalette));
  ASSERT_EQ(loads.size(), 63u);
  for (size_t k = 0; k < loads.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(loads[k].bytes, std::vector<uint8_t>(768, static_cast<uint8_t>(63 * (k + 2) / 64)));
    if (k > 0) {
      EXPECT_EQ(loads[k].start.frame, loads[k - 1].start.frame + 1);
    }
  }
  EXPECT_EQ(FadeLevel, 0);  // the fade machinery is not involved
  EXPECT_EQ(FadeStep, 0);
}

TEST_F(DisplayDriverTest, TextPaletteHoldsTheSixtyFourEgaColours) {
  struct Case {
    int entry;
    uint8_t red, green, blue;
  };
  const Case cases[] = {
      {0, 0, 0, 0},    {1, 0, 0, 42},    {2, 0, 42, 0},    {4, 42, 0, 0}, {7, 42, 42, 42},
      {20, 42, 21, 0}, {56, 21, 21, 21}, {63, 63, 63, 63}, {64, 0, 0, 0}, {255, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    const uint8_t* rgb = &TextPalette()[static_cast<size_t>(c.entry) * 3];
    EXPECT_EQ(rgb[0], c.red);
    EXPECT_EQ(rgb[1], c.green);
    EXPECT_EQ(rgb[2], c.blue);
  }
}

TEST_F(DisplayDriverTest, BuildTextPaletteScalesByBrightnessAndSendsNothing) {
  struct Case {
    uint16_t brightness;
    uint8_t from42, from21, from63;
  };
  // Expected values fit value * (brightness + 1) / 8, capped at 63. Brightness 3 halves 42 to 21
  // and 21 to 10, brightness 7 leaves values as they are, and brightness 15 doubles 42 to 84,
  // which is capped at 63.
  const Case cases[] = {{15, 63, 42, 63}, {7, 42, 21, 63}, {3, 21, 10, 31}, {0, 5, 2, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.brightness);
    BrightnessLevel = c.brightness;
    // Pre-filling with 9 shows that entries 64 and up are actively set to 0, not just left alone.
    CurrentPalette.fill(9);
    // The palette is built only in memory: no port writes at all.
    EXPECT_TRUE(Record(BuildTextPalette).empty());
    EXPECT_EQ(CurrentPalette[7 * 3], c.from42);   // entry 7: 42,42,42
    EXPECT_EQ(CurrentPalette[56 * 3], c.from21);  // entry 56: 21,21,21
    EXPECT_EQ(CurrentPalette[63 * 3 + 2], c.from63);
    EXPECT_EQ(CurrentPalette[0], 0);
    for (size_t i = 64 * 3; i < 768; ++i) ASSERT_EQ(CurrentPalette[i], 0) << i;
  }
}

// ---- Mode, cursor, display start ----

TEST_F(DisplayDriverTest, VgaIsPresentOnlyWhenTheBiosReportsOne) {
  for (bool vga : {true, false}) {
    SCOPED_TRACE(vga);
    platform::MachineConfig cfg;
    cfg.vga = vga;
    // Each Boot replaces the machine, so the VGA check sees only this configuration.
    platform::Boot(cfg, nullptr);
    EXPECT_EQ(IsVgaPresent(), vga);
  }
}

TEST_F(DisplayDriverTest, ModesAndCursorShapes) {
  SetGraphicsMode();
  // 13h is the BIOS 320x200 256-colour mode and 03h is 80x25 colour text.
  EXPECT_EQ(platform::BiosCurrentMode(), 0x13);
  SetTextMode();
  EXPECT_EQ(platform::BiosCurrentMode(), 0x03);
  ShowTextCursor();
  EXPECT_EQ(platform::BiosCursorShape(), 0x0D0E);
  HideTextCursor();
  EXPECT_EQ(platform::BiosCursorShape(), 0x2000);
}

TEST_F(DisplayDriverTest, SetDisplayStartWritesTheCrtcAtTheStartOfABlank) {
  struct Case {
    int row, scanLine;
    uint8_t low, high;
  };
  // The start address is row * 80: 150*80 = 12000 = 2EE0h, giving low E0h and high 2Eh; 175*80 =
  // 14000 = 36B0h.
  const Case cases[] = {{0, 0, 0x00, 0x00}, {150, 7, 0xE0, 0x2E}, {175, 15, 0xB0, 0x36}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    WaitVerticalRetrace();  // as the viewer does: the display is disabled while it runs
    std::vector<PortWrite> writes = Record([&] { SetDisplayStart(c.row, c.scanLine); });
    const std::vector<std::pair<uint16_t, uint8_t>> want = {
        {0x3D4, 0x0D},   {0x3D5, c.low}, {0x3D4, 0x0C},
        {0x3D5, c.high}, {0x3D4, 0x08},  {0x3D5, static_cast<uint8_t>(c.scanLine)}};
    std::vector<std::pair<uint16_t, uint8_t>> got;
    for (const PortWrite& w : writes) got.emplace_back(w.port, w.value);
    ASSERT_EQ(got, want);
    // The first write falls at the very start of a blank, within 3 µs of it.
    EXPECT_TRUE(InBlank(writes[0].when));
    EXPECT_FALSE(InBlank(writes[0].when - 3 * platform::kMicrosecond));
    EXPECT_EQ(platform::CrtcRegister(0x0C) << 8 | platform::CrtcRegister(0x0D), c.row * 80);
    EXPECT_EQ(platform::CrtcRegister(0x08), c.scanLine);
  }
}

// ---- Drawing ----

TEST_F(DisplayDriverTest, FillRectClipsToTheSurface) {
  struct Case {
    int16_t x1, y1, x2, y2;
    int wx1, wy1, wx2, wy2;  // the pixels filled; wx1 > wx2 for none
  };
  // For example, (-5, 190)-(5, 250) clips to columns 0..5 and rows 190..199. The int16 extremes
  // check that clipping does not overflow, and reversed corners fill nothing.
  const Case cases[] = {
      {-10, -10, 400, 300, 0, 0, 319, 199}, {-32768, -32768, 32767, 32767, 0, 0, 319, 199},
      {10, 20, 30, 40, 10, 20, 30, 40},     {-5, 190, 5, 250, 0, 190, 5, 199},
      {310, -3, 319, 0, 310, 0, 319, 0},    {319, 199, 319, 199, 319, 199, 319, 199},
      {330, 0, 340, 10, 1, 0, 0, 0},  // wholly to the right
      {0, -20, 10, -5, 1, 0, 0, 0},   // wholly above
      {0, 200, 10, 210, 1, 0, 0, 0},  // wholly below
      {-20, 0, -1, 10, 1, 0, 0, 0},   // wholly to the left
      {100, 10, 50, 20, 1, 0, 0, 0},  // corners the wrong way round
      {10, -5, 20, 5, 10, 0, 20, 5},        {-3, 195, 2, 203, 0, 195, 2, 199},
  };
  DrawOnGuardedSurface();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2);
    ClearSurface();
    FillRect(c.x1, c.y1, c.x2, c.y2, 5);
    ExpectRegion(c.wx1, c.wy1, c.wx2, c.wy2, 5, 0);
    // Checked after every case, so a clipped fill that writes past either end of the surface fails
    // at once.
    ExpectGuardsIntact();
  }
}

// A 16x16 image whose pixels all differ: (column c, row r) is (r * 16 + c + 1) mod 256.
std::vector<uint8_t> TestImage() {
  // The header is little-endian width and height, 16 and 16; the pixels follow row by row.
  std::vector<uint8_t> image = {16, 0, 16, 0};
  for (int r = 0; r < 16; ++r) {
    for (int c = 0; c < 16; ++c) image.push_back(static_cast<uint8_t>(r * 16 + c + 1));
  }
  return image;
}

TEST_F(DisplayDriverTest, PutImageClipsToTheSurface) {
  struct Case {
    int16_t x, y;
  };
  // -15 leaves one column or row visible, -16 and 320/200 leave none, and the int16 extremes check
  // that clipping does not overflow.
  const Case cases[] = {{0, 0},      {-8, 192},  {312, -8}, {310, 195}, {304, 184},
                        {-15, -15},  {-16, 0},   {0, -16},  {320, 0},   {0, 200},
                        {-32768, 5}, {5, 32767}, {150, 90}};
  const std::vector<uint8_t> image = TestImage();
  DrawOnGuardedSurface();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
    ClearSurface();
    PutImage(c.x, c.y, image.data(), 0);
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        const int col = x - c.x, row = y - c.y;
        const bool inside = col >= 0 && col < 16 && row >= 0 && row < 16;
        // The expected pixel is found by offsetting into the image; the 4 skips its header.
        ASSERT_EQ(Pixel(x, y), inside ? image[static_cast<size_t>(4 + row * 16 + col)] : 0)
            << x << "," << y;
      }
    }
    ExpectGuardsIntact();
  }
  // Spelled out: the right half of the image's top 8 rows lands in columns 0..7, rows 192..199.
  ClearSurface();
  PutImage(-8, 192, image.data(), 0);
  EXPECT_EQ(Pixel(0, 192), image[4 + 8]);
  EXPECT_EQ(Pixel(7, 199), image[4 + 7 * 16 + 15]);
  EXPECT_EQ(Pixel(8, 192), 0);
}

TEST_F(DisplayDriverTest, PutImageModeOneLeavesZeroPixelsTransparent) {
  std::vector<uint8_t> image = TestImage();
  // Every third pixel becomes 0, so both modes meet transparent pixels.
  for (size_t i = 4; i < image.size(); i += 3) image[i] = 0;
  for (int m : {0, 1}) {
    SCOPED_TRACE(m);
    const auto mode = static_cast<uint8_t>(m);
    FillRect(0, 0, 319, 199, 0xEE);
    PutImage(100, 50, image.data(), mode);
    for (int i = 0; i < 256; ++i) {
      const uint8_t source = image[static_cast<size_t>(4 + i)];
      const uint8_t want = source == 0 && mode == 1 ? 0xEE : source;
      ASSERT_EQ(Pixel(100 + i % 16, 50 + i / 16), want) << i;
    }
    // Pixels just outside the 16x16 block at (100..115, 50..65) keep the background.
    EXPECT_EQ(Pixel(99, 50), 0xEE);
    EXPECT_EQ(Pixel(116, 65), 0xEE);
  }
}

TEST_F(DisplayDriverTest, GetImageCapturesARectangleThatPutImageRedraws) {
  // The pattern makes neighbouring pixels differ, so a capture from the wrong place would show.
  for (int i = 0; i < 64000; ++i) Screen()[i] = static_cast<uint8_t>(i * 13 + i / 320);
  // Corners are inclusive: 10..14 by 20..22 is 5x3. The 0xCC pre-fill exposes any byte left
  // unwritten.
  std::vector<uint8_t> image(4 + 5 * 3, 0xCC);
  GetImage(10, 20, 14, 22, image.data());
  EXPECT_EQ(image[0] | image[1] << 8, 5);
  EXPECT_EQ(image[2] | image[3] << 8, 3);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 5; ++c) {
      EXPECT_EQ(image[static_cast<size_t>(4 + r * 5 + c)], Pixel(10 + c, 20 + r));
    }
  }
  PutImage(300, 190, image.data(), 0);
  // Image column 4, row 2 is (14, 22) and is redrawn at (304, 192); the source area is not
  // overwritten.
  EXPECT_EQ(Pixel(304, 192), Pixel(14, 22));

  // A rectangle reaching off the surface: the pixels off it are stored as 0.
  std::vector<uint8_t> corner(4 + 4 * 4, 0xCC);
  GetImage(-2, -2, 1, 1, corner.data());
  EXPECT_EQ(corner[0], 4);
  EXPECT_EQ(corner[2], 4);
  EXPECT_EQ(corner[4], 0);  // (-2, -2)
  // (0, 0) is column 2, row 2 of the capture, since the capture starts at (-2, -2).
  EXPECT_EQ(corner[4 + 2 * 4 + 2], Pixel(0, 0));
  EXPECT_EQ(corner[4 + 3 * 4 + 3], Pixel(1, 1));
}

TEST_F(DisplayDriverTest, CopyRectTransparentCopiesNonZeroSourcePixelsWithinTheClip) {
  const uint16_t source = OffscreenSurface();
  uint8_t* from = SurfaceBytes(source);
  // Every third source byte is 0 and the rest are i % 251 + 1, which lies in 1..251, so zero and
  // non-zero pixels are mixed.
  for (int i = 0; i < 64000; ++i) from[i] = static_cast<uint8_t>(i % 3 == 0 ? 0 : i % 251 + 1);
  FillRect(0, 0, 319, 199, 7);
  // DrawSurface is pointed elsewhere first to show the copy sets it back to the screen.
  DrawSurface = source;
  // The corners (-5, -5) to (10, 20) clip to columns 0..10 and rows 0..20, and each pixel keeps
  // its position.
  CopyRectTransparent(source, kScreenSegment, -5, -5, 10, 20);
  EXPECT_EQ(DrawSurface, kScreenSegment);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const uint8_t s = from[y * 320 + x];
      const bool inside = x <= 10 && y <= 20;
      ASSERT_EQ(Pixel(x, y), inside && s != 0 ? s : 7) << x << "," << y;
    }
  }
  // Clipped away entirely: nothing drawn, and the surface is still set back to the screen.
  DrawSurface = source;
  CopyRectTransparent(source, kScreenSegment, 330, 0, 340, 10);
  EXPECT_EQ(DrawSurface, kScreenSegment);
  EXPECT_EQ(Pixel(319, 0), 7);
}

TEST_F(DisplayDriverTest, CopySurfaceCopiesAndTheNextDrawingGoesToTheScreen) {
  const uint16_t buffer = OffscreenSurface();
  DrawSurface = buffer;
  FillRect(0, 0, 319, 199, 3);
  FillRect(0, 0, 0, 0, 4);
  // The screen stays 0 because both fills went to the buffer.
  EXPECT_EQ(Pixel(0, 0), 0);  // drawn off-screen
  CopySurface(buffer, kScreenSegment);
  ExpectRegion(0, 0, 0, 0, 4, 3);
  FillRect(1, 0, 1, 0, 9);
  EXPECT_EQ(Pixel(1, 0), 9);
  // After CopySurface, drawing goes to the screen again; the buffer keeps its 3.
  EXPECT_EQ(SurfaceBytes(buffer)[1], 3);
}

TEST_F(DisplayDriverTest, CopyRectMovesABlockUpwardsWithinOneSurface) {
  for (int y = 0; y < 200; ++y)
    FillRect(0, static_cast<int16_t>(y), 319, static_cast<int16_t>(y), static_cast<uint8_t>(y));
  // Copies the 300x50 block at (8, 10) to (8, 9): rows 10..59 move up one, so row y in 9..58 ends
  // up holding colour y + 1. The copy overlaps its source, so each row must be read before it is
  // overwritten.
  CopyRect(kScreenSegment, kScreenSegment, 8, 10, 300, 50, 8, 9);
  for (int y = 0; y < 200; ++y) {
    const uint8_t moved = static_cast<uint8_t>(y >= 9 && y < 59 ? y + 1 : y);
    ASSERT_EQ(Pixel(8, y), moved) << y;
    ASSERT_EQ(Pixel(307, y), moved) << y;
    ASSERT_EQ(Pixel(7, y), y) << y;
    ASSERT_EQ(Pixel(308, y), y) << y;
  }
}

TEST_F(DisplayDriverTest, CopyRectOffEitherSurfaceCopiesNothing) {
  struct Case {
    int16_t sx, sy, width, height, dx, dy;
  };
  // Each rectangle runs off a surface: a width of 321, a destination x of 315 + 10, a negative
  // source x, source rows 195 + 10, a negative destination y and a huge height. Unlike FillRect,
  // none of them is clipped; each copies nothing, so the screen stays 0.
  const Case cases[] = {
      {0, 0, 321, 1, 0, 0},   {0, 0, 10, 10, 315, 0}, {-1, 0, 10, 10, 0, 0},
      {0, 195, 10, 10, 0, 0}, {0, 0, 10, 10, 0, -3},  {0, 0, 10, 32767, 0, 0},
  };
  const uint16_t buffer = OffscreenSurface();
  std::fill_n(SurfaceBytes(buffer), 64000, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.sx << "," << c.sy << " " << c.width << "x" << c.height
                                      << " to " << c.dx << "," << c.dy);
    CopyRect(buffer, kScreenSegment, c.sx, c.sy, c.width, c.height, c.dx, c.dy);
    ExpectRegion(0, 0, 319, 199, 0, 0);
  }
}

TEST_F(DisplayDriverTest, ASegmentThatHoldsNoWholeSurfaceIsNeverTouched) {
  FillRect(0, 0, 319, 199, 6);
  // 9800h * 16 = 622592, and adding 64000 passes 655360.
  const uint16_t partial = 0x9800;  // its 64000 bytes would run past conventional memory
  const std::vector<uint8_t> image = TestImage();
  DrawSurface = partial;
  FillRect(0, 0, 319, 199, 1);
  ClearSurface();
  PutImage(0, 0, image.data(), 0);
  std::vector<uint8_t> captured(4 + 4, 0xCC);
  GetImage(0, 0, 1, 1, captured.data());
  // The capture gets its 2x2 header but zero pixels, because the partial surface is not read.
  EXPECT_EQ(captured, std::vector<uint8_t>({2, 0, 2, 0, 0, 0, 0, 0}));
  CopyRect(partial, kScreenSegment, 0, 0, 10, 10, 0, 0);
  CopySurface(partial, kScreenSegment);
  CopyRectTransparent(partial, kScreenSegment, 0, 0, 319, 199);
  // No draw or copy reached the screen, which still holds its 6.
  ExpectRegion(0, 0, 319, 199, 6, 6);
}

}  // namespace
}  // namespace skarnvale
