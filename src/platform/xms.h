// The extended memory driver: blocks of extended memory by handle, moved to and from
// conventional memory in even lengths.
#pragma once

#include <cstdint>

namespace platform::xms {

// XMS error codes the callers may see.
constexpr uint8_t kErrorOutOfMemory = 0xA0;
constexpr uint8_t kErrorNoHandles = 0xA1;
constexpr uint8_t kErrorInvalidHandle = 0xA2;
constexpr uint8_t kErrorInvalidSourceHandle = 0xA3;
constexpr uint8_t kErrorInvalidSourceOffset = 0xA4;
constexpr uint8_t kErrorInvalidDestHandle = 0xA5;
constexpr uint8_t kErrorInvalidDestOffset = 0xA6;
constexpr uint8_t kErrorInvalidLength = 0xA7;

bool Present();
// Free extended memory in KB: the largest block and the total.
uint16_t LargestFreeKb();
uint16_t TotalFreeKb();
bool Allocate(uint16_t kb, uint16_t& handle, uint8_t* error = nullptr);
bool Resize(uint16_t handle, uint16_t kb, uint8_t* error = nullptr);
bool Free(uint16_t handle, uint8_t* error = nullptr);

// A move as the driver takes it: handle 0 means conventional memory, whose offset is then a
// segment:offset pointer (segment in the high word).
struct Move {
  uint32_t length = 0;
  uint16_t sourceHandle = 0;
  uint32_t sourceOffset = 0;
  uint16_t destHandle = 0;
  uint32_t destOffset = 0;
};
bool MoveMemory(const Move& move, uint8_t* error = nullptr);

// Internal to the machine: set up at boot.
void ResetXms(int freeKb);

}  // namespace platform::xms
