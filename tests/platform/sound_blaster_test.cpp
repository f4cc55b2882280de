#include "platform/sound_blaster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/dma_programming.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/opl.h"

namespace platform {
namespace {

constexpr uint16_t kBase = 0x220;
constexpr int kIrq = 5;
constexpr int kChannel = 1;
constexpr uint32_t kBuffer = 0x30000;  // the DMA buffer's physical address
constexpr uint8_t kAutoInitMode = 0x58;
constexpr uint8_t kSingleCycleMode = 0x48;

uint16_t Port(uint16_t base, uint16_t offset) {
  return static_cast<uint16_t>(base + offset);
}

// The DSP's ports as a driver uses them, the status waits bounded.
void WriteDsp(uint8_t value, uint16_t base = kBase) {
  for (int i = 0; i < 100 && (In8(Port(base, kSbWritePort)) & kSbStatusBit); ++i) {
  }
  Out8(Port(base, kSbWritePort), value);
}

uint8_t ReadDsp(uint16_t base = kBase) {
  for (int i = 0; i < 100 && !(In8(Port(base, kSbReadStatusPort)) & kSbStatusBit); ++i) {
  }
  return In8(Port(base, kSbReadDataPort));
}

bool ResetDsp(uint16_t base = kBase) {
  Out8(Port(base, kSbResetPort), 1);
  Delay(1);
  Out8(Port(base, kSbResetPort), 0);
  for (int i = 0; i < 100; ++i) {
    if (ReadDsp(base) == kSbResetAnswer) return true;
  }
  return false;
}

void WriteMixer(uint8_t reg, uint8_t value) {
  Out8(Port(kBase, kSbMixerIndexPort), reg);
  Out8(Port(kBase, kSbMixerDataPort), value);
}

uint8_t ReadMixer(uint8_t reg) {
  Out8(Port(kBase, kSbMixerIndexPort), reg);
  return In8(Port(kBase, kSbMixerDataPort));
}

// The card's interrupts: when each came, and what the handler does besides acknowledging
// (reading the read status port) and ending the interrupt at both controllers.
struct Interrupts {
  std::vector<Time> times;
  bool acknowledge = true;
  std::function<void()> react;
};
Interrupts interrupts;

void CardHandler() {
  interrupts.times.push_back(Now());
  if (interrupts.react) interrupts.react();
  if (interrupts.acknowledge) In8(Port(kBase, kSbReadStatusPort));
  Out8(0xA0, 0x20);
  Out8(0x20, 0x20);
}

void HookIrq(int irq) {
  SetVector(static_cast<uint8_t>(0x08 + irq), CardHandler);
  Out8(0x21, static_cast<uint8_t>(In8(0x21) & ~(1 << irq)));
}

void FillBuffer(const std::vector<uint8_t>& bytes, uint32_t at = kBuffer) {
  std::memcpy(dos::LinearPointer(at, static_cast<uint32_t>(bytes.size())), bytes.data(),
              bytes.size());
}

// Starts 8-bit auto-init output over the 256-byte buffer in blocks of 128, as the magazine's
// mixer does; returns the moment the block started (the start command's write).
Time StartAutoInit(uint8_t timeConstant) {
  ProgramDmaChannel(kChannel, kAutoInitMode, kBuffer, 255);
  WriteDsp(kDspSpeakerOn);
  WriteDsp(kDspTimeConstant);
  WriteDsp(timeConstant);
  WriteDsp(kDspBlockSize);
  WriteDsp(0x7F);
  WriteDsp(0x00);
  WriteDsp(kDspAutoInit);
  return Now();
}

// Plays one single-cycle block of 128 from `at`; returns the moment it started.
Time StartSingleCycle(uint32_t at) {
  ProgramDmaChannel(kChannel, kSingleCycleMode, at, 127);
  WriteDsp(kDspSingleCycle);
  WriteDsp(0x7F);
  WriteDsp(0x00);
  return Now();
}

Time Period(uint8_t timeConstant) {
  return (256 - timeConstant) * kMicrosecond;
}

class SoundBlasterTest : public ::testing::Test {
 protected:
  void SetUp() override { BootCard(); }
  void TearDown() override {
    audio::SetSink(nullptr);
    interrupts = Interrupts{};
  }

