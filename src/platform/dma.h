// The 8-bit DMA controller (channels 0..3) and its page registers. A program programs a channel
// by its ports; a device (the Sound Blaster) then takes bytes from memory through it, one
// request at a time, as the real controller serves a device in single-transfer mode.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::dma {

// Controller ports; a channel's address port is channel * 2, its count port channel * 2 + 1.
constexpr uint16_t kStatusPort =
    0x08;                             // read: terminal count reached (bits 0-3), cleared by reading
constexpr uint16_t kMaskPort = 0x0A;  // channel + 4 masks, channel unmasks
constexpr uint16_t kModePort = 0x0B;
constexpr uint16_t kFlipFlopPort = 0x0C;
constexpr uint16_t kMasterClearPort = 0x0D;
constexpr uint16_t kClearMasksPort = 0x0E;
constexpr uint16_t kAllMasksPort = 0x0F;
// Page registers (bits 16-23 of the physical address) of channels 0, 1, 2, 3.
constexpr uint16_t kPagePorts[4] = {0x87, 0x83, 0x81, 0x82};

// Mode register bits besides the channel number.
constexpr uint8_t kModeReadMemory = 0x08;  // transfer type: memory to device
constexpr uint8_t kModeAutoInit = 0x10;
constexpr uint8_t kModeDecrement = 0x20;
constexpr uint8_t kModeSingle = 0x40;

// A device's requests on `channel`: up to `count` bytes read from memory into `out`. The
// transfer stops early when the channel is masked, which it becomes at terminal count unless
// it auto-initialises. Returns the number of bytes transferred. Only conventional memory
// answers: an address outside it, whatever the program programmed, reads FFh as an empty bus.
size_t DeviceRead(int channel, uint8_t* out, size_t count);

// Internal to the machine: set up at boot (every channel masked).
void ResetDma();

}  // namespace platform::dma
