#include "platform/mouse.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>

#include "platform/machine.h"

namespace platform::mouse {
namespace {

constexpr uint8_t kMouseVector = 0x74;  // IRQ 12
constexpr int kMouseIrq = 12;
constexpr int kButtons = 3;  // left, right, middle; the reset reports the two of a plain mouse
constexpr int kMaxX = 639, kMaxY = 199;
constexpr int kCell = 8;
// Mickeys per 8 units of position.
constexpr int64_t kMickeysPer8X = 8, kMickeysPer8Y = 16;

constexpr uint16_t kMoved = 0x01;

// A PS/2 mouse reports at most 100 times a second; the driver sees one report per interrupt.
// A press and a release that the host hands over at the same moment therefore reach the
// program 10 ms apart, and whatever waits for a click sees it.
constexpr Time kReportInterval = 10 * kMillisecond;

// What the mouse reports to the driver, one interrupt each: motion (mickeys, and where the
// host's pointer now is, when it knows), or one button going down or up.
struct Packet {
  enum class Kind { kMotion, kButton } kind;
  int64_t dx = 0, dy = 0;  // kMotion: mickeys
  bool placed = false;     // kMotion: the position below replaces the one the mickeys give
  int64_t x = 0, y = 0;
  int button = 0;  // kButton
  bool down = false;
};

struct Driver {
  bool present = false;
  std::deque<Packet> packets;  // waiting for the driver's interrupt
  EventSlot report = -1;       // the mouse's next report
  Time lastReport = 0;
  bool reported = false;       // a report was ever made
  int x = 320, y = 100;
  int64_t remainderX = 0, remainderY = 0;  // mickeys * 8 not yet turned into units
  uint16_t rawX = 0, rawY = 0;             // motion counters, wrapping
  int cursor = -1;                         // shown at 0
  uint16_t buttons = 0;
  std::array<PressInfo, kButtons> presses{};
  uint16_t mask = 0;
  EventHandler handler = nullptr;
};
Driver driver;

int16_t Reported(int value) { return static_cast<int16_t>(value & ~(kCell - 1)); }

// Turns mickeys into units, keeping the fraction for the next motion.
int64_t Units(int64_t mickeys, int64_t mickeysPer8, int64_t& remainder) {
  int64_t total = remainder + mickeys * kCell;
  int64_t units = total / mickeysPer8;
  remainder = total - units * mickeysPer8;
  return units;
}

void Place(int64_t x, int64_t y) {
  driver.x = static_cast<int>(std::clamp<int64_t>(x, 0, kMaxX));
  driver.y = static_cast<int>(std::clamp<int64_t>(y, 0, kMaxY));
}

// Applies a packet to the driver's state; returns the event bits it gives.
uint16_t Apply(const Packet& p) {
  switch (p.kind) {
    case Packet::Kind::kMotion: {
      int oldX = driver.x, oldY = driver.y;
      bool counted = p.dx != 0 || p.dy != 0;
      driver.rawX = static_cast<uint16_t>(driver.rawX + static_cast<uint16_t>(p.dx));
      driver.rawY = static_cast<uint16_t>(driver.rawY + static_cast<uint16_t>(p.dy));
      int64_t ux = Units(p.dx, kMickeysPer8X, driver.remainderX);
      int64_t uy = Units(p.dy, kMickeysPer8Y, driver.remainderY);
      if (p.placed) {
        Place(p.x, p.y);
      } else {
        Place(driver.x + ux, driver.y + uy);
      }
      return counted || driver.x != oldX || driver.y != oldY ? kMoved : 0;
    }
    case Packet::Kind::kButton: {
      auto bit = static_cast<uint16_t>(1u << p.button);
      if (((driver.buttons & bit) != 0) == p.down) return 0;
      driver.buttons = static_cast<uint16_t>(driver.buttons ^ bit);
      if (p.down) {
        PressInfo& info = driver.presses[static_cast<size_t>(p.button)];
        ++info.count;
        info.x = Reported(driver.x);
        info.y = Reported(driver.y);
      }
      // Bits 1/2 left, 3/4 right, 5/6 middle: pressed, then released.
      return static_cast<uint16_t>(1u << (1 + 2 * p.button + (p.down ? 0 : 1)));
    }
  }
  return 0;
}

// The mouse sends its next report now, or when its report interval has passed.
void ScheduleReport() {
  if (driver.packets.empty() || EventArmed(driver.report)) return;
  Time due = driver.reported ? driver.lastReport + kReportInterval : Now();
  ArmEvent(driver.report, std::max(due, Now()));
}

void Report() {
  driver.lastReport = Now();
  driver.reported = true;
  RaiseIrq(kMouseIrq);
}

// The driver's interrupt handler: one packet per interrupt, then the program's handler.
void DriverInterrupt() {
  uint16_t events = 0;
  if (!driver.packets.empty()) {
    events = Apply(driver.packets.front());
    driver.packets.pop_front();
  }
  Out8(0xA0, 0x20);
  Out8(0x20, 0x20);
  uint16_t wanted = static_cast<uint16_t>(events & driver.mask);
  if (driver.handler && wanted != 0) {
    driver.handler(wanted, driver.buttons, Reported(driver.x), Reported(driver.y),
                   static_cast<int16_t>(driver.rawX), static_cast<int16_t>(driver.rawY));
  }
  ScheduleReport();
}

void Queue(const Packet& p) {
  if (!driver.present) return;
  // Motion that the driver has not seen yet travels in one report, as a mouse sums it.
  if (p.kind == Packet::Kind::kMotion && !driver.packets.empty() &&
      driver.packets.back().kind == Packet::Kind::kMotion) {
    Packet& last = driver.packets.back();
    last.dx = std::clamp<int64_t>(last.dx + p.dx, INT32_MIN, INT32_MAX);
    last.dy = std::clamp<int64_t>(last.dy + p.dy, INT32_MIN, INT32_MAX);
    if (p.placed) {
      last.placed = true;
      last.x = p.x;
      last.y = p.y;
    }
    return;
  }
  driver.packets.push_back(p);
  ScheduleReport();
}

// What functions 00h and 21h both reset: the cursor hidden in the middle, no handler, no
// press counts, the motion counters at 0.
void ResetSoftware() {
  driver.x = 320;
  driver.y = 100;
  driver.remainderX = driver.remainderY = 0;
  driver.rawX = driver.rawY = 0;
  driver.cursor = -1;
  driver.presses = {};
  driver.mask = 0;
  driver.handler = nullptr;
}

}  // namespace

uint16_t Reset(uint16_t* buttons) {
  Service();
  if (buttons) *buttons = driver.present ? 2 : 0;
  if (!driver.present) return 0;
  ResetSoftware();
  return 0xFFFF;
}

void ShowCursor() {
  Service();
  if (driver.present && driver.cursor < 0) ++driver.cursor;
}

void HideCursor() {
  Service();
  if (driver.present && driver.cursor > INT16_MIN) --driver.cursor;
}

void SetPosition(int16_t x, int16_t y) {
  Service();
  if (driver.present) Place(x, y);
}

PressInfo GetPressInfo(int button) {
  Service();
  PressInfo result;
  if (!driver.present) return result;
  result.buttons = driver.buttons;
  if (button < 0 || button >= kButtons) return result;
  PressInfo& info = driver.presses[static_cast<size_t>(button)];
  result.count = info.count;
  result.x = info.x;
  result.y = info.y;
  info.count = 0;
  return result;
}

void SetEventHandler(uint16_t mask, EventHandler handler) {
  Service();
  if (!driver.present) return;
  driver.mask = mask;
  driver.handler = handler;
}

bool SoftwareReset() {
  Service();
  if (!driver.present) return false;
  ResetSoftware();
  return true;
}

int16_t X() { return driver.present ? Reported(driver.x) : 0; }
int16_t Y() { return driver.present ? Reported(driver.y) : 0; }
bool CursorShown() { return driver.present && driver.cursor == 0; }

void HostMotion(int dxMickeys, int dyMickeys) {
  Packet p{Packet::Kind::kMotion};
  p.dx = dxMickeys;
  p.dy = dyMickeys;
  Queue(p);
}

void HostMoveTo(int16_t x, int16_t y) {
  Packet p{Packet::Kind::kMotion};
  p.placed = true;
  p.x = x;
  p.y = y;
  Queue(p);
}

void HostButton(int button, bool down) {
  if (button < 0 || button >= kButtons) return;
  Packet p{Packet::Kind::kButton};
  p.button = button;
  p.down = down;
  Queue(p);
}

void ResetMouse(bool present) {
  driver = Driver{};
  driver.present = present;
  driver.report = RegisterEvent("mouse report", Report);
  if (present) SetVector(kMouseVector, DriverInterrupt);
}

}  // namespace platform::mouse