  void BootCard(const std::string& blaster = "A220 I5 D1 T4", const std::string& machine = "") {
    MachineConfig cfg;
    ASSERT_TRUE(ParseMachineConfig(machine, cfg, nullptr));
    cfg.blaster = blaster;
    Boot(cfg, nullptr);
    interrupts = Interrupts{};
    stream_.clear();
    audio::SetSink([this](const int16_t* frames, size_t count) {
      stream_.insert(stream_.end(), frames, frames + 2 * count);
    });
  }

  // The stream up to now; frame f's left and right sample.
  void FlushStream() { audio::Flush(Now()); }
  int Left(int64_t f) const { return stream_.at(static_cast<size_t>(2 * f)); }
  int Right(int64_t f) const { return stream_.at(static_cast<size_t>(2 * f + 1)); }
  static Time TimeOfFrame(int64_t f) { return f * kSecond / audio::kSampleRate; }
  static int64_t FrameAtOrAfter(Time t) { return (t * audio::kSampleRate + kSecond - 1) / kSecond; }
  int Peak(int64_t from, int64_t to, int channel) const {
    int peak = 0;
    for (int64_t f = from; f < to; ++f)
      peak = std::max(peak, std::abs(channel ? Right(f) : Left(f)));
    return peak;
  }

  std::vector<int16_t> stream_;
};

// ---- Ports: reset, version, status, where the card answers.

TEST_F(SoundBlasterTest, ResetAnswersAAhThenVersionAndStatusFollow) {
  struct Case {
    const char* name;
    const char* blaster;
    const char* machine;
    uint16_t base;
    uint8_t major, minor;
  };
  const Case cases[] = {
      {"default card", "A220 I5 D1 T4", "", 0x220, 4, 5},
      {"a 2.00 DSP", "A220 I5 D1 T4", "dsp=2.00", 0x220, 2, 0},
      {"lower case, other base", "a240 i7 d3 t4", "", 0x240, 4, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BootCard(c.blaster, c.machine);
    EXPECT_EQ(In8(Port(c.base, kSbWritePort)) & kSbStatusBit, 0);       // ready for a command
    EXPECT_EQ(In8(Port(c.base, kSbReadStatusPort)) & kSbStatusBit, 0);  // nothing to read
    Out8(Port(c.base, kSbResetPort), 1);
    Delay(1);
    Out8(Port(c.base, kSbResetPort), 0);
    EXPECT_NE(In8(Port(c.base, kSbReadStatusPort)) & kSbStatusBit, 0);
    EXPECT_EQ(In8(Port(c.base, kSbReadDataPort)), kSbResetAnswer);
    EXPECT_EQ(In8(Port(c.base, kSbReadStatusPort)) & kSbStatusBit, 0);
    WriteDsp(kDspVersion, c.base);
    EXPECT_EQ(ReadDsp(c.base), c.major);
    EXPECT_EQ(ReadDsp(c.base), c.minor);
    if (c.base != kBase) {
      EXPECT_FALSE(ResetDsp(kBase));  // nothing at the default base then
    }
  }
}

TEST_F(SoundBlasterTest, ABaseWithoutACardNeverAnswers) {
  struct Case {
    const char* blaster;
    uint16_t base;
  };
  const Case cases[] = {{"", 0x220},
                        {"A300 I5 D1", 0x300},
                        {"A300 I5 D1", 0x220},
                        {"I5 D1 T4", 0x220},
                        {"A22x I5 D1", 0x220}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.blaster) + " at " + std::to_string(c.base));
    BootCard(c.blaster);
    EXPECT_FALSE(ResetDsp(c.base));
    for (uint16_t offset : {kSbMixerDataPort, kSbWritePort, kSbReadStatusPort}) {
      EXPECT_EQ(In8(Port(c.base, offset)), 0xFF);
    }
  }
}

TEST_F(SoundBlasterTest, MixerVolumesReadBackAndResetToCCh) {
  EXPECT_EQ(ReadMixer(kMixerVoiceVolume), kMixerVolumeAtReset);
  EXPECT_EQ(ReadMixer(kMixerFmVolume), kMixerVolumeAtReset);
  WriteMixer(kMixerVoiceVolume, 0x88);
  WriteMixer(kMixerFmVolume, 0xFF);
  EXPECT_EQ(ReadMixer(kMixerVoiceVolume), 0x88);
  EXPECT_EQ(ReadMixer(kMixerFmVolume), 0xFF);
  EXPECT_TRUE(ResetDsp());  // the DSP's reset leaves the mixer alone
  EXPECT_EQ(ReadMixer(kMixerVoiceVolume), 0x88);
  WriteMixer(kMixerReset, 0);
  EXPECT_EQ(ReadMixer(kMixerVoiceVolume), kMixerVolumeAtReset);
  EXPECT_EQ(ReadMixer(kMixerFmVolume), kMixerVolumeAtReset);
}

// ---- Interrupts: at the end of every block, at the rate of the time constant.

TEST_F(SoundBlasterTest, AutoInitInterruptsAfterEveryBlockAtTheProgrammedRate) {
  for (uint8_t tc : {uint8_t{166}, uint8_t{131}, uint8_t{210}, uint8_t{0}}) {
    SCOPED_TRACE(tc);
    BootCard();
    HookIrq(kIrq);
    ASSERT_TRUE(ResetDsp());
    const Time start = StartAutoInit(tc);
    WaitUntil(start + 5 * 128 * Period(tc) + kMicrosecond);
    ASSERT_EQ(interrupts.times.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
      EXPECT_EQ(interrupts.times[i], start + static_cast<Time>(i + 1) * 128 * Period(tc));
    }
  }
}

// A single-cycle block interrupts once and stops; restarting it from the handler, as a driver
// of a 2.00 DSP does, plays one more block each time.
TEST_F(SoundBlasterTest, SingleCycleStopsAfterItsBlockUntilRestarted) {
  BootCard("A220 I5 D1 T4", "dsp=2.00");
  HookIrq(kIrq);
  ASSERT_TRUE(ResetDsp());
  WriteDsp(kDspTimeConstant);
  WriteDsp(166);
  const Time start = StartSingleCycle(kBuffer);
  WaitUntil(start + 100 * kMillisecond);
  ASSERT_EQ(interrupts.times.size(), 1u);
  EXPECT_EQ(interrupts.times[0], start + 128 * Period(166));

  interrupts.times.clear();
  std::vector<Time> restarts = {StartSingleCycle(kBuffer)};
  interrupts.react = [&restarts] {
    if (restarts.size() < 3) restarts.push_back(StartSingleCycle(kBuffer));
  };
  WaitUntil(Now() + 100 * kMillisecond);
  ASSERT_EQ(interrupts.times.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(interrupts.times[i], restarts[i] + 128 * Period(166));
}

// The interrupt line stays up until the read status port is read: a handler that does not
// acknowledge gets no further interrupts.
TEST_F(SoundBlasterTest, NoNewInterruptUntilTheLastIsAcknowledged) {
  HookIrq(kIrq);
  interrupts.acknowledge = false;
  ASSERT_TRUE(ResetDsp());
  const Time start = StartAutoInit(166);
  const Time block = 128 * Period(166);
  WaitUntil(start + 5 * block + kMicrosecond);
  EXPECT_EQ(interrupts.times.size(), 1u);
  In8(Port(kBase, kSbReadStatusPort));
  WaitUntil(start + 6 * block + kMicrosecond);
  ASSERT_EQ(interrupts.times.size(), 2u);
  EXPECT_EQ(interrupts.times[1], start + 6 * block);
}

// Halting, resetting, or a DMA channel that runs dry mid-block: no more blocks end.
TEST_F(SoundBlasterTest, HaltResetOrAnEmptyChannelEndTheInterrupts) {
  const std::pair<const char*, std::function<void()>> stops[] = {
      {"halt", [] { WriteDsp(kDspHalt); }},
      {"reset", [] { Out8(Port(kBase, kSbResetPort), 1); }},
      {"channel masked", [] { Out8(dma::kMaskPort, kChannel + 4); }},
  };
  for (const auto& [name, stop] : stops) {
    SCOPED_TRACE(name);
    BootCard();
    HookIrq(kIrq);
    ASSERT_TRUE(ResetDsp());
    const Time start = StartAutoInit(166);
    WaitUntil(start + 128 * Period(166) + 100 * kMicrosecond);
    ASSERT_EQ(interrupts.times.size(), 1u);
    stop();
    WaitUntil(Now() + 100 * kMillisecond);
    EXPECT_LE(interrupts.times.size(), 2u);  // the block under way may still end
    const size_t seen = interrupts.times.size();
    WaitUntil(Now() + 100 * kMillisecond);
    EXPECT_EQ(interrupts.times.size(), seen);
  }
}

// ---- The output stream.

// 128-sample blocks at 90 us a sample from the moment `start` on: the level of frame f, given
// the bytes the DMA buffer held (sample k of the transfer sounds from start + (k + 1) periods).
int ExpectedLevel(const std::vector<uint8_t>& buffer, Time start, Time period, int64_t f) {
  const Time t = f * kSecond / audio::kSampleRate;
  if (t < start + period) return 0;
  const int64_t k = (t - start - period) / period;
  return (buffer[static_cast<size_t>(k) % buffer.size()] - 0x80) * 256;
}

std::vector<uint8_t> SquareWave() {
  std::vector<uint8_t> buffer(256);
  for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = (i / 8) % 2 ? 0x40 : 0xC0;
  return buffer;
}

TEST_F(SoundBlasterTest, SilenceIs80h) {
  HookIrq(kIrq);
  FillBuffer(std::vector<uint8_t>(256, 0x80));
  WriteMixer(kMixerVoiceVolume, 0xFF);
  ASSERT_TRUE(ResetDsp());
  StartAutoInit(166);
  WaitUntil(Now() + 200 * kMillisecond);
  FlushStream();
  EXPECT_GT(interrupts.times.size(), 15u);
  EXPECT_EQ(Peak(0, static_cast<int64_t>(stream_.size() / 2), 0), 0);
  EXPECT_EQ(Peak(0, static_cast<int64_t>(stream_.size() / 2), 1), 0);
}

// Eight samples of C0h, eight of 40h: a square wave of 1 / (16 * 90 us) = 694.4 Hz, every
// frame of the stream holding the sample that sounds at its moment.
TEST_F(SoundBlasterTest, ASquareWaveIsRenderedSampleExactly) {
  HookIrq(kIrq);
  const std::vector<uint8_t> buffer = SquareWave();
  FillBuffer(buffer);
  WriteMixer(kMixerVoiceVolume, 0xFF);
  ASSERT_TRUE(ResetDsp());
  Delay(3);
  const Time start = StartAutoInit(166);
  WaitUntil(start + kSecond + 10 * kMillisecond);
  FlushStream();

  const int64_t from = FrameAtOrAfter(start), to = FrameAtOrAfter(start + kSecond);
  int rising = 0;
  for (int64_t f = 0; f < to; ++f) {
    ASSERT_EQ(Left(f), ExpectedLevel(buffer, start, Period(166), f)) << f;
    ASSERT_EQ(Right(f), Left(f)) << f;
    if (f > from && Left(f - 1) < 0 && Left(f) > 0) ++rising;
  }
  EXPECT_NEAR(rising, 694, 1);
  EXPECT_EQ(Peak(from, to, 0), 64 * 256);
}

// The stream is produced in blocks while the machine runs and in pieces of any size when a host
// asks for it: the sound must not depend on where the cuts fall.
TEST_F(SoundBlasterTest, TheStreamDoesNotDependOnWhereItIsCut) {
  auto play = [this](Time flushEvery) {
    BootCard();
    HookIrq(kIrq);
    FillBuffer(SquareWave());
    WriteMixer(kMixerVoiceVolume, 0xFF);
    ResetDsp();
    StartAutoInit(166);
    EventSlot flush = -1;
    flush = RegisterEvent("flush", [&flush, flushEvery] {
      audio::Flush(Now());
      ArmEvent(flush, Now() + flushEvery);
    });
    if (flushEvery > 0) ArmEvent(flush, Now() + flushEvery);
    WaitUntil(200 * kMillisecond);
    audio::SetSink(nullptr);
    return stream_;
  };
  const std::vector<int16_t> blocks = play(0);
  ASSERT_EQ(blocks.size(), 2u * 200 * audio::kSampleRate / 1000);
  EXPECT_EQ(play(333 * kMicrosecond), blocks);
  EXPECT_EQ(play(7 * kMillisecond + 1), blocks);
}

// The voice volume (left nibble, right nibble) and the speaker scale the output from the frame
// of their write on: 15 is full scale, each step below it 2 dB less, 0 silence.
TEST_F(SoundBlasterTest, VoiceVolumeAndSpeakerScaleTheOutputFromTheirWrite) {
  struct Case {
    const char* name;
    std::function<void()> change;
    double leftDb, rightDb;  // NAN: silent
  };
  const Case cases[] = {
      {"full", [] { WriteMixer(kMixerVoiceVolume, 0xFF); }, 0, 0},
      {"mixer reset", [] { WriteMixer(kMixerReset, 0); }, -6, -6},
      {"left only", [] { WriteMixer(kMixerVoiceVolume, 0xF0); }, 0, NAN},
      {"Sound Vol 2", [] { WriteMixer(kMixerVoiceVolume, 0x88); }, -14, -14},
      {"one step apart", [] { WriteMixer(kMixerVoiceVolume, 0xED); }, -2, -4},
      {"muted", [] { WriteMixer(kMixerVoiceVolume, 0x00); }, NAN, NAN},
      {"speaker off", [] { WriteDsp(kDspSpeakerOff); }, NAN, NAN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BootCard();
    HookIrq(kIrq);
    FillBuffer(std::vector<uint8_t>(256, 0xC0));
    WriteMixer(kMixerVoiceVolume, 0xFF);
    ResetDsp();
    StartAutoInit(166);
    Time changed = 0;
    EventSlot change = RegisterEvent("change", [&c, &changed] {
      c.change();
      changed = Now();
    });
    ArmEvent(change, 50 * kMillisecond + 333 * kMicrosecond);
    WaitUntil(100 * kMillisecond);
    FlushStream();
    const int64_t landed = FrameAtOrAfter(changed);
    EXPECT_EQ(Left(landed - 1), 64 * 256);
    EXPECT_EQ(Right(landed - 1), 64 * 256);
    for (int channel = 0; channel < 2; ++channel) {
      const double db = channel ? c.rightDb : c.leftDb;
      const int peak = Peak(landed, landed + 2000, channel);
      EXPECT_EQ(peak, Peak(landed + 1, landed + 2000, channel));  // from its frame on
      if (std::isnan(db)) {
        EXPECT_EQ(peak, 0) << channel;
      } else {
        EXPECT_NEAR(20 * std::log10(peak / (64.0 * 256)), db, 0.05) << channel;
      }
    }
  }
}

// A 2.00 DSP: the driver restarts each block from its interrupt handler and only then fills the
// half it restarted. The filled samples are the ones heard, and the blocks join without a gap.
TEST_F(SoundBlasterTest, SingleCycleRestartsPlayWhatTheHandlerFilledWithoutGaps) {
  BootCard("A220 I5 D1 T4", "dsp=2.00");
  HookIrq(kIrq);
  FillBuffer(std::vector<uint8_t>(256, 0xC0));
  WriteMixer(kMixerVoiceVolume, 0xFF);
  ASSERT_TRUE(ResetDsp());
  WriteDsp(kDspSpeakerOn);
  WriteDsp(kDspTimeConstant);
  WriteDsp(166);
  struct Restart {
    Time when;
    uint8_t value;
  };
  std::vector<Restart> restarts = {{StartSingleCycle(kBuffer), 0xC0}};
  interrupts.react = [&restarts] {
    const uint32_t half = kBuffer + 128 * static_cast<uint32_t>(restarts.size() % 2);
    const uint8_t value = static_cast<uint8_t>(0x90 + 0x10 * (restarts.size() % 4));
    const Time when = StartSingleCycle(half);
    FillBuffer(std::vector<uint8_t>(128, value), half);
    restarts.push_back({when, value});
  };
  WaitUntil(300 * kMillisecond);
  FlushStream();
  ASSERT_GT(restarts.size(), 20u);

  const Time period = Period(166);
  size_t block = 0;
  for (int64_t f = FrameAtOrAfter(restarts[0].when + period); TimeOfFrame(f) < restarts.back().when;
       ++f) {
    while (block + 1 < restarts.size() && restarts[block + 1].when + period <= TimeOfFrame(f)) {
      ++block;
    }
    ASSERT_EQ(Left(f), (restarts[block].value - 0x80) * 256) << "frame " << f << " block " << block;
  }
}

// A device producing ahead of the machine gets silence beyond the samples the machine has
// fetched; what is fetched later still sounds at its own moment.
TEST_F(SoundBlasterTest, ProducingAheadOfTheMachineGivesSilenceNotStaleSound) {
  HookIrq(kIrq);
  const std::vector<uint8_t> buffer = SquareWave();
  FillBuffer(buffer);
  WriteMixer(kMixerVoiceVolume, 0xFF);
  ASSERT_TRUE(ResetDsp());
  const Time start = StartAutoInit(166);
  const Time block = 128 * Period(166);
  WaitUntil(start + 4 * block + block / 2);
  FlushStream();
  audio::ProduceAhead(audio::kSampleRate / 10);  // 100 ms ahead
  WaitUntil(start + 40 * block);
  FlushStream();

  // Fetched: up to the end of the fifth block, whose last sample is then held one period.
  const Time lastEnds = start + 5 * block + Period(166);
  const int held = (buffer.back() - 0x80) * 256;
  const int64_t aheadEnd =
      (start + 4 * block + block / 2) * audio::kSampleRate / kSecond + audio::kSampleRate / 10;
  for (int64_t f = FrameAtOrAfter(start); f < aheadEnd + 2000; ++f) {
    const Time t = TimeOfFrame(f);
    int want = ExpectedLevel(buffer, start, Period(166), f);
    if (f < aheadEnd && t >= lastEnds) want = t < lastEnds + Period(166) ? held : 0;
    ASSERT_EQ(Left(f), want) << f;
  }
}

// ---- The FM synthesiser through the mixer chip.

void WriteOpl(uint8_t reg, uint8_t value) {
  Out8(kOplAddressPort, reg);
  Out8(kOplDataPort, value);
}

// A sine note on channel 0 for 200 ms; the FM volume is written first (none: left as it is).
std::vector<int16_t> PlayNote(const std::string& blaster, int fmVolume) {
  std::vector<int16_t> stream;
  MachineConfig cfg;
  cfg.blaster = blaster;
  Boot(cfg, nullptr);
  audio::SetSink([&stream](const int16_t* frames, size_t count) {
    stream.insert(stream.end(), frames, frames + 2 * count);
  });
  if (fmVolume >= 0) WriteMixer(kMixerFmVolume, static_cast<uint8_t>(fmVolume));
  for (auto [reg, value] : {std::pair{0x20, 0x21},
                            {0x23, 0x21},
                            {0x40, 0x3F},
                            {0x43, 0x00},
                            {0x60, 0xF0},
                            {0x63, 0xF0},
                            {0x80, 0x07},
                            {0x83, 0x07},
                            {0xC0, 0x00},
                            {0xA0, 0x41},
                            {0xB0, 0x32}}) {
    WriteOpl(static_cast<uint8_t>(reg), static_cast<uint8_t>(value));
  }
  WaitUntil(200 * kMillisecond);
  audio::SetSink(nullptr);
  return stream;
}

int PeakOf(const std::vector<int16_t>& stream, int channel) {
  int peak = 0;
  for (size_t i = static_cast<size_t>(channel); i < stream.size(); i += 2) {
    peak = std::max(peak, std::abs(int{stream[i]}));
  }
  return peak;
}

TEST(SoundBlasterFmTest, TheFmVolumeScalesTheSynthesiser) {
  const std::vector<int16_t> alone = PlayNote("", -1);  // no card: the chip as it is
  ASSERT_GT(PeakOf(alone, 0), 2000);
  EXPECT_EQ(PlayNote("A220 I5 D1 T4", 0xFF), alone);

  struct Case {
    const char* name;
    int fmVolume;
    double leftDb, rightDb;  // NAN: silent
  };
  const Case cases[] = {
      {"as at reset", -1, -6, -6},
      {"Music Vol 12", 0xBB, -8, -8},
      {"right muted", 0xF0, 0, NAN},
      {"Music Vol 0 and 1", 0x00, NAN, NAN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<int16_t> scaled = PlayNote("A220 I5 D1 T4", c.fmVolume);
    for (int channel = 0; channel < 2; ++channel) {
      const double db = channel ? c.rightDb : c.leftDb;
      const int peak = PeakOf(scaled, channel);
      if (std::isnan(db)) {
        EXPECT_EQ(peak, 0) << channel;
      } else {
        EXPECT_NEAR(20 * std::log10(double(peak) / PeakOf(alone, channel)), db, 0.05) << channel;
      }
    }
  }
}

}  // namespace
}  // namespace platform
