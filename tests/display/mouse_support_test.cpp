/*
 * Tests the mouse support code against an emulated driver. Each test boots a machine, with or
 * without a mouse, clears the module's state and turns program termination into an exception. Host
 * calls queue button and motion input, which the driver passes to the handler through interrupts
 * during platform delays. The tests then check the click flags, the click position, MickeyY,
 * CursorWanted and the cursor's visibility.
 */
#include "display/mouse_support.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/mouse.h"

namespace skarnvale {
namespace {

namespace mouse = platform::mouse;

// Carries the exit code, so Halt unwinds back into the test instead of ending the process.
struct Terminated {
  int code;
};
[[noreturn]] void ThrowOnTerminate(int code) {
  throw Terminated{code};
}

class MouseSupportTest : public ::testing::Test {
 protected:
  // Every test starts with a mouse, and WithoutADriverEverythingIsANoOp boots again without one.
  void SetUp() override {
    Start(true);
    platform::SetTerminateHandler(&ThrowOnTerminate);
  }
  // Clears the handler so termination outside these tests is not turned into a throw.
  void TearDown() override { platform::SetTerminateHandler(nullptr); }

  // ResetMouseSupport runs after each boot, so globals left by an earlier test do not carry over.
  static void Start(bool withMouse) {
    platform::MachineConfig cfg;
    cfg.mouse = withMouse;
    platform::Boot(cfg, nullptr);
    ResetMouseSupport();
  }
  // The driver's interrupts run inside platform calls; the mouse reports every 10 ms.
  static void Deliver() { platform::Delay(50); }
};

TEST_F(MouseSupportTest, InitMouseInstallsTheHandlerWithTheCursorHiddenAndWanted) {
  // Flags are preset to nonzero values so the test shows that InitMouse clears them.
  LeftClick = true;
  RightClick = true;
  MickeyY = 12;
  const platform::dos::ExitStep before = platform::dos::GetExitProc();
  InitMouse();
  EXPECT_TRUE(MousePresent);
  EXPECT_FALSE(MouseCursorShown);
  EXPECT_FALSE(mouse::CursorShown());
  EXPECT_TRUE(CursorWanted);
  EXPECT_FALSE(LeftClick);
  EXPECT_FALSE(RightClick);
  EXPECT_EQ(MickeyY, 0);
  // InitMouse inserts its own step into the exit chain.
  EXPECT_NE(platform::dos::GetExitProc(), before);

  mouse::HostButton(0, true);
  Deliver();
  EXPECT_TRUE(LeftClick);

  // Moving to the corner first shows that CentreMouse moves the cursor rather than finding it
  // there.
  mouse::HostMoveTo(0, 0);
  Deliver();
  CentreMouse();
  EXPECT_EQ(mouse::X(), 320);
  EXPECT_EQ(mouse::Y(), 96);  // 100, in the driver's cell units
}

TEST_F(MouseSupportTest, EventBitsAreTestedPressBeforeRelease) {
  struct Case {
    uint16_t events;
    bool left, right;
  };
  // Bit 0x02 is left press, 0x04 left release, 0x08 right press and 0x10 right release. A press is
  // tested before its release, so 0x06 sets LeftClick and then clears it.
  const Case cases[] = {
      {0x02, true, false},  {0x06, false, false}, {0x08, false, true},
      {0x18, false, false}, {0x0A, true, true},   {0x60, false, false},  // middle: ignored
  };
  InitMouse();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.events);
    // Each case starts from cleared flags, so only its own event bits count.
    ClearMouseState();
    MouseEventHandler(c.events, 0, 0, 0, 0, 0);
    EXPECT_EQ(LeftClick, c.left);
    EXPECT_EQ(RightClick, c.right);
  }
}

TEST_F(MouseSupportTest, AHeldButtonStaysAPendingClickAndAReleaseCancelsIt) {
  struct Case {
    int button;
    volatile bool* flag;
  };
  const Case cases[] = {{0, &LeftClick}, {1, &RightClick}};
  InitMouse();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    mouse::HostButton(c.button, true);
    Deliver();
    // The button is held for a second, with motion afterwards, to show that neither time nor
    // movement drops the pending click.
    platform::WaitUntil(platform::Now() + platform::kSecond);
    mouse::HostMotion(8, 8);
    Deliver();
    EXPECT_TRUE(*c.flag);
    mouse::HostButton(c.button, false);
    Deliver();
    EXPECT_FALSE(*c.flag);

    // A consumer that handled the click while the button was still down sees no second one.
    mouse::HostButton(c.button, true);
    Deliver();
    *c.flag = false;
    mouse::HostMotion(0, 8);
    mouse::HostButton(c.button, false);
    Deliver();
    EXPECT_FALSE(*c.flag);
  }
}

