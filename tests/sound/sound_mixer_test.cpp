/*
 * Checks the sound mixer against an emulated PC with a fake sound card whose DSP commands,
 * acknowledgements and busy state the tests can inspect and change. The fixture boots a fresh
 * machine, installs the card at 220h and then records every port write, so each test can compare
 * the exact DMA-controller, interrupt-controller and DSP traffic. Start opens the card and the
 * mixer and wipes the logs. Interrupt plays out the end of one 128-byte block, Store puts a sample
 * into extended memory, and Buffer and Half read back the 256 bytes the DMA controller plays.
 */
#include "sound/sound_mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/xms.h"
#include "sound/fake_blaster.h"
#include "common/ended.h"

namespace skarnvale::test {
namespace {

using Writes = std::vector<std::pair<uint16_t, uint8_t>>;

// The card's base port: the expected writes below use base+6 (226h) for the reset pulse and
// base+Ch (22Ch) for DSP bytes.
constexpr uint16_t kBase = 0x220;
constexpr uint8_t kIrq = 5;
// IRQ 5 arrives through this vector; opening must hook it and closing must put the earlier handler
// back.
constexpr uint8_t kVector = 0x0D;
// (640 - 560) * 64 = 5120 = 1400h. The boundary test subtracts it from a wanted segment to size a
// padding block.
constexpr uint16_t kArenaStart = (640 - 560) * 64;  // the first free segment of the machine

// Covers ports 00h-0Fh and 81h-87h, which include every port Programming writes, page ports
// included. DmaWrites uses this to drop the DSP and interrupt-controller traffic.
bool IsDmaPort(uint16_t port) {
  return port <= 0x0F || (port >= 0x81 && port <= 0x87);
}

class SoundMixerTest : public ::testing::Test {
 protected:
  // Every test starts on a DSP reporting 0405h, which the version test shows gets auto-init
  // transfers.
  void SetUp() override { Boot(0x0405); }

  void TearDown() override {
    platform::SetPortRecorder(nullptr);
    platform::SetTerminateHandler(nullptr);
  }

  // The recorder is removed before booting, so none of the boot's or the card set-up's port writes
  // reach `writes`. ThrowEnded as the terminate handler turns a DOS halt into an Ended exception
  // that the exit-step test catches. Table-driven tests call Boot again for each case to get a
  // fresh machine and an empty log.
  void Boot(uint16_t version, platform::MachineConfig cfg = {}) {
    platform::SetPortRecorder(nullptr);
    platform::Boot(cfg, nullptr);
    platform::SetTerminateHandler(ThrowEnded);
    InitSoundDriver();
    FakeBlaster card;
    card.base = kBase;
    card.version = version;
    InstallFakeBlaster(card);
    writes.clear();
    platform::SetPortRecorder(
        [this](platform::Time, uint16_t port, uint8_t value) { writes.emplace_back(port, value); });
  }

  // Opens the card on IRQ 5 and `dma` and starts the mixer; the writes start afresh.
  void Start(uint8_t dma = 1) {
    ASSERT_TRUE(OpenSoundCard(kBase, kIrq, dma));
    ASSERT_TRUE(StartMixer());
    // Clearing after OpenSoundCard and StartMixer means later checks see only the traffic of the
    // test's own actions; the fake's command list and acknowledgement count are reset to match.
    writes.clear();
    Fake().commands.clear();
    Fake().acknowledged = 0;
  }

  // One interrupt of the card, as at the end of a block.
  void Interrupt() {
    // The IRQ is raised and then serviced at once, so the handler's mixing and acknowledgement are
    // done before Interrupt returns.
    platform::RaiseIrq(kIrq);
    platform::Service();
  }

