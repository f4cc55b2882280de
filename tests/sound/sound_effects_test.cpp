#include "sound/sound_effects.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "platform/xms.h"
#include "shell/archive.h"
#include "shell/issue_data.h"
#include "sound/fake_blaster.h"
#include "sound/sample_area_format.h"
#include "sound/settings.h"
#include "sound/sound_mixer.h"
#include "sound/tune_player.h"
#include "common/ended.h"

namespace skarnvale::test {
namespace {

constexpr size_t kProgramBytes = 300;  // stands for the program in front of the archive

// Ten short samples of odd and even lengths, one crossing the loader's 2048-byte chunks; each
// effect's bytes differ from its neighbours', so a byte carried over from one sample into the
// next would show.
SampleSet TenSamples() {
  const size_t lengths[kSampleAreaEntries] = {3, 2, 1, 0, 129, 5, 2051, 7, 1, 4};
  SampleSet samples;
  for (int e = 0; e < kSampleAreaEntries; ++e) {
    for (size_t i = 0; i < lengths[e]; ++i) {
      samples[static_cast<size_t>(e)].push_back(
          static_cast<int8_t>(e * 11 + static_cast<int>(i % 7) - 50));
    }
  }
  return samples;
}

std::string ScreenRow(int row) {
  std::string text;
  for (int c = 0; c < 80; ++c) {
    const uint8_t character = platform::TextMemory()[(row - 1) * 160 + c * 2];
    text += character == 0 ? ' ' : static_cast<char>(character);
  }
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

class SoundEffectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("effects-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    program_ = (dir_ / "skarnvale").string();
  }

  void TearDown() override {
    SamplesLoaded = false;
    SoundCardReady = false;
    CloseProgramFile();
    platform::SetPortRecorder(nullptr);
    platform::SetTerminateHandler(nullptr);
    std::filesystem::remove_all(dir_);
  }

  // The program file with `area` as its sample area (cut short when it does not fit).
  void WriteProgram(const std::vector<uint8_t>& area) {
    const auto length = static_cast<size_t>(LayoutOffsets[kLayoutArchiveLength]);
    std::vector<uint8_t> bytes(kProgramBytes + length, 0xCC);
    const size_t at = kProgramBytes + static_cast<size_t>(LayoutOffsets[kLayoutSampleArea]);
    std::copy_n(area.begin(), std::min(area.size(), bytes.size() - at - sizeof kArchiveTrailer),
                bytes.begin() + static_cast<std::ptrdiff_t>(at));
    std::copy(std::begin(kArchiveTrailer), std::end(kArchiveTrailer),
              bytes.end() - sizeof kArchiveTrailer);
    std::ofstream(program_, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }

  // Boots a machine whose card answers at `card`'s base (or nobody answers there), with the
  // program's start-up steps of the sound effects done and the program file open.
  void Boot(const std::string& blaster, int xmsKb = 16384, FakeBlaster card = {},
            bool absent = false) {
    platform::MachineConfig cfg;
    cfg.programPath = program_;
    cfg.blaster = blaster;
    cfg.xmsKb = xmsKb;
    platform::SetPortRecorder(nullptr);
    platform::Boot(cfg, nullptr);
    platform::SetTerminateHandler(ThrowEnded);
    if (absent) {
      InstallAbsentBlaster(card.base);
    } else {
      InstallFakeBlaster(card);
    }
    InitSoundDriver();
    InitSoundEffects();
    SetMasterVolume(64);
    OpenProgramFile();
    interrupts_ = 0;
  }

  // Plays the effect through the mixer and returns what reached the DMA buffer until its voice
  // was released, cut after the effect's length.
  std::vector<int8_t> Heard(int effect, size_t length) {
    PlaySoundEffect(effect);
    std::vector<int8_t> heard;
    do {
      platform::RaiseIrq(Blaster.Irq);
      platform::Service();
      const uint8_t* half =
          platform::dos::LinearPointer(DmaBufferAddress(), 256) + (interrupts_++ % 2) * 128;
      for (int i = 0; i < 128; ++i) heard.push_back(static_cast<int8_t>(half[i] - 128));
    } while (VoiceActive(0));
    EXPECT_TRUE(std::all_of(heard.begin() + static_cast<std::ptrdiff_t>(length), heard.end(),
                            [](int8_t s) { return s == 0; }));
    heard.resize(length);
    return heard;
  }

  std::filesystem::path dir_;
  std::string program_;
  int interrupts_ = 0;
};

TEST(ParseBlasterTest, FieldsAreReadInAnyCaseAndAnyOrderAndEveryOneIsNeeded) {
  struct Case {
    const char* text;
    bool valid;
    BlasterSettings settings;
  };
  const Case cases[] = {
      {"A220 I5 D1 T4", true, {0x220, 5, 1}},
      {"a220 i5 d1", true, {0x220, 5, 1}},
      {"A220 I5 D1 H5 T6", true, {0x220, 5, 1}},
      {"T4 D3 I10 A240", true, {0x240, 10, 3}},
      {"A220 I5 D1 X9", true, {0x220, 5, 1}},
      {"A220 I15 D0", true, {0x220, 15, 0}},
      {"", false, {}},
      {"A220 I5", false, {}},
      {"A220 I5 T4", false, {}},
      {"I5 D1", false, {}},
      {"A220 I5 D", false, {}},
      {"A220 I5 D1X", false, {}},
      {"AZ20 I5 D1", false, {}},
      {"A220 I5 D 1", false, {}},
      {"AFF I5 D1", false, {}},    // 255 stands for a field not given
      {"A220 I16 D1", false, {}},  // beyond the interrupt controllers
      {"A220 I5 D4", false, {}},   // beyond the 8-bit DMA controller
      {"A220 I300 D1", false, {}},
      {"A10000 I5 D1", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    BlasterSettings settings{0x111, 9, 9};
    EXPECT_EQ(ParseBlaster(c.text, settings), c.valid);
    if (c.valid) {
      EXPECT_EQ(settings.Base, c.settings.Base);
      EXPECT_EQ(settings.Irq, c.settings.Irq);
      EXPECT_EQ(settings.Dma, c.settings.Dma);
    }
  }
  // Only the first 255 characters are read.
  BlasterSettings settings;
  EXPECT_FALSE(ParseBlaster("A220 I5 " + std::string(247, ' ') + "D1", settings));
}

TEST_F(SoundEffectsTest, EachMissingPieceTakesItsPathAndMessage) {
  struct Case {
    const char* name;
    const char* blaster;
    uint16_t base;  // where a card answers
    bool absent;    // nobody answers there
    uint16_t version;
    int xmsKb;  // -1: no driver
    const char* message;
    bool ready, loaded;
  };
  const Case cases[] = {
      {"the default card", "A220 I5 D1 T4", 0x220, false, 0x0405, 16384, "", true, true},
      {"lower case, an H field", "a220 i5 d1 h5", 0x220, false, 0x0405, 16384, "", true, true},
      {"an unknown field", "A240 I7 D3 Q1", 0x240, false, 0x0405, 16384, "", true, true},
      {"a 2.00 DSP", "A220 I5 D1", 0x220, false, 0x0200, 16384, "", true, true},
      {"no card", "", 0x220, false, 0x0405, 16384, "", false, false},
      {"no D field", "A220 I5 T4", 0x220, false, 0x0405, 16384, "", false, false},
      {"an IRQ above 15", "A220 I16 D1", 0x220, false, 0x0405, 16384, "", false, false},
      {"a channel above 3", "A220 I5 D5", 0x220, false, 0x0405, 16384, "", false, false},
      {"no card at the base port", "A240 I5 D1", 0x240, true, 0x0405, 16384,
       "Error initializing sound card", false, false},
      {"no XMS driver", "A220 I5 D1", 0x220, false, 0x0405, -1, "No XMS found: sound FX disabled",
       true, false},
      {"too little XMS", "A220 I5 D1", 0x220, false, 0x0405, 150,
       "Not enough XMS for sound FX: 56K more XMS required", true, false},
  };
  WriteProgram(EncodeSampleArea(TenSamples()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeBlaster card;
    card.base = c.base;
    card.version = c.version;
    card.mixer[0x26] = card.mixer[0x04] = 0x11;
    Boot(c.blaster, c.xmsKb, card, c.absent);
    MusicLevel = 12;
    SoundLevel = 12;
    const platform::Time start = platform::Now();
    SoundInit();
    EXPECT_EQ(SoundCardReady, c.ready);
    EXPECT_EQ(SamplesLoaded, c.loaded);
    EXPECT_EQ(ScreenRow(1), c.message);
    // A message stays 2 s before the magazine goes on; the other paths do not wait.
    const platform::Time waited = platform::Now() - start;
    if (*c.message) {
      EXPECT_GE(waited, 2 * platform::kSecond);
    } else {
      EXPECT_LT(waited, 100 * platform::kMillisecond);
    }
    if (c.ready) {
      // The volumes go to the mixer chip of the card BLASTER names: Music Vol 12 and Sound
      // Vol 12.
      EXPECT_EQ(Fake().mixer[0x26], 0xBB);
      EXPECT_EQ(Fake().mixer[0x04], 0xDD);
      EXPECT_EQ(MasterVolume, 64);
    } else {
      EXPECT_EQ(MasterVolume, 12 * 2 + 32);
      if (!c.absent) {
        EXPECT_EQ(Fake().mixer[0x26], 0x11);
      }
    }
    if (c.loaded) {
      EXPECT_EQ(AutoInitTransfers(), c.version > 0x0200);
    }
    PlaySoundEffect(7);
    EXPECT_EQ(VoiceActive(0), c.loaded);
    EXPECT_THROW(platform::dos::Halt(0), Ended);
  }
}

TEST_F(SoundEffectsTest, TheSamplesPlayAsTheAreaHoldsThemWhateverTheirLengths) {
  const SampleSet samples = TenSamples();
  WriteProgram(EncodeSampleArea(samples));
  Boot("A220 I5 D1 T4");
  SoundInit();
  ASSERT_TRUE(SamplesLoaded);
  for (int effect = 1; effect <= kSoundEffects; ++effect) {
    SCOPED_TRACE(effect);
    const std::vector<int8_t>& sample = samples[static_cast<size_t>(effect - 1)];
    EXPECT_EQ(Heard(effect, sample.size()), sample);
  }
}

TEST_F(SoundEffectsTest, OnlyTheTenNumbersPlayAndOnlyAboveSoundVolZero) {
  WriteProgram(EncodeSampleArea(TenSamples()));
  Boot("A220 I5 D1 T4");
  SoundInit();
  ASSERT_TRUE(SamplesLoaded);
  SoundLevel = 0;
  PlaySoundEffect(5);
  EXPECT_FALSE(VoiceActive(0));
  SoundLevel = 1;
  for (int effect : {0, 11, -1, 255, 256 + 5}) {
    PlaySoundEffect(effect);
    EXPECT_FALSE(VoiceActive(0)) << effect;
  }
  for (int effect = 1; effect <= 8; ++effect) PlaySoundEffect(effect);
  for (int v = 0; v < kMixVoices; ++v) EXPECT_TRUE(VoiceActive(v)) << v;
  PlaySoundEffect(9);  // all eight busy: dropped, nothing stolen
}

TEST_F(SoundEffectsTest, AStoreThatCannotHoldTheSamplesMeansNoEffectsAndNoMemoryKept) {
  struct Case {
    const char* name;
    uint32_t length;  // of effect 3; the area's data stops after its length field
    int xmsKb;
  };
  const Case cases[] = {
      {"beyond what extended memory can be asked for", 0xFFFFFFF0u, 16384},
      {"more than is free", 206 * 1024, 206},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SampleSet samples = TenSamples();
    std::vector<uint8_t> area = EncodeSampleArea({samples[0], samples[1]});
    area.resize(area.size() - 4 * (kSampleAreaEntries - 2));  // keep effects 1 and 2
    area.resize(area.size() + 4);
    WriteSampleLengthField(area.data() + area.size() - 4,
                           ScrambleSampleLength(c.length, static_cast<uint32_t>(area.size() - 4)));
    WriteProgram(area);
    Boot("A220 I5 D1 T4", c.xmsKb);
    SoundInit();
    EXPECT_TRUE(SoundCardReady);
    EXPECT_FALSE(SamplesLoaded);
    EXPECT_EQ(platform::xms::TotalFreeKb(), c.xmsKb);
    EXPECT_EQ(DmaBufferAddress(), 0u);
    PlaySoundEffect(1);
    EXPECT_FALSE(VoiceActive(0));
    EXPECT_THROW(platform::dos::Halt(0), Ended);
  }
}

TEST_F(SoundEffectsTest, AnAreaCutShortEndsTheProgramWithCode1) {
  SampleSet samples = TenSamples();
  samples[9].assign(70000, 1);  // runs past the archive's end
  WriteProgram(EncodeSampleArea(samples));
  Boot("A220 I5 D1 T4");
  try {
    SoundInit();
    FAIL() << "the program went on";
  } catch (const Ended& ended) {
    EXPECT_EQ(ended.code, 1);
  }
  // The exit steps gave everything back.
  EXPECT_EQ(platform::xms::TotalFreeKb(), 16384);
  EXPECT_FALSE(SoundCardReady);
}

TEST_F(SoundEffectsTest, AtTheEndTheCardStopsFirstAndTheMixerChipGetsItsVolumesBack) {
  WriteProgram(EncodeSampleArea(TenSamples()));
  FakeBlaster card;
  card.mixer[0x26] = 0x99;
  card.mixer[0x04] = 0x77;
  Boot("A220 I5 D1 T4", 16384, card);
  const platform::InterruptHandler before = platform::GetVector(0x0D);
  SoundInit();
  ASSERT_TRUE(SamplesLoaded);
  std::vector<std::pair<uint16_t, uint8_t>> writes;
  platform::SetPortRecorder([&](platform::Time, uint16_t port, uint8_t value) {
    if (port == 0x22C || port == 0x224 || port == 0x225) writes.emplace_back(port, value);
  });
  EXPECT_THROW(platform::dos::Halt(0), Ended);
  // The card's own step (output halted, speaker off) runs before the front end's, which puts
  // the volumes back and stops the mixer again.
  const std::vector<std::pair<uint16_t, uint8_t>> expected = {
      {0x22C, 0xD0}, {0x22C, 0xD3}, {0x224, 0x26}, {0x225, 0x99},
      {0x224, 0x04}, {0x225, 0x77}, {0x22C, 0xD0}, {0x22C, 0xD3}};
  EXPECT_EQ(writes, expected);
  EXPECT_EQ(Fake().mixer[0x26], 0x99);
  EXPECT_EQ(Fake().mixer[0x04], 0x77);
  EXPECT_EQ(platform::GetVector(0x0D), before);
  EXPECT_EQ(platform::xms::TotalFreeKb(), 16384);
  EXPECT_FALSE(SoundCardReady);
  EXPECT_FALSE(SamplesLoaded);
}

}  // namespace
}  // namespace skarnvale::test
