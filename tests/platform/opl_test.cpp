#include "platform/opl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/audio.h"
#include "platform/machine.h"

namespace platform {
namespace {

// Register writes as a player makes them: status reads after the number and after the value
// serve as the delay.
void WriteReg(uint8_t reg, uint8_t value, int readsAfterValue = 22) {
  Out8(kOplAddressPort, reg);
  for (int i = 0; i < 6; ++i) In8(kOplAddressPort);
  Out8(kOplDataPort, value);
  for (int i = 0; i < readsAfterValue; ++i) In8(kOplAddressPort);
}

uint8_t Status() {
  return In8(kOplAddressPort);
}

// The detection of a tune player: the status with both timers stopped and flags reset, then
// after timer 1 was started from FFh and 80 ms have passed.
struct Detection {
  uint8_t idle;
  uint8_t afterTimer;
};
Detection Detect() {
  WriteReg(0x04, 0x60, 35);
  WriteReg(0x04, 0x80, 35);
  Detection d{};
  d.idle = Status();
  WriteReg(0x02, 0xFF, 35);
  WriteReg(0x04, 0x21, 35);
  Delay(80);
  d.afterTimer = Status();
  WriteReg(0x04, 0x60, 35);
  WriteReg(0x04, 0x80, 35);
  return d;
}

// The synthesiser alone: no sound card, whose mixer would scale its output.
class OplTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MachineConfig cfg;
    cfg.blaster = "";
    Boot(cfg, nullptr);
  }
};

TEST_F(OplTest, DetectionSeesNoFlagsThenTimer1Ran) {
  Detection d = Detect();
  EXPECT_EQ(d.idle, 0x00);
  EXPECT_EQ(d.afterTimer, 0xC0);
  EXPECT_EQ(Status(), 0x00);  // the closing reset clears the flags again
}

TEST(OplAbsentTest, PortsReadFFhSoDetectionFails) {
  MachineConfig cfg;
  cfg.opl = false;
  Boot(cfg, nullptr);
  Detection d = Detect();
  EXPECT_EQ(d.idle, 0xFF);
  EXPECT_EQ(d.afterTimer, 0xFF);
}

struct TimerCase {
  const char* name;
  uint8_t presetReg;
  uint8_t preset;
  uint8_t start;  // register 04h value that starts the timer unmasked
  uint8_t flag;
  Time period;
};

class OplTimerTest : public OplTest, public ::testing::WithParamInterface<TimerCase> {};

TEST_P(OplTimerTest, FlagRisesWhenTheCountRunsOutAndAgainAfterEachReload) {
  const TimerCase& c = GetParam();
  WriteReg(c.presetReg, c.preset);
  WriteReg(0x04, 0x80);
  Out8(kOplAddressPort, 0x04);
  Out8(kOplDataPort, c.start);
  const Time start = Now();

  // A status read costs one call; these reads land 1 us before and exactly at the overflow.
  WaitUntil(start + c.period - 2 * kMicrosecond);
  EXPECT_EQ(Status(), 0x00);
  EXPECT_EQ(Status(), kOplStatusIrq | c.flag);

  // Resetting the flags leaves the timer counting from its preset again.
  Out8(kOplAddressPort, 0x04);
  Out8(kOplDataPort, 0x80);
  WaitUntil(start + 2 * c.period - 2 * kMicrosecond);
  EXPECT_EQ(Status(), 0x00);
  EXPECT_EQ(Status(), kOplStatusIrq | c.flag);
}

INSTANTIATE_TEST_SUITE_P(Timers, OplTimerTest,
                         ::testing::Values(TimerCase{"Timer1OneCount", 0x02, 0xFF, 0x01,
                                                     kOplStatusTimer1, 80 * kMicrosecond},
                                           TimerCase{"Timer1FullCount", 0x02, 0x00, 0x01,
                                                     kOplStatusTimer1, 256 * 80 * kMicrosecond},
                                           TimerCase{"Timer2SixteenCounts", 0x03, 0xF0, 0x02,
                                                     kOplStatusTimer2, 16 * 320 * kMicrosecond},
                                           TimerCase{"Timer2FullCount", 0x03, 0x00, 0x02,
                                                     kOplStatusTimer2, 256 * 320 * kMicrosecond}),
                         [](const ::testing::TestParamInfo<TimerCase>& p) { return p.param.name; });

TEST_F(OplTest, MaskedTimerRaisesNoFlag) {
  WriteReg(0x02, 0xFF);
  WriteReg(0x03, 0xFF);
  WriteReg(0x04, 0x80);
  WriteReg(0x04, 0x43);  // both running, timer 1 masked
  Delay(1);
  EXPECT_EQ(Status(), kOplStatusIrq | kOplStatusTimer2);
  WriteReg(0x04, 0x63);  // masking timer 2 as well clears its flag
  Delay(1);
  EXPECT_EQ(Status(), 0x00);
}

