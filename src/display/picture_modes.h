// The picture modes besides mode 13h: the unchained 320x240 256-colour mode and the VESA BIOS's
// 640x480 mode, with the colour-table range load they use and the CRT controller's port that
// start-up reads.
#pragma once

#include <array>
#include <cstdint>

namespace skarnvale {

// The CRT controller's index port (its data port is the next one), read by ReadVideoPorts.
extern uint16_t CrtcPort;
// What ClearModeX fills video memory with; SetModeX sets it to 0.
extern uint8_t ModeXFillColour;
// Filled by VesaPresent: the VESA BIOS's controller information. Only the far pointer to the
// mode list at offset 14 is used.
extern std::array<uint8_t, 256> VesaInfo;

constexpr uint16_t kVesa640x480 = 0x101;

// Start-up: reads the CRT controller's port from the BIOS data area.
void ReadVideoPorts();

// The 320x240 mode: mode 13h, a colour cube and grey ramp, chain 4 off, the 480-line clock and
// the CRT controller's values for 240 rows of 128 bytes; video memory cleared.
void SetModeX();
// Fills all four planes with ModeXFillColour.
void ClearModeX();
// Sends `count` colour-table entries (three bytes each) from `buffer`, starting at `first`.
void SetPaletteRange(uint8_t first, int count, const uint8_t* buffer);

bool VesaPresent();
bool VesaModeListed(uint16_t mode);
bool VesaSetMode(uint16_t mode);
bool VesaSetBank(uint16_t bank);

}  // namespace skarnvale
