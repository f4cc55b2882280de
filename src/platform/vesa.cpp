#include "platform/vesa.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/vga.h"

namespace platform {
namespace {

// The card has 512 KB: eight 64 KB banks, of which the 640x480 picture uses the first five.
constexpr uint32_t kBankBytes = 0x10000;
constexpr uint16_t kBanks = 8;
constexpr uint32_t kFrameBufferBytes = kBankBytes * kBanks;

// The video BIOS's ROM at C000h:0000, 32 KB. The information block points into it.
constexpr uint32_t kRomAddress = 0xC0000;
constexpr uint32_t kRomBytes = 0x8000;
constexpr uint16_t kRomSegment = 0xC000;
constexpr uint16_t kNameOffset = 0x0080;
constexpr uint16_t kModeListOffset = 0x0100;
constexpr char kName[] = "VIRTUAL PC VGA";

constexpr uint16_t kNotSupported = 0x014F;  // AL = 4Fh: known; AH = 01h: failed

struct Vesa {
  bool present = true;
  bool active = false;
  uint16_t window = 0;  // window A's position, in banks
  std::vector<uint8_t> frame = std::vector<uint8_t>(kFrameBufferBytes);
  std::vector<uint8_t> rom = std::vector<uint8_t>(kRomBytes);
};
Vesa vesa;

void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v & 0xFF);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void PutFarPointer(uint8_t* p, uint16_t segment, uint16_t offset) {
  Put16(p, offset);
  Put16(p + 2, segment);
}

// The ROM's contents: the option ROM signature, the card's name and the list of the modes this
// BIOS can set, ended by FFFFh.
void BuildRom() {
  std::fill(vesa.rom.begin(), vesa.rom.end(), 0);
  vesa.rom[0] = 0x55;
  vesa.rom[1] = 0xAA;
  vesa.rom[2] = kRomBytes / 512;
  std::memcpy(&vesa.rom[kNameOffset], kName, sizeof kName);
  Put16(&vesa.rom[kModeListOffset], kVesaMode640x480);
  Put16(&vesa.rom[kModeListOffset + 2], 0xFFFF);
}

}  // namespace

uint16_t BiosVesaInfo(uint8_t* info) {
  Service();
  if (!vesa.present) return 0x4F00;
  std::memset(info, 0, 256);
  std::memcpy(info, "VESA", 4);
  Put16(info + 4, 0x0102);  // version 1.2
  PutFarPointer(info + 6, kRomSegment, kNameOffset);
  PutFarPointer(info + 14, kRomSegment, kModeListOffset);
  Put16(info + 18, kBanks);  // memory in 64 KB blocks
  return kVesaSuccess;
}

uint16_t BiosVesaSetMode(uint16_t mode) {
  Service();
  if (!vesa.present) return 0x4F02;
  if ((mode & 0x7FFF) != kVesaMode640x480) return kNotSupported;
  if (!(mode & 0x8000)) std::fill(vesa.frame.begin(), vesa.frame.end(), 0);
  vesa.active = true;
  vesa.window = 0;
  EnterVesaDisplay();
  return kVesaSuccess;
}

uint16_t BiosVesaSetWindow(uint8_t window, uint16_t position) {
  Service();
  if (!vesa.present) return 0x4F05;
  if (window != 0 || position >= kBanks) return kNotSupported;
  vesa.window = position;
  return kVesaSuccess;
}

const uint8_t* ResolveFarPointer(uint32_t farPointer, uint32_t bytes) {
  const uint32_t address = (farPointer >> 16) * 16 + (farPointer & 0xFFFF);
  const uint64_t end = uint64_t{address} + std::max<uint32_t>(bytes, 1);
  if (address >= kRomAddress && end <= kRomAddress + kRomBytes) {
    return vesa.rom.data() + (address - kRomAddress);
  }
  return dos::LinearPointer(address, bytes);
}

bool VesaModeActive() { return vesa.active; }
const uint8_t* VesaFrameBuffer() { return vesa.frame.data(); }
uint8_t* VesaWindow() { return vesa.frame.data() + size_t{vesa.window} * kBankBytes; }
uint16_t VesaWindowPosition() { return vesa.window; }

void ResetVesa(bool present) {
  vesa.present = present;
  vesa.active = false;
  vesa.window = 0;
  std::fill(vesa.frame.begin(), vesa.frame.end(), 0);
  BuildRom();
}

void LeaveVesaMode() { vesa.active = false; }

}  // namespace platform
