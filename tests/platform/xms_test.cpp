/*
 * Exercises the emulated XMS driver on a machine booted with 1000 KB: the free-memory figures
 * through allocate, resize and free, the handle limit, and moves between conventional memory and
 * handles with each refusal's error.
 */
#include "platform/xms.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/dos.h"
#include "platform/machine.h"

namespace platform::xms {
namespace {

class XmsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MachineConfig cfg;
    cfg.xmsKb = 1000;
    Boot(cfg, nullptr);
  }
};

// A conventional memory pointer as the driver takes it: segment in the high word.
uint32_t FarPointer(uint16_t segment, uint16_t offset) {
  return uint32_t{segment} << 16 | offset;
}

TEST_F(XmsTest, FreeMemoryFollowsAllocateResizeAndFree) {
  EXPECT_TRUE(Present());
  uint16_t a = 0, b = 0;
  uint8_t error = 0;
  // Of 1000 KB, 157 leaves 843, so 844 fails; shrinking b to 800 frees 43, enough for a to reach
  // 200 but not 201.
  ASSERT_TRUE(Allocate(157, a));
  EXPECT_EQ(TotalFreeKb(), 843);
  EXPECT_FALSE(Allocate(844, b, &error));
  EXPECT_EQ(error, kErrorOutOfMemory);
  ASSERT_TRUE(Allocate(843, b));
  EXPECT_EQ(TotalFreeKb(), 0);
  EXPECT_TRUE(Resize(b, 800));
  EXPECT_EQ(LargestFreeKb(), 43);
  EXPECT_FALSE(Resize(a, 201, &error));
  EXPECT_EQ(error, kErrorOutOfMemory);
  EXPECT_TRUE(Resize(a, 200));
  EXPECT_EQ(TotalFreeKb(), 0);
  EXPECT_TRUE(Free(a));
  EXPECT_FALSE(Free(a, &error));
  EXPECT_EQ(error, kErrorInvalidHandle);
  EXPECT_TRUE(Free(b));
  EXPECT_EQ(TotalFreeKb(), 1000);

  // Zero-sized blocks still take a handle; with none held, 32 succeed and the next fails.
  std::vector<uint16_t> handles(32);
  for (uint16_t& h : handles) ASSERT_TRUE(Allocate(0, h));
  EXPECT_FALSE(Allocate(0, a, &error));
  EXPECT_EQ(error, kErrorNoHandles);
}

TEST_F(XmsTest, MoveRoundTripsThroughABlockThatIsResized) {
  uint16_t segment = dos::AllocateMemory(64);
  ASSERT_NE(segment, 0);
  uint8_t* conventional = dos::Pointer(segment, 1024);
  for (int i = 0; i < 1024; ++i) conventional[i] = static_cast<uint8_t>(i * 7 + 3);
  std::vector<uint8_t> original(conventional, conventional + 1024);

  uint16_t h = 0;
  ASSERT_TRUE(Allocate(1, h));
  // The fields are length, source handle and offset, then destination handle and offset; handle 0
  // makes the offset a segment:offset pointer. The data must survive the resize below.
  ASSERT_TRUE(MoveMemory({1000, 0, FarPointer(segment, 24), h, 24}));
  ASSERT_TRUE(Resize(h, 2));
  std::memset(conventional, 0, 1024);
  ASSERT_TRUE(MoveMemory({1000, h, 24, 0, FarPointer(segment, 24)}));
  EXPECT_EQ(std::memcmp(conventional + 24, original.data() + 24, 1000), 0);
  EXPECT_EQ(conventional[23], 0);
}

TEST_F(XmsTest, BadMovesAreRefusedWithTheirError) {
  uint16_t h = 0;
  ASSERT_TRUE(Allocate(1, h));
  const uint32_t top = FarPointer(0x9FFF, 0);  // the last paragraph of conventional memory
  // Segment 9FFFh leaves 16 bytes below A0000h and the block holds 1024, so length 18 or offset
  // 1023 overruns; length 3 is odd and handle 9 was never allocated.
  struct Case {
    Move move;
    uint8_t error;
  } cases[] = {
      {{3, 0, top, h, 0}, kErrorInvalidLength},
      {{2, 9, 0, h, 0}, kErrorInvalidSourceHandle},
      {{2, h, 1023, 0, top}, kErrorInvalidSourceOffset},
      {{18, 0, top, h, 0}, kErrorInvalidSourceOffset},
      {{2, 0, top, 9, 0}, kErrorInvalidDestHandle},
      {{2, 0, top, h, 1023}, kErrorInvalidDestOffset},
      {{18, h, 0, 0, top}, kErrorInvalidDestOffset},
  };
  for (const Case& c : cases) {
    uint8_t error = 0;
    EXPECT_FALSE(MoveMemory(c.move, &error));
    EXPECT_EQ(error, c.error) << c.move.length << " " << c.move.sourceHandle << " "
                              << c.move.destHandle;
  }
  // Offset 1008 plus 16 ends exactly at both limits.
  EXPECT_TRUE(MoveMemory({16, h, 1008, 0, top}));
}

}  // namespace
}  // namespace platform::xms