TEST_F(MouseSupportTest, ClickPositionLiesInTheCellOfThePress) {
  struct Case {
    int column, row;
  };
  const Case cases[] = {{1, 1}, {80, 25}, {40, 13}, {2, 24}};
  InitMouse();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.column << "," << c.row);
    // The press lands inside the cell: column 40, row 13 gives pixel (317, 99), and 317 / 8 + 1 =
    // 40.
    mouse::HostMoveTo(static_cast<int16_t>((c.column - 1) * 8 + 5),
                      static_cast<int16_t>((c.row - 1) * 8 + 3));
    // The press, the release and the later move are all queued before one delivery, so ClickX and
    // ClickY must keep the press position.
    mouse::HostButton(0, true);
    mouse::HostButton(0, false);
    mouse::HostMoveTo(100, 100);  // motion after the press does not move it
    Deliver();
    EXPECT_EQ(ClickX / 8 + 1, c.column);
    EXPECT_EQ(ClickY / 8 + 1, c.row);
  }
}

TEST_F(MouseSupportTest, MickeyYAccumulatesRawVerticalDifferences) {
  InitMouse();
  mouse::HostMotion(0, 32);
  Deliver();
  EXPECT_EQ(MickeyY, 32);
  // Horizontal motion is not counted: 32 - 10 = 22.
  mouse::HostMotion(3, -10);
  Deliver();
  EXPECT_EQ(MickeyY, 22);

  // After a clear only the motion since counts, also across the raw counter's wrap.
  ClearMouseState();
  mouse::HostMotion(0, 30000);
  Deliver();
  // The clear between the two motions resets the baseline, so the second 30000 counts alone even
  // though the raw total of 60000 wraps.
  ClearMouseState();
  mouse::HostMotion(0, 30000);
  Deliver();
  EXPECT_EQ(MickeyY, 30000);

  ClearMouseState();
  CursorWanted = false;
  // Horizontal motion alone sets CursorWanted again while MickeyY stays 0.
  mouse::HostMotion(16, 0);
  Deliver();
  EXPECT_EQ(MickeyY, 0);
  EXPECT_TRUE(CursorWanted);
}

TEST_F(MouseSupportTest, HidingTwiceHidesTheDriverCursorOnce) {
  InitMouse();
  HideMouseCursor();  // never shown: the driver is not asked
  ShowMouseCursor();
  EXPECT_TRUE(MouseCursorShown);
  EXPECT_TRUE(mouse::CursorShown());
  HideMouseCursor();
  HideMouseCursor();
  EXPECT_FALSE(MouseCursorShown);
  EXPECT_FALSE(mouse::CursorShown());
  ShowMouseCursor();  // one show undoes the one hide the driver saw
  EXPECT_TRUE(mouse::CursorShown());
}

TEST_F(MouseSupportTest, WithoutADriverEverythingIsANoOp) {
  Start(false);
  InitMouse();
  EXPECT_FALSE(MousePresent);
  EXPECT_FALSE(CursorWanted);
  // With no driver, InitMouse installs no exit step.
  EXPECT_EQ(platform::dos::GetExitProc(), nullptr);
  ShowMouseCursor();
  EXPECT_FALSE(MouseCursorShown);
  HideMouseCursor();
  ClearMouseState();
  CentreMouse();
  mouse::HostButton(0, true);
  mouse::HostButton(1, true);
  mouse::HostMotion(0, 40);
  Deliver();
  EXPECT_FALSE(LeftClick);
  EXPECT_FALSE(RightClick);
  EXPECT_EQ(MickeyY, 0);
  EXPECT_FALSE(CursorWanted);
}

// Records that the exit chain reached a step installed before InitMouse.
bool earlierStepRan = false;
void EarlierStep() {
  earlierStepRan = true;
}

TEST_F(MouseSupportTest, ExitStepPassesTheChainOnAndResetsTheDriver) {
  earlierStepRan = false;
  platform::dos::SetExitProc(&EarlierStep);
  InitMouse();
  ShowMouseCursor();
  ASSERT_TRUE(mouse::CursorShown());
  // Halt runs the exit steps. The mouse step must call the earlier step and reset the driver,
  // which hides the cursor and removes the handler.
  EXPECT_THROW(platform::dos::Halt(0), Terminated);
  EXPECT_TRUE(earlierStepRan);
  EXPECT_FALSE(mouse::CursorShown());
  mouse::HostButton(0, true);
  Deliver();
  EXPECT_FALSE(LeftClick);  // the handler is gone
}

}  // namespace
}  // namespace skarnvale
