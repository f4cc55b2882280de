/*
 * Records each port write made by SetModeX and checks the exact sequence: the palette through the
 * colour index port, then a fixed list of sequencer, miscellaneous and CRT register writes. It
 * then renders the emulated VGA to confirm 320x240 output at about 59.94 Hz with cleared memory.
 * Finally it checks that ClearModeX fills every plane with ModeXFillColour.
 */
#include "display/picture_modes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/machine.h"
#include "platform/render.h"
#include "platform/vga.h"

namespace skarnvale {
namespace {

TEST(PictureModesTest, SetModeXProgramsThe320x240ModeRegisterByRegister) {
  platform::Boot(platform::MachineConfig{}, nullptr);
  // Runs before the recorder is installed, so none of its port traffic enters `writes`.
  ReadVideoPorts();
  std::vector<std::pair<uint16_t, uint8_t>> writes;
  platform::SetPortRecorder([&writes](platform::Time, uint16_t port, uint8_t value) {
    writes.emplace_back(port, value);
  });
  SetModeX();
  platform::SetPortRecorder(nullptr);

  // The palette first: a 6x6x6 colour cube, then 40 greys.
  ASSERT_GE(writes.size(), 769u);
  // The palette takes 769 writes: the start index and then 256 * 3 components.
  EXPECT_EQ(writes[0], (std::pair<uint16_t, uint8_t>{0x3C8, 0}));
  auto component = [&writes](int entry, int c) { return writes[size_t(1 + entry * 3 + c)].second; };
  EXPECT_EQ(component(1, 2), 12);    // 0, 0, 1
  // Cube entries are 36r + 6g + b, so entry 36 has red level 1 and entry 215 has level 5 in all
  // three.
  EXPECT_EQ(component(36, 0), 12);   // 1, 0, 0
  EXPECT_EQ(component(215, 1), 63);  // 5, 5, 5
  // Entries 216 to 255 are the 40 greys, running from 0 to 63.
  EXPECT_EQ(component(216, 0), 0);
  EXPECT_EQ(component(255, 2), 63);
  const std::vector<std::pair<uint16_t, uint8_t>> registers = {
      {0x3C4, 0x04}, {0x3C5, 0x06}, {0x3C4, 0x00}, {0x3C5, 0x01}, {0x3C2, 0xE3}, {0x3C4, 0x00},
      {0x3C5, 0x03}, {0x3D4, 0x11}, {0x3D5, 0x0E}, {0x3D4, 0x06}, {0x3D5, 0x0D}, {0x3D4, 0x07},
      {0x3D5, 0x3E}, {0x3D4, 0x09}, {0x3D5, 0x41}, {0x3D4, 0x10}, {0x3D5, 0xEA}, {0x3D4, 0x11},
      {0x3D5, 0xAC}, {0x3D4, 0x12}, {0x3D5, 0xDF}, {0x3D4, 0x14}, {0x3D5, 0x00}, {0x3D4, 0x15},
      {0x3D5, 0xE7}, {0x3D4, 0x16}, {0x3D5, 0x06}, {0x3D4, 0x17}, {0x3D5, 0xE3}, {0x3D4, 0x13},
      {0x3D5, 0x40}, {0x3C4, 0x02}, {0x3C5, 0x0F}};
  using Writes = std::vector<std::pair<uint16_t, uint8_t>>;
  // The register writes are compared in order and in full, so any added, dropped or reordered
  // write fails.
  EXPECT_EQ(Writes(writes.begin() + 769, writes.end()), registers);

  // What they make: 240 rows, the 60 Hz clock, all four planes cleared.
  platform::NativeFrame frame;
  platform::RenderNative(frame);
  EXPECT_EQ(frame.width, 320);
  EXPECT_EQ(frame.height, 240);
  // The period is in nanoseconds, with a 2 µs tolerance.
  EXPECT_NEAR(static_cast<double>(platform::FramePeriod()), 1e9 / 59.94, 2000.0);
  EXPECT_TRUE(std::all_of(platform::GraphicsMemory(),
                          platform::GraphicsMemory() + platform::kGraphicsMemorySize,
                          [](uint8_t v) { return v == 0; }));
  // The fill colour must be set before the clear reads it.
  ModeXFillColour = 7;
  ClearModeX();
  EXPECT_TRUE(std::all_of(platform::GraphicsMemory(),
                          platform::GraphicsMemory() + platform::kGraphicsMemorySize,
                          [](uint8_t v) { return v == 7; }));
}

}  // namespace
}  // namespace skarnvale
