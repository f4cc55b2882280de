// The video card's VESA BIOS extensions: the controller information with its mode list (kept
// in the video BIOS's ROM at C000h), mode 101h (640x480, 256 colours) with its frame buffer,
// and window A moved over that buffer in 64 KB steps. A machine without them (vesa=0) answers
// as a BIOS that does not know the functions: AX comes back unchanged.
#pragma once

#include <cstdint>

namespace platform {

constexpr uint16_t kVesaSuccess = 0x004F;  // AX after a function that worked
constexpr uint16_t kVesaMode640x480 = 0x101;
constexpr int kVesaWidth = 640;
constexpr int kVesaHeight = 480;

// ---- INT 10h AX=4Fxxh; each returns AX ----
// 4F00h: fills the 256-byte controller information block at `info` ("VESA", the version, the
// name and the mode list as far pointers, the memory in 64 KB blocks).
uint16_t BiosVesaInfo(uint8_t* info);
// 4F02h with BX = mode: sets mode 101h (bit 15 of BX keeps the frame buffer's contents).
uint16_t BiosVesaSetMode(uint16_t mode);
// 4F05h with BH = 0: moves window `window` (BL; only window A, 0, exists) to `position` (DX)
// in units of its 64 KB granularity.
uint16_t BiosVesaSetWindow(uint8_t window, uint16_t position);

// The bytes that the real-mode far pointer `farPointer` (segment in the high word, offset in
// the low word) reaches for `bytes` bytes: conventional memory and the video windows as
// dos::LinearPointer reaches them, or the video BIOS's ROM. Null when they lie in none of
// them. This is how a program follows the pointers of the information block.
const uint8_t* ResolveFarPointer(uint32_t farPointer, uint32_t bytes);

// ---- As the VGA, the renderer and tests see it ----
bool VesaModeActive();
const uint8_t* VesaFrameBuffer();  // 640x480 pixel bytes, row after row
uint8_t* VesaWindow();             // the 64 KB of the frame buffer that window A shows at A000h
uint16_t VesaWindowPosition();

// Internal to the machine: set up with the VGA at boot; a VGA BIOS mode set leaves the mode.
void ResetVesa(bool present);
void LeaveVesaMode();

}  // namespace platform