// The machine's sound output from boot on, and the times of the synthesiser's register writes.
class OplSoundTest : public OplTest {
 protected:
  struct Event {
    Time when;
    uint8_t reg;
    uint8_t value;
  };

  void SetUp() override {
    OplTest::SetUp();
    audio::SetSink([this](const int16_t* frames, size_t count) {
      stream_.insert(stream_.end(), frames, frames + 2 * count);
    });
    SetPortRecorder([this](Time when, uint16_t port, uint8_t value) {
      if (port == kOplAddressPort) reg_ = value;
      if (port == kOplDataPort) writes_.push_back(Event{when, reg_, value});
    });
  }
  void TearDown() override {
    audio::SetSink(nullptr);
    SetPortRecorder(nullptr);
  }

  // Channel c: a sine carrier (the modulator silent) at full level, attack at once, sustained,
  // release at rate `release`.
  static void LoadInstrument(int c, uint8_t release, uint8_t modulatorLevel = 0x3F,
                             uint8_t feedback = 0x00) {
    static constexpr uint8_t kModulator[9] = {0, 1, 2, 8, 9, 10, 16, 17, 18};
    uint8_t op = kModulator[c];
    WriteReg(static_cast<uint8_t>(0x20 + op), 0x21);
    WriteReg(static_cast<uint8_t>(0x23 + op), 0x21);
    WriteReg(static_cast<uint8_t>(0x40 + op), modulatorLevel);
    WriteReg(static_cast<uint8_t>(0x43 + op), 0x00);
    WriteReg(static_cast<uint8_t>(0x60 + op), 0xF0);
    WriteReg(static_cast<uint8_t>(0x63 + op), 0xF0);
    WriteReg(static_cast<uint8_t>(0x80 + op), release);
    WriteReg(static_cast<uint8_t>(0x83 + op), release);
    WriteReg(static_cast<uint8_t>(0xC0 + c), feedback);
  }

  static void KeyOn(int c, int octave, int fnumber) {
    WriteReg(static_cast<uint8_t>(0xA0 + c), static_cast<uint8_t>(fnumber & 0xFF));
    WriteReg(static_cast<uint8_t>(0xB0 + c),
             static_cast<uint8_t>(0x20 | octave << 2 | fnumber >> 8));
  }

  static void KeyOff(int c, int octave, int fnumber) {
    WriteReg(static_cast<uint8_t>(0xB0 + c), static_cast<uint8_t>(octave << 2 | fnumber >> 8));
  }

  // The frame on which a write made at time t lands.
  static size_t FrameOf(Time t) {
    return static_cast<size_t>((t * audio::kSampleRate + kSecond - 1) / kSecond);
  }

  // The frames on which the writes to `reg` landed.
  std::vector<size_t> WriteFrames(uint8_t reg) const {
    std::vector<size_t> frames;
    for (const Event& e : writes_) {
      if (e.reg == reg) frames.push_back(FrameOf(e.when));
    }
    return frames;
  }

  // The largest sample magnitude in frames [from, to).
  int Peak(size_t from, size_t to) const {
    int peak = 0;
    for (size_t i = 2 * from; i < 2 * to && i < stream_.size(); ++i) {
      peak = std::max(peak, std::abs(int{stream_[i]}));
    }
    return peak;
  }

  static size_t Frames(Time t) { return static_cast<size_t>(t * audio::kSampleRate / kSecond); }

  std::vector<int16_t> stream_;
  std::vector<Event> writes_;
  uint8_t reg_ = 0;
};

// A note keyed on by an interrupt handler in the middle of a long wait: the stream renders that
// wait as one block, and the note must start on the sample of its key-on, not at the block's
// start or end; its key-off lets it fade out.
TEST_F(OplSoundTest, NoteSoundsFromItsKeyOnSampleAndDecaysAfterKeyOff) {
  LoadInstrument(0, 0x07);
  EventSlot on = RegisterEvent("key on", [] { KeyOn(0, 4, 577); });
  EventSlot off = RegisterEvent("key off", [] { KeyOff(0, 4, 577); });
  ArmEvent(on, 50 * kMillisecond + 333 * kMicrosecond);
  ArmEvent(off, 250 * kMillisecond + 777 * kMicrosecond);
  WaitUntil(kSecond);

  std::vector<size_t> b0 = WriteFrames(0xB0);
  ASSERT_EQ(b0.size(), 2u);
  const size_t keyOn = b0[0], keyOff = b0[1];
  ASSERT_GE(stream_.size(), 2 * Frames(kSecond));

  EXPECT_EQ(Peak(0, keyOn), 0);
  size_t firstSound = keyOn;
  while (firstSound < keyOff && stream_[2 * firstSound] == 0) ++firstSound;
  EXPECT_LE(firstSound - keyOn, Frames(kMillisecond));
  EXPECT_GT(Peak(keyOn, keyOn + Frames(5 * kMillisecond)), 2000);

  int held = Peak(keyOff - Frames(10 * kMillisecond), keyOff);
  EXPECT_GT(held, 2000);
  int fading = Peak(keyOff + Frames(20 * kMillisecond), keyOff + Frames(30 * kMillisecond));
  EXPECT_GT(fading, 0);
  EXPECT_LT(fading, held);
  EXPECT_EQ(Peak(keyOff + Frames(600 * kMillisecond), Frames(kSecond)), 0);
}