  // A sample in extended memory, in a block of its own.
  const SoundSample* Store(const std::vector<int8_t>& data) {
    auto sample = std::make_unique<SoundSample>();
    // A whole number of kilobytes with at least one spare byte: 100 bytes give 1 and 1024 give 2.
    // The XMS block and the bounce block in conventional memory (kb * 64 paragraphs) both have
    // this size.
    const auto kb = static_cast<uint16_t>(data.size() / 1024 + 1);
    EXPECT_TRUE(platform::xms::Allocate(kb, sample->handle));
    const uint16_t segment = platform::dos::AllocateMemory(static_cast<uint16_t>(kb * 64));
    std::memcpy(platform::dos::Pointer(segment, kb * 1024u), data.data(), data.size());
    platform::xms::Move move;
    move.length = kb * 1024u;
    // The source is conventional memory given as segment:0000 with the segment in the high word.
    // The whole kb * 1024 bytes are moved, so bytes past data.size() carry whatever the DOS block
    // held.
    move.sourceOffset = static_cast<uint32_t>(segment) << 16;
    move.destHandle = sample->handle;
    EXPECT_TRUE(platform::xms::MoveMemory(move));
    platform::dos::FreeMemory(segment);
    sample->length = static_cast<uint32_t>(data.size());
    // samples_ owns every SoundSample, so the pointers handed to StartVoice stay valid until the
    // fixture is destroyed.
    samples_.push_back(std::move(sample));
    return samples_.back().get();
  }

  // The 256 bytes the DMA controller plays: half 1, then half 2.
  static std::vector<uint8_t> Buffer() {
    // Reads straight from the physical address the mixer reports, so it shows what the DMA
    // controller would fetch.
    const uint8_t* p = platform::dos::LinearPointer(DmaBufferAddress(), 256);
    return {p, p + 256};
  }
  // half is 1 or 2: half 1 is bytes 0-127 and half 2 is bytes 128-255.
  static std::vector<uint8_t> Half(int half) {
    std::vector<uint8_t> all = Buffer();
    return {all.begin() + (half - 1) * 128, all.begin() + half * 128};
  }

  Writes DmaWrites() const {
    Writes out;
    for (const auto& w : writes) {
      if (IsDmaPort(w.first)) out.push_back(w);
    }
    return out;
  }

  Writes writes;

