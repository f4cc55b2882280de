/*
 * Checks the emulated machine core in several areas. These are timer interrupts chained through a
 * program's own handler, the interrupt controller's enable, mask and in-service rules, and the
 * timed event queue. They also include the port write recorder, the BIOS time of day and the
 * parsing of the machine configuration string. Tests swap handlers with GetVector and SetVector
 * and program the timer and controller with Out8. They then let simulated time pass with WaitUntil
 * or Idle and read back counters.
 */
#include "platform/machine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/timer.h"

namespace platform {
namespace {

class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override { Boot(MachineConfig{}, nullptr); }

  // Sends control byte 0x36 to port 0x43, then the divisor to port 0x40 low byte first. Interrupts
  // stay off so that no tick lands between the two halves.
  static void SetTimerDivisor(uint16_t divisor) {
    DisableInterrupts();
    Out8(0x43, 0x36);
    Out8(0x40, static_cast<uint8_t>(divisor & 0xFF));
    Out8(0x40, static_cast<uint8_t>(divisor >> 8));
    EnableInterrupts();
  }
};

// A music player's timer handler: runs at 50 Hz and passes the BIOS its share of the ticks,
// so that the day count keeps 18.2 Hz.
InterruptHandler savedTimer = nullptr;
int fastTicks = 0;
// Adds the fast divisor on each tick and passes a tick to the BIOS whenever the sum reaches 65536.
// The BIOS thus gets 23861/65536 of the 50 Hz ticks, about 18.2 Hz.
uint32_t accumulator = 0;
void FastTimerHandler() {
  ++fastTicks;
  accumulator += 23861;
  if (accumulator >= 65536) {
    accumulator -= 65536;
    savedTimer();  // the BIOS handler ends the interrupt
  } else {
    // Ticks kept from the BIOS must still end the interrupt here, or the controller delivers no
    // further timer interrupts.
    Out8(0x20, 0x20);
  }
}

TEST_F(MachineTest, BiosDayCountKeeps18HzBehindA50HzChainedHandler) {
  fastTicks = 0;
  accumulator = 0;
  savedTimer = GetVector(kTimerVector);
  SetVector(kTimerVector, FastTimerHandler);
  SetTimerDivisor(23861);
  uint32_t biosStart = BiosTickCount();
  // Over 10 s the handler runs 500 times and passes on 500 × 23861 / 65536 ≈ 182 ticks, close to
  // the 182.065 of the standard rate.
  WaitUntil(Now() + 10 * kSecond);
  EXPECT_NEAR(fastTicks, 500, 1);  // 1193182 / 23861 = 50.0 Hz
  EXPECT_NEAR(static_cast<double>(BiosTickCount() - biosStart), 182.065, 1.0);

  // Divisor 0 is 65536: the standard rate again.
  SetVector(kTimerVector, savedTimer);
  SetTimerDivisor(0);
  EXPECT_EQ(PitDivisor(), 65536u);
  biosStart = BiosTickCount();
  WaitUntil(Now() + 10 * kSecond);
  EXPECT_NEAR(static_cast<double>(BiosTickCount() - biosStart), 182.065, 1.0);
}

int ticksSeen = 0;
void CountingHandlerWithEoi() {
  ++ticksSeen;
  Out8(0x20, 0x20);
}
void CountingHandlerWithoutEoi() { ++ticksSeen; }

TEST_F(MachineTest, InterruptsWaitWhileDisabledAndWhileOneIsInService) {
  ticksSeen = 0;
  SetVector(kTimerVector, CountingHandlerWithEoi);
  DisableInterrupts();
  WaitUntil(Now() + kSecond);
  EXPECT_EQ(ticksSeen, 0);
  EnableInterrupts();  // the controller latched one request; the rest were lost
  EXPECT_EQ(ticksSeen, 1);

  // Without the end of interrupt the controller passes on nothing more from that line.
  SetVector(kTimerVector, CountingHandlerWithoutEoi);
  ticksSeen = 0;
  WaitUntil(Now() + kSecond);
  EXPECT_EQ(ticksSeen, 1);
  EXPECT_EQ(PicInService(0) & 1, 1);
}

TEST_F(MachineTest, MaskedLinesAreNotDelivered) {
  ticksSeen = 0;
  SetVector(kTimerVector, CountingHandlerWithEoi);
  // Port 0x21 is the first controller's mask; setting bit 0 masks the timer line and leaves the
  // other bits as PicMask reported them.
  Out8(0x21, static_cast<uint8_t>(PicMask(0) | 0x01));
  WaitUntil(Now() + kSecond);
  EXPECT_EQ(ticksSeen, 0);
  Out8(0x21, static_cast<uint8_t>(PicMask(0) & ~0x01));
  WaitUntil(Now() + kSecond);
  // One unmasked second at the standard rate gives about 18 or 19 ticks.
  EXPECT_NEAR(ticksSeen, 19, 1);
}

TEST_F(MachineTest, EventsFireInTimeOrderAndIdleRunsToTheNextOne) {
  std::vector<std::string> fired;
  EventSlot late = RegisterEvent("late", [&] { fired.push_back("late"); });
  EventSlot early = RegisterEvent("early", [&] { fired.push_back("early"); });
  EventSlot same = RegisterEvent("same", [&] { fired.push_back("same"); });
  Time base = Now();
  ArmEvent(late, base + 3 * kMillisecond);
  ArmEvent(early, base + 2 * kMillisecond);
  ArmEvent(same, base + 3 * kMillisecond);
  // Idle moves time to the earliest armed event and fires only that one.
  Idle();
  EXPECT_EQ(Now(), base + 2 * kMillisecond);
  EXPECT_EQ(fired, std::vector<std::string>{"early"});
  Idle();
  // The second Idle fires both events due at base + 3 ms: late first, then same, which was both
  // registered and armed after it.
  EXPECT_EQ(fired, (std::vector<std::string>{"early", "late", "same"}));
  DisarmEvent(late);
  EXPECT_FALSE(EventArmed(late));
}

TEST_F(MachineTest, PortRecorderSeesEveryWriteWithItsTime) {
  std::vector<std::pair<uint16_t, uint8_t>> writes;
  Time last = -1;
  SetPortRecorder([&](Time when, uint16_t port, uint8_t value) {
    // Times must rise strictly, even for the two halves of one Out16.
    EXPECT_GT(when, last);
    last = when;
    writes.emplace_back(port, value);
  });
  Out8(0x3C8, 5);
  // A 16-bit write is recorded as two byte writes: the low byte 0x0C to 0x3D4, then the high byte
  // 0x12 to 0x3D5.
  Out16(0x3D4, 0x120C);
  SetPortRecorder(nullptr);
  Out8(0x3C8, 6);
  EXPECT_EQ(writes, (std::vector<std::pair<uint16_t, uint8_t>>{{0x3C8, 5}, {0x3D4, 0x0C}, {0x3D5, 0x12}}));
  EXPECT_EQ(In8(0x2E8), 0xFF);  // nothing answers there
}

TEST_F(MachineTest, TimeOfDayFollowsTheDayCountAndStartsWhereConfigured) {
  MachineConfig cfg;
  std::string error;
  // Starts the BIOS clock two seconds before midnight.
  ASSERT_TRUE(ParseMachineConfig("rtc=23:59:58", cfg, &error)) << error;
  Boot(cfg, nullptr);
  TimeOfDay t = GetTimeOfDay();
  EXPECT_EQ(t.hour, 23);
  EXPECT_EQ(t.minute, 59);
  EXPECT_NEAR(t.second, 58, 1);
  WaitUntil(Now() + 3 * kSecond);  // past midnight: the count wraps
  t = GetTimeOfDay();
  EXPECT_EQ(t.hour, 0);
  EXPECT_EQ(t.minute, 0);
  // Just past midnight the day count has restarted near zero; at about 18.2 ticks a second it
  // stays under 40.
  EXPECT_LT(BiosTickCount(), 40u);
}

TEST(MachineConfigTest, ParsesEveryKeyAndRefusesWhatItCannotUse) {
  struct Case {
    const char* text;
    bool ok;
  };
  // dsp takes a digit, a dot and exactly two more digits, and 5.00 is refused. Numbers with
  // trailing text, an hour of 25 and conv=641 are refused as well.
  const Case cases[] = {
      {"", true},          {"xms=156", true},    {"conv=60,vga=0", true}, {"vesa=0,opl=0", true},
      {"mouse=0", true},   {"cpu=286", true},    {"rtc=07:30:00", true},  {"xms=", false},
      {"xms=-1", false},   {"vga=2", false},     {"colour=1", false},     {"rtc=25:00:00", false},
      {"conv=641", false}, {"xms=12abc", false},  {"dsp=2.00", true},      {"dsp=4.13", true},
      {"dsp=2", false},    {"dsp=2.0", false},   {"dsp=5.00", false},     {"dsp=2.0x", false},
  };
  for (const Case& c : cases) {
    MachineConfig cfg;
    std::string error;
    EXPECT_EQ(ParseMachineConfig(c.text, cfg, &error), c.ok) << c.text;
    if (!c.ok) {
      // Every refusal names SKARNVALE_MACHINE in its message.
      EXPECT_NE(error.find("SKARNVALE_MACHINE"), std::string::npos) << c.text;
    }
  }
  MachineConfig cfg;
  ASSERT_TRUE(ParseMachineConfig("xms=157,conv=60,vga=0,mouse=0,cpu=286", cfg, nullptr));
  EXPECT_EQ(cfg.xmsKb, 157);
  EXPECT_EQ(cfg.convKb, 60);
  EXPECT_FALSE(cfg.vga);
  EXPECT_FALSE(cfg.mouse);
  EXPECT_FALSE(cfg.cpu386);
  // With no dsp key the version is left at 0x0405.
  EXPECT_EQ(cfg.dspVersion, 0x0405);
  ASSERT_TRUE(ParseMachineConfig("dsp=2.01", cfg, nullptr));
  // The major number goes in the high byte and the two minor digits in the low byte.
  EXPECT_EQ(cfg.dspVersion, 0x0201);
}

}  // namespace
}  // namespace platform
