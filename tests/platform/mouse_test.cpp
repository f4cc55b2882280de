/*
 * Exercises the emulated mouse driver from both ends. On the host side, input comes in through
 * HostMoveTo, HostMotion and HostButton. On the program side, the tests call reset, position,
 * press counts, the cursor counter and an event handler. Host input becomes reports sent no closer
 * than 10 ms apart, so tests that look at reports let time pass with Deliver or Idle first.
 * RecordingHandler appends every handler call, with its interrupt state and time, to the shared
 * calls list, which SetUp clears.
 */
#include "platform/mouse.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/machine.h"

namespace platform::mouse {
namespace {

struct Call {
  uint16_t events, buttons;
  // x and y arrive rounded to the 8-unit cell, while rawX and rawY are running mickey counters
  // that SetPosition does not reset.
  int16_t x, y, rawX, rawY;
  bool inInterrupt;
  Time when;
};
std::vector<Call> calls;

void RecordingHandler(uint16_t events, uint16_t buttons, int16_t x, int16_t y, int16_t rawX,
                      int16_t rawY) {
  calls.push_back({events, buttons, x, y, rawX, rawY, InInterrupt(), Now()});
}

class MouseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    calls.clear();
    Boot(MachineConfig{}, nullptr);
  }

  // Lets the mouse send every report it holds (one each 10 ms).
  static void Deliver() { Delay(100); }

  static void Install(uint16_t mask = 0x7F) {
    // A Reset result of 0xFFFF means a driver is present; the default mask 0x7F asks for every
    // event bit the tests use.
    ASSERT_EQ(Reset(), 0xFFFF);
    SetEventHandler(mask, RecordingHandler);
  }
};

TEST_F(MouseTest, ResetReportsTwoButtonsAndCentresTheHiddenCursor) {
  SetPosition(8, 8);
  uint16_t buttons = 0;
  EXPECT_EQ(Reset(&buttons), 0xFFFF);
  EXPECT_EQ(buttons, 2);
  EXPECT_EQ(X(), 320);
  EXPECT_EQ(Y(), 96);  // 100 in the cell of row 13
  EXPECT_FALSE(CursorShown());
}

TEST_F(MouseTest, PositionsAreClampedAndRoundedToTheCell) {
  struct Case {
    int16_t x, y, wantX, wantY;
  };
  // Positions are kept inside 0..639 and 0..199, then rounded down to a multiple of 8. For example
  // 319, 101 gives 312, 96 and 700, 500 gives 632, 192.
  const Case cases[] = {
      {0, 0, 0, 0},     {7, 7, 0, 0},        {8, 15, 8, 8},       {319, 101, 312, 96},
      {639, 199, 632, 192}, {-5, -1, 0, 0}, {700, 500, 632, 192},
  };
  Install();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
    SetPosition(c.x, c.y);
    EXPECT_EQ(X(), c.wantX);
    EXPECT_EQ(Y(), c.wantY);
    // The same limits and rounding must hold when the host moves the pointer there.
    HostMoveTo(c.x, c.y);
    Deliver();
    EXPECT_EQ(X(), c.wantX);
    EXPECT_EQ(Y(), c.wantY);
  }
}

TEST_F(MouseTest, ClickAtTheFirstCellArrivesInsideIt) {
  Install();
  HostMoveTo(5, 6);
  HostButton(0, true);
  Deliver();
  // The move and the press arrive as two separate reports.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].events, 0x01);  // moved
  EXPECT_EQ(calls[1].events, 0x02);  // left pressed
  EXPECT_EQ(calls[1].buttons, 0x01);
  EXPECT_EQ(calls[1].x, 0);
  EXPECT_EQ(calls[1].y, 0);
  // The handler is called from inside the interrupt.
  EXPECT_TRUE(calls[1].inInterrupt);
  PressInfo info = GetPressInfo(0);
  EXPECT_EQ(info.buttons, 0x01);
  EXPECT_EQ(info.count, 1);
  EXPECT_EQ(info.x, 0);
  EXPECT_EQ(info.y, 0);
  EXPECT_EQ(GetPressInfo(0).count, 0);  // counted since the last call
}

TEST_F(MouseTest, EachButtonChangeIsItsOwnEvent) {
  struct Case {
    int button;
    uint16_t pressed, released, down;
  };
  // Button n reports its press as 0x02 shifted left by 2n, its release as 0x04 shifted left by 2n,
  // and 1 << n among the buttons down. For button 1 that gives 0x08, 0x10 and 0x02.
  const Case cases[] = {{0, 0x02, 0x04, 0x01}, {1, 0x08, 0x10, 0x02}, {2, 0x20, 0x40, 0x04}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    calls.clear();
    // Reboots for each button so that press counts and reports from the previous one do not mix
    // in.
    Boot(MachineConfig{}, nullptr);
    Install();
    HostButton(c.button, true);
    HostButton(c.button, true);  // no change, no event
    HostButton(c.button, false);
    Deliver();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].events, c.pressed);
    EXPECT_EQ(calls[0].buttons, c.down);
    EXPECT_EQ(calls[1].events, c.released);
    EXPECT_EQ(calls[1].buttons, 0);
    EXPECT_EQ(GetPressInfo(c.button).count, 1);
  }
}

