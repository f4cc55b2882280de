// Programs a channel of the 8-bit DMA controller as a driver does, for the tests of the
// controller and of the devices that read through it.
#pragma once

#include <cstdint>

#include "platform/dma.h"
#include "platform/machine.h"

namespace platform {

// Mask, clear the flip-flop, mode, address and count (low then high), page, unmask.
inline void ProgramDmaChannel(int channel, uint8_t mode, uint32_t physical,
                              uint16_t countMinusOne) {
  const auto c = static_cast<uint8_t>(channel);
  const auto addressPort = static_cast<uint16_t>(channel * 2);
  Out8(dma::kMaskPort, static_cast<uint8_t>(c + 4));
  Out8(dma::kFlipFlopPort, 0);
  Out8(dma::kModePort, static_cast<uint8_t>(mode | c));
  Out8(addressPort, static_cast<uint8_t>(physical & 0xFF));
  Out8(addressPort, static_cast<uint8_t>(physical >> 8 & 0xFF));
  Out8(static_cast<uint16_t>(addressPort + 1), static_cast<uint8_t>(countMinusOne & 0xFF));
  Out8(static_cast<uint16_t>(addressPort + 1), static_cast<uint8_t>(countMinusOne >> 8));
  Out8(dma::kPagePorts[channel], static_cast<uint8_t>(physical >> 16));
  Out8(dma::kMaskPort, c);
}

}  // namespace platform