// The stream is produced in blocks while the machine runs and in pieces of any size when a host
// asks for it (before it sleeps): the sound must not depend on where the cuts fall.
TEST_F(OplSoundTest, TheStreamDoesNotDependOnWhereItIsCut) {
  auto play = [this](Time flushEvery) {
    OplTest::SetUp();
    stream_.clear();
    audio::SetSink([this](const int16_t* frames, size_t count) {
      stream_.insert(stream_.end(), frames, frames + 2 * count);
    });
    LoadInstrument(0, 0x05);
    EventSlot on = RegisterEvent("key on", [] { KeyOn(0, 4, 577); });
    EventSlot off = RegisterEvent("key off", [] { KeyOff(0, 4, 577); });
    ArmEvent(on, 10 * kMillisecond + 77 * kMicrosecond);
    ArmEvent(off, 90 * kMillisecond + 5 * kMicrosecond);
    EventSlot flush = -1;
    flush = RegisterEvent("flush", [&flush, flushEvery] {
      audio::Flush(Now());
      ArmEvent(flush, Now() + flushEvery);
    });
    if (flushEvery > 0) ArmEvent(flush, flushEvery);
    WaitUntil(200 * kMillisecond);
    audio::SetSink(nullptr);
    return stream_;
  };
  const std::vector<int16_t> blocks = play(0);
  ASSERT_EQ(blocks.size(), 2 * Frames(200 * kMillisecond));
  EXPECT_EQ(play(333 * kMicrosecond), blocks);
  EXPECT_EQ(play(7 * kMillisecond + 1), blocks);
}

// A device produces ahead of the machine (its thread busy elsewhere): a write the machine then
// makes for a moment already produced takes effect on the first frame not yet produced.
TEST_F(OplSoundTest, AWriteForAMomentAlreadyProducedTakesEffectAtOnce) {
  LoadInstrument(0, 0x07);
  KeyOn(0, 4, 577);
  WaitUntil(100 * kMillisecond);
  audio::Flush(Now());
  audio::ProduceAhead(Frames(100 * kMillisecond));  // up to 200 ms
  WaitUntil(120 * kMillisecond);
  KeyOff(0, 4, 577);
  WaitUntil(kSecond);
  const size_t ahead = Frames(200 * kMillisecond);
  const int held = Peak(Frames(100 * kMillisecond), Frames(110 * kMillisecond));
  EXPECT_GT(held, 2000);
  EXPECT_GE(Peak(ahead - Frames(10 * kMillisecond), ahead), held * 9 / 10);  // still held
  int fading = Peak(ahead + Frames(20 * kMillisecond), ahead + Frames(30 * kMillisecond));
  EXPECT_LT(fading, Peak(ahead - Frames(10 * kMillisecond), ahead));
  EXPECT_EQ(Peak(ahead + Frames(600 * kMillisecond), Frames(kSecond)), 0);
}

// Nine additive voices at full level, both operators loud, drive the chip to its own limit; the
// stream must still have headroom left.
TEST_F(OplSoundTest, NineVoicesAtFullLevelStayBelowFullScale) {
  static constexpr int kNotes[9][2] = {{2, 363}, {3, 432}, {3, 514}, {3, 647}, {4, 385},
                                       {4, 458}, {4, 577}, {5, 408}, {5, 485}};
  for (int c = 0; c < 9; ++c) {
    LoadInstrument(c, 0x03, 0x00, 0x0F);  // additive, feedback 7
    KeyOn(c, kNotes[c][0], kNotes[c][1]);
  }
  WaitUntil(Now() + kSecond);
  int peak = Peak(0, stream_.size() / 2);
  EXPECT_LT(peak, 32767);
  EXPECT_GT(peak, 16000);
}

// Without a sink nothing is rendered, but the writes still reach the chip: a note keyed on then
// sounds once a sink is attached.
TEST_F(OplSoundTest, WritesMadeWithoutASinkReachTheChip) {
  audio::SetSink(nullptr);
  WaitUntil(kSecond);
  LoadInstrument(0, 0x07);
  KeyOn(0, 4, 577);
  WaitUntil(2 * kSecond);
  audio::SetSink([this](const int16_t* frames, size_t count) {
    stream_.insert(stream_.end(), frames, frames + 2 * count);
  });
  WaitUntil(2 * kSecond + 100 * kMillisecond);
  EXPECT_GT(Peak(0, stream_.size() / 2), 2000);
}

}  // namespace
}  // namespace platform
