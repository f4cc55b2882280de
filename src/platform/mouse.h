// The mouse driver. In text mode its coordinates run 0..639 by 0..199, 8 units per cell.
#pragma once

#include <cstdint>

namespace platform::mouse {

// Function 00h: reset. Returns FFFFh when a driver is present (and the button count), else 0.
uint16_t Reset(uint16_t* buttons = nullptr);
void ShowCursor();                        // 01h
void HideCursor();                        // 02h
void SetPosition(int16_t x, int16_t y);   // 04h

struct PressInfo {
  uint16_t buttons = 0;  // buttons down now (bit 0 left, 1 right, 2 middle)
  uint16_t count = 0;    // presses since the last call
  int16_t x = 0, y = 0;  // where the last press was
};
PressInfo GetPressInfo(int button);  // 05h: button 0 left, 1 right, 2 middle

// Event bits: 0 moved, 1 left pressed, 2 left released, 3 right pressed, 4 right released,
// 5 middle pressed, 6 middle released. The handler runs in interrupt context with the event
// bits, the buttons down, the position and the raw motion counters (mickeys).
using EventHandler = void (*)(uint16_t events, uint16_t buttons, int16_t x, int16_t y,
                              int16_t rawX, int16_t rawY);
void SetEventHandler(uint16_t mask, EventHandler handler);  // 0Ch
bool SoftwareReset();                                       // 21h

// The position in driver coordinates and whether the driver shows its cursor.
int16_t X();
int16_t Y();
bool CursorShown();

// Host side: motion in mickeys (8 per 8 units across, 16 per 8 units down), a move to a
// position in driver coordinates, and buttons going down or up.
void HostMotion(int dxMickeys, int dyMickeys);
void HostMoveTo(int16_t x, int16_t y);
void HostButton(int button, bool down);

// Internal to the machine: set up at boot.
void ResetMouse(bool present);

}  // namespace platform::mouse
