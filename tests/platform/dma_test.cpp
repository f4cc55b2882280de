#include "platform/dma.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/dma_programming.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/vga.h"

namespace platform {
namespace {

// A 16-bit register read through the flip-flop, low byte first.
uint16_t ReadWord(uint16_t port) {
  Out8(dma::kFlipFlopPort, 0);
  uint8_t low = In8(port);
  return static_cast<uint16_t>(low | In8(port) << 8);
}

std::vector<uint8_t> Read(int channel, size_t count) {
  std::vector<uint8_t> bytes(count);
  bytes.resize(dma::DeviceRead(channel, bytes.data(), count));
  return bytes;
}

constexpr uint8_t kSingleRead = dma::kModeSingle | dma::kModeReadMemory;  // 48h

class DmaTest : public ::testing::Test {
 protected:
  void SetUp() override { Boot(MachineConfig{}, nullptr); }
  static void Fill(uint32_t physical, std::vector<uint8_t> bytes) {
    std::memcpy(dos::LinearPointer(physical, static_cast<uint32_t>(bytes.size())), bytes.data(),
                bytes.size());
  }
};

TEST_F(DmaTest, ChannelsStartMaskedAndDeliverNothing) {
  for (int c = 0; c < 4; ++c) EXPECT_TRUE(Read(c, 4).empty()) << c;
}

// A single transfer stops at terminal count: the channel masks itself, the status register
// reports it once, and the current registers show where it stopped.
TEST_F(DmaTest, SingleTransferStopsAtTerminalCount) {
  Fill(0x23456, {1, 2, 3, 4, 5, 6});
  ProgramDmaChannel(1, kSingleRead, 0x23456, 3);
  EXPECT_EQ(Read(1, 10), (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(In8(dma::kStatusPort) & 0x0F, 0x02);
  EXPECT_EQ(In8(dma::kStatusPort) & 0x0F, 0x00);
  EXPECT_TRUE(Read(1, 1).empty());
  EXPECT_EQ(ReadWord(0x02), 0x345A);
  EXPECT_EQ(ReadWord(0x03), 0xFFFF);
  EXPECT_EQ(In8(dma::kPagePorts[1]), 0x02);
  // Unmasking again without reprogramming goes on from the current address.
  Out8(dma::kMaskPort, 1);
  EXPECT_EQ(Read(1, 2), (std::vector<uint8_t>{5, 6}));
}

TEST_F(DmaTest, AutoInitialisationStartsOverAtTerminalCount) {
  Fill(0x8000, {1, 2, 3, 4});
  ProgramDmaChannel(3, kSingleRead | dma::kModeAutoInit, 0x8000, 3);  // 5Bh
  EXPECT_EQ(Read(3, 10), (std::vector<uint8_t>{1, 2, 3, 4, 1, 2, 3, 4, 1, 2}));
  EXPECT_EQ(In8(dma::kStatusPort) & 0x0F, 0x08);
  EXPECT_EQ(Read(3, 2), (std::vector<uint8_t>{3, 4}));
}

// The flip-flop is shared by every address and count register: a byte left over from an
// unfinished write makes the next register's first byte its high byte.
TEST_F(DmaTest, TheFlipFlopIsSharedAndClearedByItsPort) {
  Out8(dma::kFlipFlopPort, 0);
  Out8(0x02, 0x34);  // address low; the flip-flop now points at a high byte
  Out8(0x03, 0x02);
  Out8(0x03, 0x00);
  EXPECT_EQ(ReadWord(0x03), 0x0200);
  EXPECT_EQ(ReadWord(0x02) & 0xFF, 0x34);
}

// The address counts inside its 64 KB page, and only conventional memory answers: above it
// (graphics and text memory, the BIOS, anything a page reaches) the bus reads FFh. Transfers
// that do not read memory hand the device FFh and leave memory alone.
TEST_F(DmaTest, AddressesWrapInTheirPageAndReachOnlyConventionalMemory) {
  struct Case {
    const char* name;
    uint8_t mode;
    uint32_t physical;
    std::vector<uint8_t> expected;
  };
  Fill(0x1FFFE, {1, 2, 3});  // the 3 lands at 20000h, where a carry into the page would go
  Fill(0x10000, {9});
  Fill(0x9FFFE, {5, 6});
  Fill(0x90000, {7});
  std::memset(GraphicsMemory(), 0x11, 4);
  const Case cases[] = {
      {"wraps inside the page", kSingleRead, 0x1FFFE, {1, 2, 9}},
      {"counts down", kSingleRead | dma::kModeDecrement, 0x10000, {9, 2, 1}},
      {"last bytes of the arena", kSingleRead, 0x9FFFE, {5, 6, 7}},
      {"graphics memory", kSingleRead, 0xA0000, {0xFF, 0xFF, 0xFF}},
      {"far above", kSingleRead, 0xFFFFFE, {0xFF, 0xFF, 0xFF}},
      {"memory written, not read", dma::kModeSingle | 0x04, 0x1FFFE, {0xFF, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    ProgramDmaChannel(0, c.mode, c.physical, 2);
    EXPECT_EQ(Read(0, 3), c.expected) << c.name;
  }
  EXPECT_EQ(*dos::LinearPointer(0x1FFFE), 1);
}

}  // namespace
}  // namespace platform
