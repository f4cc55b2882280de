/*
 * Tests the FM tune player on an emulated PC: chip detection, the register reset, the timer rate,
 * and how lines, patterns, the order list, effects, master volume and fades become register
 * writes. Most tests build a tune from text entries of channel, note, instrument and effect, then
 * start it through SoundTest::Start. They run timer interrupts and compare one music tick's
 * writes, a register's history or the notes keyed on. Parameterised suites list each case with the
 * writes it expects.
 */
#include "sound/tune_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/timer.h"
#include "sound/music_control.h"
#include "sound/settings.h"
#include "sound/sound_test.h"
#include "common/ended.h"

namespace skarnvale::test {
namespace {

using KeyOnList = std::vector<std::pair<int, std::string>>;
using Writes = std::vector<std::pair<uint8_t, uint8_t>>;  // register, value

// Drops the tick information so that writes compare as (register, value) pairs.
Writes RegistersOf(const std::vector<RegisterWrite>& list) {
  Writes out;
  for (const RegisterWrite& w : list) out.emplace_back(w.reg, w.value);
  return out;
}

// Every line of a pattern holds the same entry.
Pattern EveryLine(const std::string& entry) {
  Pattern pattern;
  for (int line = 0; line < 64; ++line) pattern.push_back({line, {entry}});
  return pattern;
}

Tune OneLine(int speed, std::vector<std::string> entries,
             std::vector<Instrument> instruments = {kLead, kOrgan}) {
  Tune tune;
  tune.speed = speed;
  tune.instruments = std::move(instruments);
  tune.orders = {0};
  tune.patterns = {{{0, std::move(entries)}}};
  return tune;
}

// ---- Detection, register reset, timer --------------------------------------------------------

struct DetectionCase {
  bool chip;
  uint8_t startResult;
  size_t resetWrites;  // register writes after the detection's own six
};

class DetectionTest : public ::testing::TestWithParam<DetectionCase> {};

TEST_P(DetectionTest, ProbesTheTimerStatusAndHooksTheTimerEitherWay) {
  // With the chip, the probe is followed by the 214-register reset and StartTune returns 0.
  // Without it, nothing follows the probe and StartTune returns 1. The timer is hooked in both
  // cases.
  const DetectionCase& c = GetParam();
  platform::MachineConfig config;
  config.opl = c.chip;
  BootMachine(config);
  struct Write {
    platform::Time when;
    uint8_t reg, value;
  };
  std::vector<Write> log;
  uint8_t pending = 0;
  platform::SetPortRecorder([&](platform::Time when, uint16_t port, uint8_t value) {
    if (port == 0x388) pending = value;
    if (port == 0x389) log.push_back({when, pending, value});
  });
  InstallMusicTimer();
  platform::SetPortRecorder(nullptr);

  ASSERT_EQ(log.size(), 6 + c.resetWrites);
  // The six probe writes to registers 04h and 02h, in order.
  const std::pair<uint8_t, uint8_t> probe[] = {{0x04, 0x60}, {0x04, 0x80}, {0x02, 0xFF},
                                               {0x04, 0x21}, {0x04, 0x60}, {0x04, 0x80}};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(log[i].reg, probe[i].first) << i;
    EXPECT_EQ(log[i].value, probe[i].second) << i;
  }
  EXPECT_GE(log[4].when - log[3].when, 80 * platform::kMillisecond);  // timer 1 has run out
  // The divisor is 23861 while the timer is hooked; TimerRateTest treats 500 of these interrupts
  // as ten seconds. It is 65536 once the timer is given back.
  EXPECT_EQ(platform::PitDivisor(), 23861u);
  EXPECT_EQ(StartTune(BuildImage(OneLine(6, {"0 A-4 1"})).data()), c.startResult);
  StopTune();
  RemoveMusicTimer();
  EXPECT_EQ(platform::PitDivisor(), 65536u);
}

INSTANTIATE_TEST_SUITE_P(Synthesiser, DetectionTest,
                         ::testing::Values(DetectionCase{true, 0, 214},
                                           DetectionCase{false, 1, 0}));

TEST(TunePlayerTimerTest, StartTuneNeedsTheTimerHooked) {
  BootMachine(platform::MachineConfig{});
  InstallMusicTimer();
  RemoveMusicTimer();
  // StartTune returns 2 once RemoveMusicTimer has unhooked the timer, and no tune is left playing.
  EXPECT_EQ(StartTune(BuildImage(OneLine(6, {"0 A-4 1"})).data()), 2);
  EXPECT_FALSE(IsTunePlaying());
}

TEST(TunePlayerTimerTest, ExitStepSilencesTheChipRestoresTheTimerAndPassesOn) {
  BootMachine(platform::MachineConfig{});
  platform::SetTerminateHandler(ThrowEnded);
  // These are static because the exit step lambda captures nothing. The tune player's step is
  // installed after this one, so earlierStepRan can only be set if that step passed control on.
  static bool earlierStepRan;
  static platform::dos::ExitStep chainBefore;
  earlierStepRan = false;
  chainBefore = platform::dos::GetExitProc();
  platform::dos::SetExitProc([] {
    platform::dos::SetExitProc(chainBefore);
    earlierStepRan = true;
  });
  InstallMusicTimer();
  std::vector<uint8_t> image = BuildImage(OneLine(6, {"0 A-4 1"}));
  ASSERT_EQ(StartTune(image.data()), 0);
  // Lets the tune play first, so the exit step silences a chip that is sounding.
  platform::Delay(100);
  int resetWrites = 0;
  platform::SetPortRecorder([&](platform::Time, uint16_t port, uint8_t) {
    if (port == 0x389) ++resetWrites;
  });
  EXPECT_THROW(platform::dos::Halt(0), Ended);
  platform::SetPortRecorder(nullptr);
  platform::SetTerminateHandler(nullptr);
  // The exit step writes the same 214-register reset, restores the divisor and ends the tune.
  EXPECT_EQ(resetWrites, 214);
  EXPECT_FALSE(IsTunePlaying());
  EXPECT_EQ(platform::PitDivisor(), 65536u);
  EXPECT_TRUE(earlierStepRan);
}

class TunePlayerTest : public SoundTest {};

TEST_F(TunePlayerTest, RegisterResetWritesEveryRegisterOnceWithTheChipsSettlingTime) {
  ports.clear();
  // Interrupts are off so that no timer tick adds writes to the reset being measured.
  platform::DisableInterrupts();
  StopTune();
  platform::EnableInterrupts();
  const std::vector<PortWrite>& log = ports;
  ASSERT_EQ(log.size(), 2u * 214);
  for (size_t i = 0; i < log.size(); i += 2) {
    // Registers 20h to F5h (20h + 213) in order, each as its number on 388h followed by its value
    // on 389h. 43h-54h get 3Fh and every other register gets 0.
    int reg = 0x20 + static_cast<int>(i / 2);
    EXPECT_EQ(log[i].port, 0x388);
    EXPECT_EQ(log[i].value, reg);
    EXPECT_EQ(log[i + 1].port, 0x389);
    EXPECT_EQ(log[i + 1].value, (reg >= 0x43 && reg <= 0x54) ? 0x3F : 0x00) << std::hex << reg;
    // Six status reads after the register number, twenty-two after the value.
    EXPECT_GE(log[i + 1].when - log[i].when, 6 * platform::kCallCost);
    if (i + 2 < log.size()) {
      EXPECT_GE(log[i + 2].when - log[i + 1].when, 22 * platform::kCallCost);
    }
  }
}

// A tune of one line per tick keys a note on at every music tick.
struct RateCase {
  bool slowTimer;
  int musicTicksIn10Seconds;
};

class TimerRateTest : public SoundTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(TimerRateTest, MusicTicksFollowTheTuneAndTheBiosClockKeeps18Point2Hz) {
  Tune tune;
  tune.speed = 1;
  // Speed 1 keys A-4 on every music tick. The fast timer gives one music tick per interrupt (500
  // in ten seconds) and the slow one about 182. The BIOS count advances about 182 in either case.
  tune.slowTimer = GetParam().slowTimer;
  tune.instruments = {kLead};
  tune.orders = {0};
  tune.patterns = {EveryLine("0 A-4 1")};
  ASSERT_EQ(Start(tune), 0);
  uint32_t biosBefore = platform::BiosTickCount();
  RunTicks(500);  // ten seconds of timer interrupts
  EXPECT_NEAR(static_cast<double>(KeyOns(0).size()), GetParam().musicTicksIn10Seconds, 1);
  EXPECT_NEAR(platform::BiosTickCount() - biosBefore, 182, 1);
}

INSTANTIATE_TEST_SUITE_P(Rates, TimerRateTest,
                         ::testing::Values(RateCase{false, 500}, RateCase{true, 182}));

// ---- Lines and events -----------------------------------------------------------------------

// Channel entries come out as key-off, the instrument's eleven registers, the level, the
// frequency and the key-on, at the channel's operators.
struct ChannelCase {
  int channel;
  int op;  // modulator operator offset
};

class NoteTrafficTest : public SoundTest, public ::testing::WithParamInterface<ChannelCase> {};

TEST_P(NoteTrafficTest, NoteWithInstrumentWritesItsRegistersInOrder) {
  int c = GetParam().channel;
  int op = GetParam().op;
  // Channel c's instrument goes to the operators at op (modulator) and op + 3 (carrier): 0, 9 and
  // 18 for channels 0, 4 and 8.
  ASSERT_EQ(Start(OneLine(6, {std::to_string(c) + " A#3 1"})), 0);
  RunTicks(1);
  std::vector<RegisterWrite> tick = TickWrites(1);
  ASSERT_EQ(tick.size(), 15u);
  EXPECT_EQ(tick[0].reg, 0xB0 + c);
  EXPECT_EQ(tick[0].value & 0x20, 0);
  auto at = [&](int reg) { return static_cast<uint8_t>(reg); };
  // Instrument bytes land in pairs, the second byte on the modulator and the first on the carrier:
  // kLead's 21h, 31h give 20h←31h and 23h←21h. Byte 8 goes to C0h, and bytes 9 and 10 go to E3h
  // and E0h.
  Writes expected = {
      {at(0x20 + op), 0x31}, {at(0x23 + op), 0x21},
      {at(0x40 + op), 0x1A}, {at(0x43 + op), 0x50},
      {at(0x60 + op), 0xE3}, {at(0x63 + op), 0xF2},
      {at(0x80 + op), 0x65}, {at(0x83 + op), 0x54},
      {at(0xE0 + op), 0x02}, {at(0xE3 + op), 0x01},
      {at(0xC0 + c), 0x06},  {at(0x43 + op), 0x50},  // volume 47 at master volume 64
      {at(0xA0 + c), 0x63},  {at(0xB0 + c), 0x2E}};  // A sharp: F-number 611, octave 3
  EXPECT_EQ(RegistersOf({tick.begin() + 1, tick.end()}), expected);
}

INSTANTIATE_TEST_SUITE_P(Channels, NoteTrafficTest,
                         ::testing::Values(ChannelCase{0, 0}, ChannelCase{4, 9},
                                           ChannelCase{8, 18}));

TEST_F(TunePlayerTest, KeyOffWithAnInstrumentLoadsItAndLeavesTheChannelSilent) {
  Tune tune = OneLine(1, {"0 A-4 1"});
  tune.patterns[0].push_back({1, {"0 OFF 2"}});
  ASSERT_EQ(Start(tune), 0);
  RunTicks(3);
  Writes expected = {{0xB0, 0x12},  // A-4 keyed off: octave 4, F-number bits 8-9 = 2
                     {0x20, 0x32}, {0x23, 0x22}, {0x40, 0x9A}, {0x43, 0x48},
                     {0x60, 0xE4}, {0x63, 0xF3}, {0x80, 0x66}, {0x83, 0x55},
                     {0xE0, 0x03}, {0xE3, 0x00}, {0xC0, 0x07}};
  EXPECT_EQ(RegistersOf(TickWrites(2)), expected);
  EXPECT_TRUE(TickWrites(3).empty());
  EXPECT_EQ(KeyOns(0), (KeyOnList{{1, "A-4"}}));
}

TEST_F(TunePlayerTest, EachTuneStartsWithoutTheInstrumentsOfTheTuneBefore) {
  ASSERT_EQ(Start(OneLine(6, {"0 A-4 2"}, {kOrgan})), 0);
  RunTicks(1);
  // The next tune uses instrument 2 without defining it: only its own instrument 1 loads.
  ASSERT_EQ(Start(OneLine(6, {"0 C-5 2", "1 C-5 1"}, {kLead})), 0);
  RunTicks(1);
  int instrumentWrites = 0;
  for (const RegisterWrite& w : TickWrites(1)) instrumentWrites += (w.reg & 0xE0) == 0x20;
  EXPECT_EQ(instrumentWrites, 2);  // channel 1's 20h and 23h
  // Channel 0's instrument 2 is not defined in this tune, so none of its operator registers are
  // written. 21h is channel 1's modulator, holding kLead's 31h.
  EXPECT_EQ(chip[0x21], 0x31);
  EXPECT_EQ(KeyOns(0), (KeyOnList{{1, "C-5"}}));
}

struct SpeedCase {
  std::string effect;
  int nextLineTick;
};

class SetSpeedTest : public SoundTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(SetSpeedTest, SetSpeedDecidesWhenTheNextLinePlays) {
  Tune tune = OneLine(6, {"0 A-4 1 " + GetParam().effect});
  tune.patterns[0].push_back({1, {"0 C-5 1"}});
  ASSERT_EQ(Start(tune), 0);
  RunTicks(GetParam().nextLineTick + 2);
  EXPECT_EQ(KeyOns(0), (KeyOnList{{1, "A-4"}, {GetParam().nextLineTick, "C-5"}}));
}

INSTANTIATE_TEST_SUITE_P(Speeds, SetSpeedTest,
                         ::testing::Values(SpeedCase{"F00", 257},  // speed 0: 256 ticks
                                           SpeedCase{"F01", 2}, SpeedCase{"F03", 4}));

// ---- Patterns and the order list -------------------------------------------------------------

struct BreakCase {
  std::string effect;
  KeyOnList channel0;  // within the first 8 ticks
  bool entryAfterBreakPlays;
};

class PatternBreakTest : public SoundTest, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(PatternBreakTest, BreakPlaysTheNextPatternFromTheFirstStoredLineAtOrAfterIt) {
  Tune tune;
  tune.speed = 2;
  tune.instruments = {kLead};
  tune.orders = {0, 1};
  tune.patterns = {
      {{0, {"0 A-4 1", "1 --- 0 " + GetParam().effect, "2 C-5 1"}}, {1, {"0 B-4 1"}}},
      {{1, {"0 D-4 1"}}, {4, {"0 E-4 1"}}, {63, {"0 G-4 1"}}},
  };
  ASSERT_EQ(Start(tune), 0);
  RunTicks(8);
  KeyOnList channel0;
  for (const auto& keyOn : KeyOns(0)) {
    if (keyOn.first <= 8) channel0.push_back(keyOn);
  }
  EXPECT_EQ(channel0, GetParam().channel0);
  EXPECT_EQ(!KeyOns(2).empty(), GetParam().entryAfterBreakPlays);
}

// The line holding a break lasts one tick longer (3 ticks at speed 2).
INSTANTIATE_TEST_SUITE_P(
    Breaks, PatternBreakTest,
    ::testing::Values(BreakCase{"D03", {{1, "A-4"}, {6, "E-4"}}, false},  // lines 3, 4
                      BreakCase{"D00", {{1, "A-4"}, {6, "D-4"}}, false},  // lines 0, 1
                      BreakCase{"D63", {{1, "A-4"}, {4, "G-4"}, {6, "A-4"}}, false},
                      BreakCase{"D64", {{1, "A-4"}, {3, "B-4"}}, true},  // ignored
                      BreakCase{"D99", {{1, "A-4"}, {3, "B-4"}}, true}));

struct OrderCase {
  const char* name;
  std::vector<uint8_t> orders;
  std::vector<Pattern> patterns;
  bool rotate;
  int ticks;
  KeyOnList channel0;
  int songEndTick;  // the tick in which rotation was asked for; 0 = never
};

class OrderListTest : public SoundTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(OrderListTest, PatternsFollowTheOrderListAndItsWrapsAndJumpsEndTheSong) {
  const OrderCase& c = GetParam();
  // RotationPending is sampled after each tick, so songEndTick is the first tick after which it is
  // set. With RotateMusic false it must stay unset.
  RotateMusic = c.rotate;
  Tune tune;
  tune.speed = 1;
  tune.instruments = {kLead};
  tune.orders = c.orders;
  tune.patterns = c.patterns;
  ASSERT_EQ(Start(tune), 0);
  int songEndTick = 0;
  for (int tick = 1; tick <= c.ticks; ++tick) {
    RunTicks(1);
    if (RotationPending && songEndTick == 0) songEndTick = tick;
  }
  EXPECT_EQ(KeyOns(0), c.channel0);
  EXPECT_EQ(songEndTick, c.songEndTick);
}

// Each of these patterns lasts 64 ticks at speed 1, so order n starts at tick 64n + 1. The song
// end is flagged in the last tick before a wrap or a jump: 128 for two orders, 192 when Jump(1)
// follows three, and 64 when Jump(2) follows the first.
const Pattern kPatternA = {{0, {"0 A-4 1"}}};
const Pattern kPatternB = {{0, {"0 B-4 1"}}};
const Pattern kPatternC = {{0, {"0 C-5 1"}}};

INSTANTIATE_TEST_SUITE_P(
    Orders, OrderListTest,
    ::testing::Values(
        OrderCase{"Wrap",
                  {0, 1},
                  {kPatternA, kPatternB},
                  true,
                  130,
                  {{1, "A-4"}, {65, "B-4"}, {129, "A-4"}},
                  128},
        OrderCase{"WrapWithoutRotation",
                  {0, 1},
                  {kPatternA, kPatternB},
                  false,
                  130,
                  {{1, "A-4"}, {65, "B-4"}, {129, "A-4"}},
                  0},
        OrderCase{"JumpBack",
                  {0, 1, 2, Jump(1)},
                  {kPatternA, kPatternB, kPatternC},
                  true,
                  194,
                  {{1, "A-4"}, {65, "B-4"}, {129, "C-5"}, {193, "B-4"}},
                  192},
        OrderCase{"JumpForward",
                  {0, Jump(2), 1},
                  {kPatternA, kPatternB},
                  true,
                  66,
                  {{1, "A-4"}, {65, "B-4"}},
                  64},
        // An empty pattern is 64 silent lines.
        OrderCase{"EmptyPattern",
                  {0, 1, 0},
                  {{{0, {"0 A-4 1"}}, {63, {"0 B-4 1"}}}, {}},
                  false,
                  193,
                  {{1, "A-4"}, {64, "B-4"}, {129, "A-4"}, {192, "B-4"}, {193, "A-4"}},
                  0},
        // The data after a pattern's last stored line (here pattern 1's) is not played.
        OrderCase{"LastStoredLine",
                  {0},
                  {kPatternA, {{5, {"0 C-5 1"}}}},
                  false,
                  70,
                  {{1, "A-4"}, {65, "A-4"}},
                  0}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- Effects --------------------------------------------------------------------------------

struct SlideCase {
  const char* name;
  std::string from, to;
  int speed;
  Writes perTick;  // B0h and A0h written in the ticks of the sliding line
};

class ToneSlideTest : public SoundTest, public ::testing::WithParamInterface<SlideCase> {};

TEST_P(ToneSlideTest, ToneSlideKeysNothingOnAndStopsExactlyOnTheNote) {
  const SlideCase& c = GetParam();
  Tune tune = OneLine(20, {"0 " + c.from + " 1"});
  tune.patterns[0].push_back({1, {"0 " + c.to + " 0 3" + std::to_string(c.speed)}});
  ASSERT_EQ(Start(tune), 0);
  RunTicks(40);
  Writes slide;
  for (int tick = 21; tick <= 40; ++tick) {
    for (const auto& w : RegistersOf(TickWrites(tick))) slide.push_back(w);
  }
  // UpAcrossTheOctave starts from C-4 as octave 5, F-number 342, and steps 10 a tick: 352 (A0h
  // 60h), 362, 372, 382, then D-5's 385 (81h) instead of 392. Overshoot reaches 647 (287h) in one
  // tick without passing it, and AlreadyThere writes A-4's 577 (241h) once.
  EXPECT_EQ(slide, c.perTick);
  EXPECT_EQ(KeyOns(0), (KeyOnList{{1, c.from}}));
}

// C-4 (F-number 686) and octave 5 at F-number 342 are the same pitch value, 1720.
INSTANTIATE_TEST_SUITE_P(
    Slides, ToneSlideTest,
    ::testing::Values(SlideCase{"UpAcrossTheOctave",
                                "C-4",
                                "D-5",
                                10,
                                {{0xB0, 0x35},
                                 {0xA0, 0x60},
                                 {0xB0, 0x35},
                                 {0xA0, 0x6A},
                                 {0xB0, 0x35},
                                 {0xA0, 0x74},
                                 {0xB0, 0x35},
                                 {0xA0, 0x7E},
                                 {0xB0, 0x35},
                                 {0xA0, 0x81}}},
                      SlideCase{"Down",
                                "D-5",
                                "C-4",
                                10,
                                {{0xB0, 0x35},
                                 {0xA0, 0x77},
                                 {0xB0, 0x35},
                                 {0xA0, 0x6D},
                                 {0xB0, 0x35},
                                 {0xA0, 0x63},
                                 {0xB0, 0x35},
                                 {0xA0, 0x59},
                                 {0xB0, 0x35},
                                 {0xA0, 0x56}}},
                      SlideCase{"Overshoot", "A-4", "B-4", 99, {{0xB0, 0x32}, {0xA0, 0x87}}},
                      SlideCase{"AlreadyThere", "A-4", "A-4", 5, {{0xB0, 0x32}, {0xA0, 0x41}}}),
    [](const auto& p) { return std::string(p.param.name); });

struct PortamentoCase {
  std::string effect;
  int pitchStep;
};

class PortamentoTest : public SoundTest, public ::testing::WithParamInterface<PortamentoCase> {};

TEST_P(PortamentoTest, PortamentoMovesThePitchEveryTickOfItsLine) {
  Tune tune = OneLine(3, {"0 A-4 1 " + GetParam().effect});
  tune.patterns[0].push_back({1, {"0 --- 0 000"}});
  ASSERT_EQ(Start(tune), 0);
  RunTicks(6);
  std::vector<std::pair<int, uint8_t>> expected;
  for (int tick = 1; tick <= 3; ++tick) {
    expected.emplace_back(tick, static_cast<uint8_t>((577 + tick * GetParam().pitchStep) & 0xFF));
  }
  std::vector<std::pair<int, uint8_t>> slides = History(0xA0);
  slides.erase(slides.begin());  // the key-on's own frequency
  EXPECT_EQ(slides, expected);
  EXPECT_EQ(chip[0xB0], 0x32);  // still keyed on, octave 4
}

INSTANTIATE_TEST_SUITE_P(Portamento, PortamentoTest,
                         ::testing::Values(PortamentoCase{"105", 5}, PortamentoCase{"203", -3}));

struct VolumeSlideCase {
  int parameter;
  std::vector<std::vector<uint8_t>> carrierLevels;  // per tick of the line (speed 4)
};

class VolumeSlideTest : public SoundTest, public ::testing::WithParamInterface<VolumeSlideCase> {};

TEST_P(VolumeSlideTest, VolumeSlidesStayWithinTheLevelsAndEndWithTheLine) {
  // A51 lowers the attenuation by one a tick (4Fh down to 4Ch). A60 lowers it by ten with 40h as
  // the floor. A50 writes nothing beyond the note, and A49 goes straight to 7Fh.
  Tune tune = OneLine(4, {"0 A-4 1 A" + std::to_string(GetParam().parameter)});
  tune.patterns[0].push_back({1, {"0 --- 0 000"}});
  ASSERT_EQ(Start(tune), 0);
  RunTicks(8);
  std::vector<std::vector<uint8_t>> levels(8);
  for (const auto& [tick, value] : History(0x43)) levels[tick - 1].push_back(value);
  std::vector<std::vector<uint8_t>> expected = GetParam().carrierLevels;
  expected.resize(8);  // nothing once the next line has started
  EXPECT_EQ(levels, expected);
}

// Instrument 1 starts at volume 47 (attenuation 16) with key scale level bits 40h; the note
// writes its level twice (the instrument, then the key-on's volume) before the slide's first.
INSTANTIATE_TEST_SUITE_P(
    Slides, VolumeSlideTest,
    ::testing::Values(VolumeSlideCase{49, {{0x50, 0x50, 0x7F}, {0x7F}, {0x7F}, {0x7F}}},
                      VolumeSlideCase{50, {{0x50, 0x50}}},
                      VolumeSlideCase{51, {{0x50, 0x50, 0x4F}, {0x4E}, {0x4D}, {0x4C}}},
                      VolumeSlideCase{60, {{0x50, 0x50, 0x46}, {0x40}, {0x40}, {0x40}}}));

struct SetVolumeCase {
  uint8_t masterVolume;
  int instrument;
  int parameter;
  uint8_t carrier;
  int modulator;  // -1: not written
};

class SetVolumeTest : public SoundTest, public ::testing::WithParamInterface<SetVolumeCase> {};

TEST_P(SetVolumeTest, SetVolumeScalesByTheMasterVolumeAndCapsAtTheLoudest) {
  const SetVolumeCase& c = GetParam();
  // C sets the carrier's volume, scaled by the master volume, with 63 as the loudest. C20 at 64
  // gives attenuation 63 - 20 = 43 (2Bh), written as 40h | 2Bh = 6Bh, while C63, C64 and C99 all
  // give 40h. Only instrument 2, whose two operators both sound, also gets a modulator level.
  SetMasterVolume(c.masterVolume);
  ASSERT_EQ(Start(OneLine(
                6, {"0 A-4 " + std::to_string(c.instrument) + " C" + std::to_string(c.parameter)})),
            0);
  RunTicks(1);
  EXPECT_EQ(History(0x43).back().second, c.carrier);
  std::vector<std::pair<int, uint8_t>> modulator = History(0x40);
  if (c.modulator < 0) {
    EXPECT_EQ(modulator.size(), 1u);  // only the instrument's own level
  } else {
    EXPECT_EQ(modulator.back().second, c.modulator);
  }
}

INSTANTIATE_TEST_SUITE_P(Volumes, SetVolumeTest,
                         ::testing::Values(SetVolumeCase{64, 1, 63, 0x40, -1},
                                           SetVolumeCase{64, 1, 64, 0x40, -1},
                                           SetVolumeCase{64, 1, 99, 0x40, -1},
                                           SetVolumeCase{64, 1, 20, 0x6B, -1},
                                           SetVolumeCase{32, 1, 63, 0x60, -1},  // 63 scaled to 31
                                           SetVolumeCase{64, 2, 99, 0x40, 0x80}));

// ---- Master volume and fades -----------------------------------------------------------------

TEST_F(TunePlayerTest, ReapplyingTheMasterVolumeScalesTheWrittenLevelsAgain) {
  ASSERT_EQ(Start(OneLine(6, {"0 A-4 1", "3 A-4 2"})), 0);
  RunTicks(1);
  // The nine carrier level registers in the order they are rewritten, channel 8 down to channel 0.
  const uint8_t kCarriers[] = {0x55, 0x54, 0x53, 0x4D, 0x4C, 0x4B, 0x45, 0x44, 0x43};
  uint8_t before[256];
  std::copy(std::begin(chip), std::end(chip), before);
  writes.clear();
  // Reapplying the same 64 rewrites every carrier but changes no value.
  SetMasterVolume(64);
  std::vector<uint8_t> carriers;
  for (const RegisterWrite& w : writes) {
    if (std::find(std::begin(kCarriers), std::end(kCarriers), w.reg) != std::end(kCarriers)) {
      carriers.push_back(w.reg);
    }
  }
  EXPECT_EQ(carriers, std::vector<uint8_t>(std::begin(kCarriers), std::end(kCarriers)));
  for (int reg : {0x43, 0x4B, 0x48}) EXPECT_EQ(chip[reg], before[reg]) << std::hex << reg;

  // Each call scales the levels already on the chip, so two calls at 32 compound. A value above 64
  // is refused: 65 writes nothing and leaves MasterVolume at 32.
  SetMasterVolume(32);
  EXPECT_EQ(chip[0x43], 0x68);  // volume 47 -> 23
  EXPECT_EQ(chip[0x4B], 0x64);  // volume 55 -> 27, on both operators of the additive voice
  EXPECT_EQ(chip[0x48], 0xA4);
  SetMasterVolume(32);
  EXPECT_EQ(chip[0x43], 0x74);  // 23 -> 11
  writes.clear();
  SetMasterVolume(65);
  EXPECT_TRUE(writes.empty());
  EXPECT_EQ(MasterVolume, 32);
}

struct FadeCase {
  uint8_t from, target;
  uint16_t ticks;
  int completionTick;
  uint8_t volumeTickBefore;  // the master volume after the tick before completion
};

class FadeTest : public SoundTest, public ::testing::WithParamInterface<FadeCase> {};

TEST_P(FadeTest, FadeReachesItsTargetOnTheTickItPassesIt) {
  const FadeCase& c = GetParam();
  Tune silent;
  silent.orders = {0};
  // The silent tune has no notes of its own, so the only interrupt writes come from the fade.
  ASSERT_EQ(Start(silent), 0);
  SetMasterVolume(c.from);
  FadeMasterVolume(c.target, c.ticks);
  // begin is the tick count when the fade starts, so begin + completionTick names, in TickWrites'
  // numbering, the tick where the fade ends.
  int begin = CurrentInterrupt() - startInterrupt;
  // In the first two cases the volume already equals the target a tick early (32 after 32 ticks,
  // 64 after 16), yet the fade runs one more tick and reapplies. 64 to 0 over 3 ticks stands at 1
  // before its final tick.
  RunTicks(c.completionTick - 1);
  EXPECT_EQ(MasterVolume, c.volumeTickBefore);
  RunTicks(1);
  EXPECT_EQ(MasterVolume, c.target);
  EXPECT_FALSE(TickWrites(begin + c.completionTick).empty());  // the last re-application
  RunTicks(1);
  EXPECT_TRUE(TickWrites(begin + c.completionTick + 1).empty());
  EXPECT_TRUE(IsTunePlaying());
}

INSTANTIATE_TEST_SUITE_P(Fades, FadeTest,
                         ::testing::Values(FadeCase{64, 32, 32, 33, 32},  // 1.0 per tick
                                           FadeCase{32, 64, 16, 17, 64},  // 2.0 per tick up
                                           FadeCase{64, 0, 3, 4, 1}));    // 21.33 per tick

struct ImpossibleFadeCase {
  const char* name;
  bool playing;
  uint8_t target;
  uint16_t ticks;
};

class ImpossibleFadeTest : public SoundTest,
                           public ::testing::WithParamInterface<ImpossibleFadeCase> {};

TEST_P(ImpossibleFadeTest, AFadeThatCannotBeMadeStopsTheMusic) {
  ASSERT_EQ(Start(OneLine(6, {"0 A-4 1"})), 0);
  RunTicks(2);
  // Fading after the tune has stopped, over zero ticks, to the current volume or to above 64 ends
  // the music with the 214-write register reset. It leaves MasterVolume at 64 and writes nothing
  // in later ticks.
  if (!GetParam().playing) StopTune();
  writes.clear();
  FadeMasterVolume(GetParam().target, GetParam().ticks);
  EXPECT_FALSE(IsTunePlaying());
  EXPECT_EQ(writes.size(), 214u);  // the register reset
  EXPECT_EQ(MasterVolume, 64);
  RunTicks(2);
  EXPECT_EQ(writes.size(), 214u);
}

INSTANTIATE_TEST_SUITE_P(Fades, ImpossibleFadeTest,
                         ::testing::Values(ImpossibleFadeCase{"MusicStopped", false, 32, 32},
                                           ImpossibleFadeCase{"NoTicks", true, 32, 0},
                                           ImpossibleFadeCase{"AlreadyThere", true, 64, 32},
                                           ImpossibleFadeCase{"AboveTheTop", true, 65, 32}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace skarnvale::test
