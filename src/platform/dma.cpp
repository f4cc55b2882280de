#include "platform/dma.h"

#include "platform/dos.h"
#include "platform/machine.h"

namespace platform::dma {
namespace {

// Conventional memory ends here; the controller reads nothing above it.
constexpr uint32_t kConventionalEnd = 0xA0000;

// One channel of the controller: base registers as programmed, current registers as the
// transfer moves on. The 16-bit address wraps inside its 64 KB page: the page register does
// not count.
struct Channel {
  uint16_t baseAddress = 0;
  uint16_t baseCount = 0;
  uint16_t address = 0;
  uint16_t count = 0;  // bytes left minus one
  uint8_t mode = 0;
  uint8_t page = 0;
  bool masked = true;
};

// The controller: four channels, the byte flip-flop that the 16-bit registers are written and
// read through (low byte first), and the terminal-count bits of the status register.
struct Controller {
  Channel channels[4];
  bool highByte = false;
  uint8_t terminalCounts = 0;
};
Controller dma;

int PageChannel(uint16_t port) {
  for (int c = 0; c < 4; ++c) {
    if (kPagePorts[c] == port) return c;
  }
  return -1;
}

// Sets the low or high byte of a 16-bit register.
void SetByte(uint16_t& reg, bool high, uint8_t value) {
  reg = high ? static_cast<uint16_t>((reg & 0x00FF) | value << 8)
             : static_cast<uint16_t>((reg & 0xFF00) | value);
}

// A byte written to an address or count port goes to the base and the current register at
// once, low byte first as the flip-flop says.
void WriteWord(uint16_t& base, uint16_t& current, uint8_t value) {
  SetByte(base, dma.highByte, value);
  SetByte(current, dma.highByte, value);
  dma.highByte = !dma.highByte;
}

uint8_t ReadWord(uint16_t reg) {
  uint8_t value = static_cast<uint8_t>(dma.highByte ? reg >> 8 : reg & 0xFF);
  dma.highByte = !dma.highByte;
  return value;
}

void WritePort(uint16_t port, uint8_t value) {
  if (port >= 0x80) {
    int c = PageChannel(port);
    if (c >= 0) dma.channels[c].page = value;
    return;
  }
  if (port < 0x08) {
    Channel& ch = dma.channels[port / 2];
    if (port % 2 == 0) {
      WriteWord(ch.baseAddress, ch.address, value);
    } else {
      WriteWord(ch.baseCount, ch.count, value);
    }
    return;
  }
  switch (port) {
    case kMaskPort:
      dma.channels[value & 3].masked = (value & 0x04) != 0;
      break;
    case kModePort:
      dma.channels[value & 3].mode = value;
      break;
    case kFlipFlopPort:
      dma.highByte = false;
      break;
    case kMasterClearPort:
      dma.highByte = false;
      dma.terminalCounts = 0;
      for (Channel& ch : dma.channels) ch.masked = true;
      break;
    case kClearMasksPort:
      for (Channel& ch : dma.channels) ch.masked = false;
      break;
    case kAllMasksPort:
      for (int c = 0; c < 4; ++c) dma.channels[c].masked = (value >> c) & 1;
      break;
    default:  // command and request registers: nothing here depends on them
      break;
  }
}

uint8_t ReadPort(uint16_t port) {
  if (port >= 0x80) {
    int c = PageChannel(port);
    return c >= 0 ? dma.channels[c].page : 0xFF;
  }
  if (port < 0x08) {
    const Channel& ch = dma.channels[port / 2];
    return ReadWord(port % 2 == 0 ? ch.address : ch.count);
  }
  if (port == kStatusPort) {
    uint8_t status = dma.terminalCounts;
    dma.terminalCounts = 0;
    return status;
  }
  return 0xFF;
}

uint8_t MemoryByte(uint32_t physical) {
  if (physical >= kConventionalEnd) return 0xFF;
  return *dos::LinearPointer(physical);
}

}  // namespace

size_t DeviceRead(int channel, uint8_t* out, size_t count) {
  if (channel < 0 || channel > 3) return 0;
  Channel& ch = dma.channels[channel];
  size_t done = 0;
  while (done < count && !ch.masked) {
    // Only a memory-to-device transfer reads memory; the device gets an empty bus otherwise.
    const uint32_t physical = uint32_t{ch.page} << 16 | ch.address;
    out[done++] = (ch.mode & 0x0C) == kModeReadMemory ? MemoryByte(physical) : 0xFF;
    ch.address = static_cast<uint16_t>(ch.mode & kModeDecrement ? ch.address - 1 : ch.address + 1);
    if (ch.count-- == 0) {  // terminal count
      dma.terminalCounts = static_cast<uint8_t>(dma.terminalCounts | 1 << channel);
      if (ch.mode & kModeAutoInit) {
        ch.address = ch.baseAddress;
        ch.count = ch.baseCount;
      } else {
        ch.masked = true;
      }
    }
  }
  return done;
}

void ResetDma() {
  dma = Controller{};
  ClaimPorts(0x00, 0x0F, ReadPort, WritePort);
  for (uint16_t port : kPagePorts) ClaimPorts(port, port, ReadPort, WritePort);
}

}  // namespace platform::dma
