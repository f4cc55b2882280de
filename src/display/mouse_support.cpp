#include "display/mouse_support.h"

#include "platform/dos.h"
#include "platform/mouse.h"

namespace skarnvale {

volatile bool MousePresent = false;
volatile bool MouseCursorShown = false;
volatile bool LeftClick = false;
volatile bool RightClick = false;
volatile int16_t ClickX = 0;
volatile int16_t ClickY = 0;
volatile int16_t MickeyY = 0;
volatile bool CursorWanted = false;

namespace {

constexpr uint16_t kMoved = 0x01;
constexpr uint16_t kLeftPressed = 0x02;
constexpr uint16_t kLeftReleased = 0x04;
constexpr uint16_t kRightPressed = 0x08;
constexpr uint16_t kRightReleased = 0x10;
constexpr uint16_t kAllEvents = 0x7F;  // motion and every button's presses and releases

// The driver's vertical motion counter at the previous motion event.
volatile int16_t lastRawY = 0;
platform::dos::ExitStep previousExitStep = nullptr;

// Runs at every end of the program once a mouse was found: passes the chain on and has the
// driver drop the event handler.
void MouseExitStep() {
  platform::dos::SetExitProc(previousExitStep);
  if (MousePresent) platform::mouse::SoftwareReset();
}

}  // namespace

void MouseEventHandler(uint16_t events, uint16_t /*buttons*/, int16_t /*x*/, int16_t /*y*/,
                       int16_t /*rawX*/, int16_t rawY) {
  if (events & kLeftPressed) {
    LeftClick = true;
    platform::mouse::PressInfo press = platform::mouse::GetPressInfo(0);
    ClickX = press.x;
    ClickY = press.y;
  }
  if (events & kLeftReleased) LeftClick = false;
  if (events & kRightPressed) RightClick = true;
  if (events & kRightReleased) RightClick = false;
  if (events & kMoved) {
    CursorWanted = true;
    // 16-bit arithmetic: the raw counter wraps, its differences stay right.
    MickeyY = static_cast<int16_t>(MickeyY + static_cast<int16_t>(rawY - lastRawY));
    lastRawY = rawY;
  }
}

void InitMouse() {
  MousePresent = (platform::mouse::Reset() & 0xFF) != 0;
  if (!MousePresent) return;
  previousExitStep = platform::dos::GetExitProc();
  platform::dos::SetExitProc(MouseExitStep);
  MouseCursorShown = false;
  ClearMouseState();
  platform::mouse::SetEventHandler(kAllEvents, MouseEventHandler);
  CursorWanted = true;
}

void ClearMouseState() {
  MickeyY = 0;
  LeftClick = false;
  RightClick = false;
}

void ShowMouseCursor() {
  if (!MousePresent) return;
  platform::mouse::ShowCursor();
  MouseCursorShown = true;
}

void HideMouseCursor() {
  if (!MousePresent || !MouseCursorShown) return;
  platform::mouse::HideCursor();
  MouseCursorShown = false;
}

void CentreMouse() { platform::mouse::SetPosition(320, 100); }

void ResetMouseSupport() {
  MousePresent = false;
  MouseCursorShown = false;
  ClearMouseState();
  ClickX = 0;
  ClickY = 0;
  CursorWanted = false;
  lastRawY = 0;
  previousExitStep = nullptr;
}

}  // namespace skarnvale
