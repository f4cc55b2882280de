// Mouse support: the event handler registered with the mouse driver turns presses into
// pending clicks and motion into scroll steps; the foreground loops poll the flags.
#pragma once

#include <cstdint>

namespace skarnvale {

extern volatile bool MousePresent;
extern volatile bool MouseCursorShown;
extern volatile bool LeftClick;
extern volatile bool RightClick;
extern volatile int16_t ClickX;
extern volatile int16_t ClickY;
extern volatile int16_t MickeyY;
extern volatile bool CursorWanted;

void InitMouse();
// The handler InitMouse registers with the driver (event mask 7Fh); it runs in interrupt
// context with the event bits, the buttons down, the position and the raw motion counters.
void MouseEventHandler(uint16_t events, uint16_t buttons, int16_t x, int16_t y, int16_t rawX,
                       int16_t rawY);
void ClearMouseState();
void ShowMouseCursor();
void HideMouseCursor();
void CentreMouse();

// Back to the state at start-up (tests).
void ResetMouseSupport();

}  // namespace skarnvale
