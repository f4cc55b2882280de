/*
 * Checks the emulated VESA BIOS services: each test boots a fresh machine with or without them,
 * calls the info, mode-set and window services, then inspects emulated memory and rendered frames.
 * The 640x480 picture is written only through a 64 KB window moved bank by bank over the frame
 * buffer.
 */
#include "platform/vesa.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/machine.h"
#include "platform/render.h"
#include "platform/vga.h"

namespace platform {
namespace {

void BootWith(bool vesa) {
  MachineConfig cfg;
  cfg.vesa = vesa;
  Boot(cfg, nullptr);
}

// Reads a little-endian far pointer with the segment in the high word: bytes 10 00 00 20 give
// 20000010h, which is segment 2000h, offset 10h.
uint32_t FarPointerAt(const uint8_t* p) {
  return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16 | p[3] << 24);
}

TEST(VesaTest, InformationBlockListsMode101hThroughItsFarPointer) {
  BootWith(true);
  uint8_t info[256];
  ASSERT_EQ(BiosVesaInfo(info), kVesaSuccess);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(info), 4), "VESA");
  EXPECT_EQ(info[4] | info[5] << 8, 0x0102);
  // Offset 14 holds the far pointer to the mode list, which ends with FFFFh; offset 6 holds the
  // pointer to the name string.
  const uint8_t* list = ResolveFarPointer(FarPointerAt(info + 14), 4);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list[0] | list[1] << 8, 0x101);
  EXPECT_EQ(list[2] | list[3] << 8, 0xFFFF);
  const char* name = reinterpret_cast<const char*>(ResolveFarPointer(FarPointerAt(info + 6), 15));
  ASSERT_NE(name, nullptr);
  EXPECT_GT(std::strlen(name), 0u);
  // Conventional memory resolves like any other, unmapped addresses to nothing.
  EXPECT_NE(ResolveFarPointer(0x20000010, 2), nullptr);
  EXPECT_EQ(ResolveFarPointer(0xF0000000, 2), nullptr);
}

TEST(VesaTest, Mode101hShows640x480FromWindowAMovedIn64KbSteps) {
  BootWith(true);
  ASSERT_EQ(BiosVesaSetMode(kVesaMode640x480), kVesaSuccess);
  EXPECT_TRUE(VesaModeActive());
  EXPECT_TRUE(GraphicsModeActive());
  for (uint16_t bank = 0; bank < 5; ++bank) {
    ASSERT_EQ(BiosVesaSetWindow(0, bank), kVesaSuccess);
    // Five banks hold 327680 bytes, covering the 307200 on screen; pixel 70000 is bank 1, offset
    // 4464, so it gets 50 + 4464 % 97 = 52.
    for (uint32_t offset = 0; offset < 0x10000; ++offset) {
      WriteVideo(static_cast<uint16_t>(offset), static_cast<uint8_t>(bank * 50 + offset % 97));
    }
  }
  NativeFrame frame;
  RenderNative(frame);
  ASSERT_EQ(frame.width, 640);
  ASSERT_EQ(frame.height, 480);
  for (uint32_t i = 0; i < 640 * 480; ++i) {
    ASSERT_EQ(frame.pixels[i], static_cast<uint8_t>((i >> 16) * 50 + (i & 0xFFFF) % 97)) << i;
  }
  EXPECT_EQ(VideoWindow(), VesaFrameBuffer() + 4 * 0x10000);
  // A change in the last bank is a visible change; the display runs at 59.94 Hz.
  DisplayChanged();
  WriteVideo(0x1000, 200);
  EXPECT_TRUE(DisplayChanged());
  EXPECT_NEAR(static_cast<double>(FramePeriod()), 1e9 / 59.94, 2000.0);

  EXPECT_NE(BiosVesaSetWindow(1, 0), kVesaSuccess);  // there is no window B
  EXPECT_NE(BiosVesaSetWindow(0, 8), kVesaSuccess);  // past the card's 512 KB
  EXPECT_NE(BiosVesaSetMode(0x100), kVesaSuccess);
  // Bit 15 of the mode number keeps the frame buffer but still resets the window to bank 0; the
  // plain set below clears the memory.
  ASSERT_EQ(BiosVesaSetMode(0x8000 | kVesaMode640x480), kVesaSuccess);  // memory kept
  EXPECT_EQ(VesaFrameBuffer()[4 * 0x10000 + 0x1000], 200);
  EXPECT_EQ(VesaWindowPosition(), 0);
  ASSERT_EQ(BiosVesaSetMode(kVesaMode640x480), kVesaSuccess);
  EXPECT_EQ(VesaFrameBuffer()[4 * 0x10000 + 0x1000], 0);

  BiosSetMode(0x03);  // a VGA mode set leaves the VESA mode
  EXPECT_FALSE(VesaModeActive());
  RenderNative(frame);
  EXPECT_EQ(frame.width, 720);
}

TEST(VesaTest, WithoutTheExtensionsTheFunctionsAreUnknown) {
  BootWith(false);
  uint8_t info[256] = {};
  EXPECT_EQ(BiosVesaInfo(info), 0x4F00);
  EXPECT_EQ(info[0], 0);
  EXPECT_EQ(BiosVesaSetMode(kVesaMode640x480), 0x4F02);
  EXPECT_EQ(BiosVesaSetWindow(0, 0), 0x4F05);
  EXPECT_FALSE(VesaModeActive());
}

}  // namespace
}  // namespace platform
