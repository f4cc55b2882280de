#include "display/picture_modes.h"

#include "platform/machine.h"
#include "platform/vesa.h"
#include "platform/vga.h"

namespace skarnvale {

uint16_t CrtcPort = 0x3D4;
uint8_t ModeXFillColour = 0;
std::array<uint8_t, 256> VesaInfo{};

namespace {

constexpr uint16_t kSequencerIndex = 0x3C4;
constexpr uint16_t kSequencerData = 0x3C5;
constexpr uint16_t kMiscOutput = 0x3C2;
constexpr uint16_t kDacWriteIndex = 0x3C8;
constexpr uint16_t kDacData = 0x3C9;

constexpr uint8_t kSeqReset = 0x00;
constexpr uint8_t kSeqMapMask = 0x02;
constexpr uint8_t kSeqMemoryMode = 0x04;
constexpr uint8_t kCrtcRetraceEnd = 0x11;
constexpr uint8_t kCrtcOffset = 0x13;

// The CRT controller's values of the 320x240 mode: vertical total, overflow, maximum scan line,
// vertical retrace start and end, vertical display end, underline location (byte addressing),
// vertical blank start and end, mode control (byte mode).
struct CrtcValue {
  uint8_t index, value;
};
constexpr CrtcValue kModeXCrtc[] = {{0x06, 0x0D}, {0x07, 0x3E}, {0x09, 0x41}, {0x10, 0xEA},
                                    {0x11, 0xAC}, {0x12, 0xDF}, {0x14, 0x00}, {0x15, 0xE7},
                                    {0x16, 0x06}, {0x17, 0xE3}};
constexpr uint8_t kRowOffset = 0x40;  // 128 bytes a row: 512 pixels, of which 320 are shown

void WriteSequencer(uint8_t index, uint8_t value) {
  platform::Out8(kSequencerIndex, index);
  platform::Out8(kSequencerData, value);
}

void WriteCrtc(uint8_t index, uint8_t value) {
  platform::Out8(CrtcPort, index);
  platform::Out8(static_cast<uint16_t>(CrtcPort + 1), value);
}

uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

}  // namespace

void ReadVideoPorts() { CrtcPort = platform::BiosCrtcPort(); }

void SetModeX() {
  platform::BiosSetMode(0x13);
  // A 6x6x6 colour cube in entries 0..215, then 40 greys.
  uint8_t palette[768];
  for (int r = 0; r < 6; ++r) {
    for (int g = 0; g < 6; ++g) {
      for (int b = 0; b < 6; ++b) {
        uint8_t* entry = &palette[(r * 36 + g * 6 + b) * 3];
        entry[0] = static_cast<uint8_t>(r * 63 / 5);
        entry[1] = static_cast<uint8_t>(g * 63 / 5);
        entry[2] = static_cast<uint8_t>(b * 63 / 5);
      }
    }
  }
  for (int i = 216; i < 256; ++i) {
    const auto grey = static_cast<uint8_t>((i - 216) * 63 / 39);
    palette[i * 3] = palette[i * 3 + 1] = palette[i * 3 + 2] = grey;
  }
  SetPaletteRange(0, 256, palette);
  ModeXFillColour = 0;

  WriteSequencer(kSeqMemoryMode, 0x06);  // chain 4 off
  WriteSequencer(kSeqReset, 0x01);
  platform::Out8(kMiscOutput, 0xE3);  // the 480-line clock and sync polarities
  WriteSequencer(kSeqReset, 0x03);

  platform::Out8(CrtcPort, kCrtcRetraceEnd);
  const uint8_t retraceEnd = platform::In8(static_cast<uint16_t>(CrtcPort + 1));
  platform::Out8(static_cast<uint16_t>(CrtcPort + 1), retraceEnd & 0x7F);  // unlock 00h..07h
  for (const CrtcValue& v : kModeXCrtc) WriteCrtc(v.index, v.value);
  WriteCrtc(kCrtcOffset, kRowOffset);
  ClearModeX();
}

void ClearModeX() {
  WriteSequencer(kSeqMapMask, 0x0F);
  platform::FillVideo(0, ModeXFillColour, 0x10000);
}

void SetPaletteRange(uint8_t first, int count, const uint8_t* buffer) {
  if (count == 0) return;
  platform::Out8(kDacWriteIndex, first);
  for (int i = 0; i < count * 3; ++i) platform::Out8(kDacData, buffer[i]);
}

bool VesaPresent() { return platform::BiosVesaInfo(VesaInfo.data()) == platform::kVesaSuccess; }

// The list is read where its far pointer leads, up to FFFFh; a list that leads nowhere readable,
// or runs through a whole segment without its end, holds nothing more.
bool VesaModeListed(uint16_t mode) {
  const uint32_t list = Read16(&VesaInfo[14]) | uint32_t{Read16(&VesaInfo[16])} << 16;
  for (uint32_t i = 0; i < 0x8000; ++i) {
    const auto offset = static_cast<uint16_t>((list & 0xFFFF) + 2 * i);
    const uint8_t* entry = platform::ResolveFarPointer((list & 0xFFFF0000) | offset, 2);
    if (!entry || Read16(entry) == 0xFFFF) return false;
    if (Read16(entry) == mode) return true;
  }
  return false;
}

bool VesaSetMode(uint16_t mode) {
  return platform::BiosVesaSetMode(mode) == platform::kVesaSuccess;
}

bool VesaSetBank(uint16_t bank) {
  return platform::BiosVesaSetWindow(0, bank) == platform::kVesaSuccess;
}

}  // namespace skarnvale
