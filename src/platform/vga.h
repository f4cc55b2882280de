// The VGA: video memory, the BIOS video services, the registers (DAC, attribute controller,
// sequencer, CRT controller, input status) and the display timing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/machine.h"

namespace platform {

constexpr size_t kTextMemorySize = 32768;      // segment B800h: the 200-row text page
constexpr size_t kGraphicsMemorySize = 262144;  // four planes of 64 KB
constexpr size_t kFontMemorySize = 8 * 256 * 32;  // character generator blocks 0..7

// Video memory. Graphics memory byte 4 * offset + plane is plane `plane` at `offset`, so mode
// 13h's screen is the plain linear first 64000 bytes.
uint8_t* TextMemory();
uint8_t* GraphicsMemory();

// The 64 KB window at A000h as the processor sees it: graphics memory's first 64 KB (mode 13h's
// linear bytes), or in the VESA mode the frame buffer's bank that window A shows. In the
// unchained mode a write lands in planes, so it goes through WriteVideo.
uint8_t* VideoWindow();
// A processor write at A000h:offset through the VGA's write logic: with chain 4 the byte lands
// at that linear offset; unchained, in every plane the map mask (sequencer register 2) enables,
// at the same offset; in the VESA mode, in window A's bank of the frame buffer.
void WriteVideo(uint16_t offset, uint8_t value);
// `count` such writes of one value from `offset` on (a string store), wrapping within the window.
void FillVideo(uint16_t offset, uint8_t value, uint32_t count);

// ---- Video BIOS ----
void BiosSetMode(uint8_t mode);  // 03h (80x25 colour text) and 13h (320x200x256)
uint8_t BiosCurrentMode();
// The BIOS data area's word at 0040h:0063h: the CRT controller's index port (3D4h with a colour
// display; its data port is the next one).
uint16_t BiosCrtcPort();
void BiosSetCursorShape(uint16_t shape);  // high byte start line, low byte end line
uint16_t BiosCursorShape();
void BiosSetCursorPosition(uint8_t row, uint8_t column);  // page 0
void BiosGetCursorPosition(uint8_t& row, uint8_t& column);

struct DisplayCombination {
  uint8_t al = 0;         // 1Ah when the function is supported
  uint8_t active = 0;     // 08h: VGA with analog colour display
  uint8_t alternate = 0;
};
DisplayCombination BiosReadDisplayCombination();  // INT 10h AX=1A00h

// INT 10h AX=1110h: load `count` characters from `first`, `bytesPerChar` bytes each, into
// character generator block `block`, and adjust the display to that height.
void BiosLoadUserFont(const uint8_t* data, int count, int first, int bytesPerChar, int block);

// Character output of the BIOS in mode 13h: 8x8 cells on a 40x25 grid, in a colour.
void BiosWriteCharacter(uint8_t ch, uint8_t colour, int count);  // INT 10h AH=09h at the cursor
void BiosTeletype(uint8_t ch, uint8_t colour);                   // INT 10h AH=0Eh

// ---- Registers as the renderer and tests see them ----
const std::array<uint8_t, 768>& DacPalette();  // 6-bit components
uint8_t AttributeRegister(uint8_t index);
uint8_t CrtcRegister(uint8_t index);
uint8_t SequencerRegister(uint8_t index);
uint8_t MiscOutputRegister();
const uint8_t* FontMemory();  // block b, character c at b * 8192 + c * 32, 32 bytes per char
// A 256-colour mode: mode 13h, the unchained 320x240 mode made from it, or the VESA mode.
bool GraphicsModeActive();

// ---- Timing ----
// The display's frame period: 449 lines of 31.78 us (70.086 Hz) in the 400-line modes (text and
// mode 13h); 525 lines (59.94 Hz) when the miscellaneous output register selects 480 lines
// (both sync polarities negative, as the unchained 320x240 mode sets it) and in the VESA mode.
// A change of timing starts a new frame at once.
Time FramePeriod();
// Frames completed since boot: counts the starts of vertical retrace.
uint64_t FrameCounter();
// The value of the input status register 3DAh at time t.
uint8_t InputStatusAt(Time t);

// Internal to the machine: set up at boot (with the VESA BIOS, present unless vesa=0); the VESA
// BIOS's mode set hands the display over to its frame buffer.
void ResetVga(bool present);
void EnterVesaDisplay();

}  // namespace platform