 private:
  std::vector<std::unique_ptr<SoundSample>> samples_;
};

// What programming channel `dma` at `address` for `count` + 1 bytes in `mode` writes.
Writes Programming(uint8_t dma, uint32_t address, uint16_t count, uint8_t mode) {
  // Page ports for channels 0-3, indexed by dma.
  const uint16_t pages[4] = {0x87, 0x83, 0x81, 0x82};
  const auto addressPort = static_cast<uint16_t>(dma * 2);
  // Masks the channel (dma + 4) and writes 0Ch. It then sets mode plus channel and sends the
  // address and the count, each low byte first, to the channel's port pair. Last it sets the page
  // from bits 16-23 and unmasks the channel. For dma 1 at 2FF00h with count 255 the writes are:
  // 0Ah←5, 0Ch←0, 0Bh←59h, 02h←00h, 02h←FFh, 03h←FFh, 03h←00h, 83h←02h, 0Ah←1.
  return {{0x0A, static_cast<uint8_t>(dma + 4)},
          {0x0C, 0x00},
          {0x0B, static_cast<uint8_t>(mode + dma)},
          {addressPort, static_cast<uint8_t>(address & 0xFF)},
          {addressPort, static_cast<uint8_t>((address >> 8) & 0xFF)},
          {static_cast<uint16_t>(addressPort + 1), static_cast<uint8_t>(count & 0xFF)},
          {static_cast<uint16_t>(addressPort + 1), static_cast<uint8_t>(count >> 8)},
          {pages[dma], static_cast<uint8_t>(address >> 16)},
          {0x0A, dma}};
}

// ---- Opening and closing the card ------------------------------------------------------------

TEST_F(SoundMixerTest, OpeningResetsTheDspReadsItsVersionAndHooksTheIrq) {
  // The vector is read before opening so the test can show that it changed and, after closing,
  // that it was put back.
  const platform::InterruptHandler before = platform::GetVector(kVector);
  ASSERT_TRUE(OpenSoundCard(kBase, kIrq, 1));
  EXPECT_EQ(DspVersion(), 0x0405);
  EXPECT_TRUE(DspAnswering());
  EXPECT_NE(platform::GetVector(kVector), before);
  EXPECT_EQ(platform::In8(0x21) & 0x20, 0) << "IRQ 5 unmasked";
  // The reset pulse, then the version request; masking and unmasking go through port 21h.
  const Writes expected = {{0x226, 1}, {0x226, 0}, {0x22C, 0xE1}};
  EXPECT_EQ(Writes(writes.begin(), writes.begin() + 3), expected);
  EXPECT_EQ(std::count_if(writes.begin(), writes.end(), [](auto w) { return w.first == 0x21; }), 2);

  CloseSoundCard();
  EXPECT_EQ(platform::GetVector(kVector), before);
  EXPECT_NE(platform::In8(0x21) & 0x20, 0) << "the IRQ stays masked";
  EXPECT_EQ(writes.back(), (std::pair<uint16_t, uint8_t>{0x226, 0})) << "the DSP is reset";
}

TEST_F(SoundMixerTest, ACardThatDoesNotAnswerIsNotOpenedAndNothingChanges) {
  struct Case {
    const char* name;
    bool absent;        // nothing at the base port: every read FFh
    bool answersReset;  // the DSP says AAh after its reset
    int busyAfter;      // the write status stays busy from here on
  };
  // The three ways a card can fail to answer. busyAfter -1 is used where the failure must come
  // from the missing card or from the unanswered reset alone.
  const Case cases[] = {
      {"no card at the base port", true, true, -1},
      {"a DSP deaf to its reset", false, false, -1},
      {"a DSP that stops answering before its version", false, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Boot installs a normal card first, and the case's card is then installed at the same base.
    // The mask and vector are sampled after that, so only OpenSoundCard's effects are compared.
    Boot(0x0405);
    FakeBlaster card;
    card.answersReset = c.answersReset;
    card.busyAfter = c.busyAfter;
    if (c.absent) {
      InstallAbsentBlaster(kBase);
    } else {
      InstallFakeBlaster(card);
    }
    const platform::InterruptHandler before = platform::GetVector(kVector);
    const uint8_t mask = platform::In8(0x21);
    const platform::Time start = platform::Now();
    EXPECT_FALSE(OpenSoundCard(kBase, kIrq, 1));
    EXPECT_FALSE(DspAnswering());
    EXPECT_EQ(platform::GetVector(kVector), before);
    EXPECT_EQ(platform::In8(0x21), mask);
    // The waits are bounded: a silent card costs the start-up a moment, never a hang.
    EXPECT_LT(platform::Now() - start, 100 * platform::kMillisecond);
    // Even a failed open may pulse the reset port and try the write port, but it must not touch
    // any DMA or interrupt-controller port.
    for (const auto& w : writes) EXPECT_TRUE(w.first == 0x226 || w.first == 0x22C) << w.first;
  }
}

TEST_F(SoundMixerTest, TheExitStepStopsTheOutputAndGivesTheInterruptBack) {
  const platform::InterruptHandler before = platform::GetVector(kVector);
  Start(3);
  // Halt runs the exit steps, and the mixer's step must stop the card there before the terminate
  // handler throws Ended. 0Ah←7 is the mask write for channel 3 (3 + 4) in Programming's pattern.
  EXPECT_THROW(platform::dos::Halt(0), Ended);
  EXPECT_EQ(Fake().commands, (std::vector<uint8_t>{0xD0, 0xD3}));
  EXPECT_NE(std::find(writes.begin(), writes.end(), std::pair<uint16_t, uint8_t>{0x0A, 7}),
            writes.end())
      << "DMA channel 3 masked";
  EXPECT_EQ(platform::GetVector(kVector), before);
  EXPECT_NE(platform::In8(0x21) & 0x20, 0);
}

// ---- Starting the output -----------------------------------------------------------------------

TEST_F(SoundMixerTest, TheDspVersionChoosesAutoInitOrSingleCycleTransfers) {
  struct Case {
    uint16_t version;
    uint8_t dma;
    bool autoInit;
  };
  // 0405h and 0201h get auto-init; 0200h and 0100h get single-cycle. Each case also uses a
  // different DMA channel, so every page port is exercised.
  const Case cases[] = {
      {0x0405, 1, true}, {0x0201, 3, true}, {0x0200, 0, false}, {0x0100, 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    Boot(c.version);
    ASSERT_TRUE(OpenSoundCard(kBase, kIrq, c.dma));
    writes.clear();
    Fake().commands.clear();
    ASSERT_TRUE(StartMixer());
    EXPECT_EQ(AutoInitTransfers(), c.autoInit);
    const uint32_t address = DmaBufferAddress();
    // Auto-init programs the whole 256-byte buffer (count 255) in mode 58h. Single-cycle programs
    // only half 1 (count 127) in mode 48h.
    EXPECT_EQ(DmaWrites(), c.autoInit ? Programming(c.dma, address, 255, 0x58)
                                      : Programming(c.dma, address, 127, 0x48));
    // Both lists share their first three bytes and the 7Fh, 00h pair. They differ in the byte
    // before that pair, and only auto-init ends with 1Ch.
    const std::vector<uint8_t> dsp =
        c.autoInit ? std::vector<uint8_t>{0xD1, 0x40, 166, 0x48, 0x7F, 0x00, 0x1C}
                   : std::vector<uint8_t>{0xD1, 0x40, 166, 0x14, 0x7F, 0x00};
    EXPECT_EQ(Fake().commands, dsp);
    // The buffer starts filled with 80h, which is the clip table's entry for a sum of 0.
    EXPECT_EQ(Buffer(), std::vector<uint8_t>(256, 0x80));
  }
}

TEST_F(SoundMixerTest, TheBufferPlayedNeverCrossesA64KBoundary) {
  struct Case {
    uint16_t segment;  // where the 512 bytes are allocated
    uint32_t used;     // the physical address of the 256 bytes played
  };
  // 2FF0h:0 ends its first 256 bytes at 2FFFFh; 2FF1h:0 would cross into 30000h.
  const Case cases[] = {{0x2FF0, 0x2FF00}, {0x2FF1, 0x30010}, {0x2FFF, 0x300F0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.segment);
    Boot(0x0405);
    // The padding block is sized so that the 512 bytes land at c.segment. 2FF1h:0 is 2FF10h, and
    // its first 256 bytes would end at 3000Fh, so the mixer plays the second 256 from 2FF10h +
    // 100h = 30010h. 2FFFh:0 likewise gives 2FFF0h + 100h = 300F0h.
    ASSERT_NE(platform::dos::AllocateMemory(c.segment - kArenaStart), 0);
    ASSERT_TRUE(OpenSoundCard(kBase, kIrq, 1));
    writes.clear();
    ASSERT_TRUE(StartMixer());
    EXPECT_EQ(DmaBufferAddress(), c.used);
    EXPECT_EQ(DmaWrites(), Programming(1, c.used, 255, 0x58));
  }
}

TEST_F(SoundMixerTest, ADspThatStopsAnsweringWhileStartingLeavesTheMixerSilent) {
  ASSERT_TRUE(OpenSoundCard(kBase, kIrq, 1));
  // The DSP turns busy two command bytes after the ones OpenSoundCard sent, which is partway
  // through StartMixer's sequence.
  Fake().busyAfter = static_cast<int>(Fake().commands.size()) + 2;
  const platform::Time start = platform::Now();
  EXPECT_FALSE(StartMixer());
  EXPECT_FALSE(DspAnswering());
  EXPECT_LT(platform::Now() - start, 100 * platform::kMillisecond);
  // StopMixer must still be callable after a failed start, and the address of 0 shows that no
  // buffer is held.
  StopMixer();
  EXPECT_EQ(DmaBufferAddress(), 0u);
}

// ---- The interrupt handler -----------------------------------------------------------------

TEST_F(SoundMixerTest, WithNoVoiceTheSpeakerGetsSilenceAndEveryInterruptIsAcknowledged) {
  Start();
  // With no voice, each interrupt writes end of interrupt to the slave controller (A0h) before the
  // master (20h), and writes nothing else.
  for (int i = 0; i < 5; ++i) Interrupt();
  EXPECT_EQ(Buffer(), std::vector<uint8_t>(256, 0x80));
  EXPECT_EQ(Fake().acknowledged, 5);
  // Auto-init: nothing is programmed again, only the end of each interrupt.
  Writes eoi;
  for (int i = 0; i < 5; ++i) {
    eoi.emplace_back(0xA0, 0x20);
    eoi.emplace_back(0x20, 0x20);
  }
  EXPECT_EQ(writes, eoi);
  EXPECT_TRUE(Fake().commands.empty());
}

TEST_F(SoundMixerTest, ASampleShorterThanABlockIsMixedOnceAndReleasedAtTheNextInterrupt) {
  Start();
  std::vector<int8_t> data(100);
  // The values -50 to 49 cover both signs. The 100 bytes fit in half 1 and leave its last 28 bytes
  // silent.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<int8_t>(i - 50);
  StartVoice(Store(data));
  EXPECT_TRUE(VoiceActive(0));
  Interrupt();  // half 1 has played: the mix goes into it
  EXPECT_TRUE(VoiceActive(0));
  std::vector<uint8_t> expected(128, 0x80);
  for (size_t i = 0; i < data.size(); ++i) expected[i] = static_cast<uint8_t>(data[i] + 128);
  EXPECT_EQ(Half(1), expected);
  EXPECT_EQ(Half(2), std::vector<uint8_t>(128, 0x80));
  // The second interrupt finds the sample used up, so the voice is released and half 2 is mixed
  // with nothing and stays 80h.
  Interrupt();
  EXPECT_FALSE(VoiceActive(0));
  EXPECT_EQ(Half(2), std::vector<uint8_t>(128, 0x80));
  // The freed voice is the first to be taken again.
  StartVoice(Store({1, 2}));
  EXPECT_TRUE(VoiceActive(0));
}

TEST_F(SoundMixerTest, ALongSampleIsStreamedBlockByBlockIntoAlternateHalves) {
  Start();
  std::vector<int8_t> data(300);
  // 300 bytes span three blocks of 128 + 128 + 44 bytes. The last 84 bytes of the third block are
  // silent, 384 bytes in all.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<int8_t>(i % 97 - 48);
  StartVoice(Store(data));
  std::vector<uint8_t> heard;
  for (int block = 0; block < 3; ++block) {
    Interrupt();
    // Interrupt n (counting from 0) mixed into half n % 2 + 1, so reading that half right after it
    // gives the blocks in play order.
    std::vector<uint8_t> half = Half(block % 2 + 1);
    heard.insert(heard.end(), half.begin(), half.end());
  }
  std::vector<uint8_t> expected(384, 0x80);
  for (size_t i = 0; i < data.size(); ++i) expected[i] = static_cast<uint8_t>(data[i] + 128);
  EXPECT_EQ(heard, expected);
}

TEST_F(SoundMixerTest, EightVoicesAtFullScaleStayWithinTheClipTableAndANinthIsDropped) {
  Start();
  // ClipEntry(s) is s clamped to -128..127, plus 80h: -1 gives 7Fh and 127 gives FFh. Lookups are
  // checked out to -1024 and 1024, past what eight full-scale voices can sum to.
  EXPECT_EQ(ClipEntry(0), 0x80);
  EXPECT_EQ(ClipEntry(-1024), 0x00);
  EXPECT_EQ(ClipEntry(-129), 0x00);
  EXPECT_EQ(ClipEntry(-128), 0x00);
  EXPECT_EQ(ClipEntry(-1), 0x7F);
  EXPECT_EQ(ClipEntry(127), 0xFF);
  EXPECT_EQ(ClipEntry(1016), 0xFF);
  EXPECT_EQ(ClipEntry(1024), 0xFF);

  struct Case {
    int8_t value;
    int voices;
    uint8_t heard;
  };
  // Eight voices of 10 sum to 80; a ninth would make it 90. Full scale sums to -1024 and 1016.
  const Case cases[] = {{10, 9, 0x80 + 80}, {-15, 9, 0x80 - 120}, {-128, 8, 0x00}, {127, 8, 0xFF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.value});
    Boot(0x0405);
    Start();
    // One stored sample is shared by every voice. Starting it a ninth time leaves all kMixVoices
    // active and adds nothing to the sum: 8 × -15 = -120 gives 80h - 120 = 08h.
    const SoundSample* sample = Store(std::vector<int8_t>(128, c.value));
    for (int v = 0; v < c.voices; ++v) StartVoice(sample);
    for (int v = 0; v < kMixVoices; ++v) EXPECT_TRUE(VoiceActive(v)) << v;
    Interrupt();
    EXPECT_EQ(Half(1), std::vector<uint8_t>(128, c.heard));
  }
}

TEST_F(SoundMixerTest, ASingleCycleDspIsRestartedOnTheCurrentHalfAtEveryInterrupt) {
  // 0200h gets single-cycle transfers, so every interrupt must reprogram the DMA controller for
  // one half and restart the DSP.
  Boot(0x0200);
  Start(1);
  const uint32_t address = DmaBufferAddress();
  StartVoice(Store(std::vector<int8_t>(128, 20)));
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    writes.clear();
    Fake().commands.clear();
    Interrupt();
    // Half 1, half 2, half 1: the block that starts now is the one the last interrupt mixed.
    const uint32_t half = address + (i % 2) * 128;
    Writes expected = Programming(1, half, 127, 0x48);
    expected.emplace_back(0xA0, 0x20);
    expected.emplace_back(0x20, 0x20);
    Writes seen;
    // DSP bytes to 22Ch are checked through the fake's command list instead, which leaves the DMA
    // programming and the end-of-interrupt pair in `seen`.
    for (const auto& w : writes) {
      if (w.first != 0x22C) seen.push_back(w);
    }
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(Fake().commands, (std::vector<uint8_t>{0x14, 0x7F, 0x00}));
  }
  // The sample was mixed at the first interrupt and reached half 2 at the second.
  EXPECT_EQ(Half(1), std::vector<uint8_t>(128, 0x80));
  EXPECT_EQ(Half(2), std::vector<uint8_t>(128, 0x80 + 20));
}

TEST_F(SoundMixerTest, StoppingHaltsTheDspAndAnInterruptStillDueTouchesNoBuffer) {
  Start(1);
  // 1000 bytes last several blocks, so the voice is still playing when the mixer stops.
  StartVoice(Store(std::vector<int8_t>(1000, 5)));
  Interrupt();
  const uint32_t address = DmaBufferAddress();
  StopMixer();
  // StopMixer sends the same two command bytes as the exit step, masks channel 1 (0Ah←5), gives up
  // the buffer and releases the voice.
  EXPECT_EQ(Fake().commands, (std::vector<uint8_t>{0xD0, 0xD3}));
  EXPECT_NE(std::find(writes.begin(), writes.end(), std::pair<uint16_t, uint8_t>{0x0A, 5}),
            writes.end())
      << "DMA channel 1 masked";
  EXPECT_EQ(DmaBufferAddress(), 0u);
  EXPECT_FALSE(VoiceActive(0));
  // The interrupt of the block that was playing is acknowledged; the memory given back to DOS
  // is left alone.
  uint8_t* released = platform::dos::LinearPointer(address, 256);
  // Filling the freed bytes with 11h makes any write by the late interrupt visible; the handler
  // must still acknowledge the card.
  std::memset(released, 0x11, 256);
  const int acknowledged = Fake().acknowledged;
  Interrupt();
  EXPECT_EQ(Fake().acknowledged, acknowledged + 1);
  EXPECT_EQ(std::vector<uint8_t>(released, released + 256), std::vector<uint8_t>(256, 0x11));
}

}  // namespace
}  // namespace skarnvale::test