// A tap whose press and release the host hands over at once still reaches a program that looks
// at the buttons between its waits: the reports come a mouse's report interval apart, and
// motion in between travels in one report.
TEST_F(MouseTest, ReportsComeNoCloserThanTheReportInterval) {
  Install();
  Delay(5);
  const Time start = Now();
  HostMoveTo(100, 40);
  HostButton(0, true);
  HostButton(0, false);
  HostMotion(4, 0);
  HostMotion(4, 0);
  HostMoveTo(200, 80);
  bool sawDown = false;
  // Polls between Idle steps as a program would; sawDown shows the press was visible before the
  // release report came.
  while (Now() < start + 100 * kMillisecond) {
    Idle();
    sawDown = sawDown || GetPressInfo(0).buttons == 1;
  }
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].events, 0x01);
  EXPECT_EQ(calls[1].events, 0x02);
  EXPECT_EQ(calls[2].events, 0x04);
  EXPECT_EQ(calls[3].events, 0x01);
  EXPECT_EQ(calls[3].x, 200);
  // The two HostMotion steps of 4 sum to rawX 8, while HostMoveTo moves x to 200 without adding to
  // the raw count.
  EXPECT_EQ(calls[3].rawX, 8);
  EXPECT_TRUE(sawDown);
  for (size_t i = 1; i < calls.size(); ++i) {
    // Consecutive reports are 10 ms apart, within less than a millisecond.
    EXPECT_GE(calls[i].when - calls[i - 1].when, 10 * kMillisecond);
    EXPECT_LT(calls[i].when - calls[i - 1].when, 11 * kMillisecond);
  }
  EXPECT_LT(calls[0].when - start, kMillisecond);  // the first report after a quiet time at once
}

TEST_F(MouseTest, HandlerSeesOnlyTheEventsOfItsMask) {
  Install(0x02);
  HostMotion(8, 0);
  HostButton(0, true);
  HostButton(0, false);
  Deliver();
  ASSERT_EQ(calls.size(), 1u);
  // Mask 0x02 lets only the left press through; the motion and the release are dropped.
  EXPECT_EQ(calls[0].events, 0x02);
}

TEST_F(MouseTest, MotionMovesByMickeysAndCountsThemRaw) {
  Install();
  SetPosition(320, 96);
  // 32 mickeys down become 16 units while 8 mickeys left become 8 units, so vertical motion takes
  // twice as many mickeys.
  HostMotion(0, 32);
  Deliver();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].events, 0x01);
  EXPECT_EQ(calls[0].rawY, 32);
  EXPECT_EQ(calls[0].rawX, 0);
  EXPECT_EQ(calls[0].y, 112);  // 16 units down
  EXPECT_EQ(calls[0].x, 320);

  HostMotion(-8, 0);
  Deliver();
  EXPECT_EQ(X(), 312);  // 8 units left
  EXPECT_EQ(calls.back().rawX, -8);

  // Fractions of a unit add up.
  SetPosition(0, 0);
  // Sixteen single mickeys sum to 8 units, so leftover half units carry between reports. rawY goes
  // on from 32 to 48.
  for (int i = 0; i < 16; ++i) {
    HostMotion(0, 1);
    Deliver();
  }
  EXPECT_EQ(Y(), 8);
  EXPECT_EQ(calls.back().rawY, 48);
}

TEST_F(MouseTest, RawCountersWrapAtSixteenBits) {
  Install();
  HostMotion(0, 30000);
  Deliver();
  HostMotion(0, 30000);
  Deliver();
  ASSERT_EQ(calls.size(), 2u);
  // 30000 plus 30000 is 60000, which the 16-bit counter holds as 60000 − 65536 = −5536.
  EXPECT_EQ(calls[1].rawY, static_cast<int16_t>(60000 - 65536));
  EXPECT_EQ(Y(), 192);  // clamped at the bottom row
}

TEST_F(MouseTest, CursorCounterNeedsAShowForEveryHide) {
  Install();
  EXPECT_FALSE(CursorShown());
  ShowCursor();
  EXPECT_TRUE(CursorShown());
  ShowCursor();  // the counter stops at 0
  HideCursor();
  EXPECT_FALSE(CursorShown());
  HideCursor();
  ShowCursor();
  EXPECT_FALSE(CursorShown());  // hidden twice, shown once
  ShowCursor();
  EXPECT_TRUE(CursorShown());
}

TEST_F(MouseTest, SoftwareResetRemovesTheHandlerAndHidesTheCursor) {
  Install();
  ShowCursor();
  // SoftwareReset returns true when a mouse is present and drops the handler set by Install.
  EXPECT_TRUE(SoftwareReset());
  EXPECT_FALSE(CursorShown());
  HostButton(0, true);
  HostMotion(5, 5);
  Deliver();
  // With the handler gone, the press and motion reach no one.
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(GetPressInfo(0).buttons, 0x01);  // the driver still follows the mouse
}

TEST_F(MouseTest, WithoutAMouseNothingAnswers) {
  MachineConfig cfg;
  cfg.mouse = false;
  Boot(cfg, nullptr);
  uint16_t buttons = 7;
  // With cfg.mouse false, Reset returns 0 and sets the button count to 0, and neither later calls
  // nor host input have any effect.
  EXPECT_EQ(Reset(&buttons), 0);
  EXPECT_EQ(buttons, 0);
  SetEventHandler(0x7F, RecordingHandler);
  ShowCursor();
  EXPECT_FALSE(CursorShown());
  HostMoveTo(100, 100);
  HostMotion(10, 10);
  HostButton(0, true);
  Delay(10);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(GetPressInfo(0).count, 0);
  EXPECT_FALSE(SoftwareReset());
}

}  // namespace
}  // namespace platform::mouse
