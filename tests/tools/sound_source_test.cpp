#include "issue_builder/sound_source.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "effects/wav_file.h"
#include "issue_builder/archive_layout.h"
#include "issue_builder/build_error.h"

namespace issue_builder {
namespace {

using effects::EncodeWav;
using effects::WavForm;
using skarnvale::kSampleRateHz;

const SoundName kName{"issue.txt:30", "sounds/a.wav"};

// `seconds` of a tone of `frequency` Hz at `amplitude` in every channel, at the form's rate.
std::vector<double> Tone(const WavForm& form, double frequency, double amplitude, double seconds) {
  std::vector<double> samples;
  const auto frames = static_cast<size_t>(seconds * form.rate);
  for (size_t i = 0; i < frames; ++i) {
    const double s =
        amplitude * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i) / form.rate);
    for (int channel = 0; channel < form.channels; ++channel) samples.push_back(s);
  }
  return samples;
}

// How strongly `samples` (at the mixer's rate, from sample `from` to `to`) hold a tone of
// `frequency`: its amplitude, in steps of the 8-bit scale, by correlation.
double Amplitude(const std::vector<int8_t>& samples, double frequency, size_t from, size_t to) {
  double re = 0, im = 0;
  for (size_t i = from; i < to; ++i) {
    const double angle = 2 * std::numbers::pi * frequency * static_cast<double>(i) / kSampleRateHz;
    re += samples[i] * std::cos(angle);
    im += samples[i] * std::sin(angle);
  }
  return 2 * std::hypot(re, im) / static_cast<double>(to - from);
}

double Mean(const std::vector<int8_t>& samples) {
  double sum = 0;
  for (const int8_t s : samples) sum += s;
  return sum / static_cast<double>(samples.size());
}

TEST(SoundSource, MakesEveryFormOfWavTheMixersSignedBytesAtItsRate) {
  const struct {
    const char* what;
    WavForm form;
  } cases[] = {
      {"8-bit mono at 11025", {11025, 1, 8, false}},
      {"16-bit mono at 44100", {44100, 1, 16, false}},
      {"8-bit stereo at 22050", {22050, 2, 8, false}},
      {"16-bit stereo, extensible, at 48000", {48000, 2, 16, true}},
      {"16-bit mono at 8000", {8000, 1, 16, false}},
      {"16-bit mono at 96000", {96000, 1, 16, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<int8_t> out =
        MixerSamples(EncodeWav(c.form, Tone(c.form, 1000, 0.5, 0.3)), kName);
    // 0.3 s at the mixer's rate, give or take a sample.
    EXPECT_NEAR(static_cast<double>(out.size()), 0.3 * kSampleRateHz, 1.5);
    // The tone at half of full scale, 64 of the 8-bit scale, away from the ends.
    EXPECT_NEAR(Amplitude(out, 1000, 200, out.size() - 200), 64, 1.0);
    EXPECT_NEAR(Amplitude(out, 2000, 200, out.size() - 200), 0, 0.5);
    EXPECT_NEAR(Mean(out), 0, 0.2);
  }
}

TEST(SoundSource, KeepsAnEightBitMonoFileAtTheMixersRateSampleForSample) {
  std::vector<double> samples;
  for (int i = 0; i < 301; ++i) samples.push_back(((i * 37) % 256 - 128) / 128.0);
  const std::vector<int8_t> out =
      MixerSamples(EncodeWav({kSampleRateHz, 1, 8, false}, samples), kName);
  ASSERT_EQ(out.size(), samples.size());
  for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i], (i * 37) % 256 - 128) << i;
  // 16 bits at the mixer's rate are rounded to the nearest of the 256 steps.
  const std::vector<int8_t> rounded = MixerSamples(
      EncodeWav({kSampleRateHz, 1, 16, false}, std::vector<double>{0.5, -0.5, 1.4 / 256, -1.0}),
      kName);
  EXPECT_EQ(rounded, (std::vector<int8_t>{64, -64, 1, -128}));
}

// A rate changed by taking the nearest sample would fold a tone above half the mixer's rate
// back into what it plays; the filter takes it out, and keeps what the mixer can carry.
TEST(SoundSource, TheRateIsChangedThroughALowPassFilter) {
  const WavForm form{44100, 1, 16, false};
  const std::vector<int8_t> high = MixerSamples(EncodeWav(form, Tone(form, 7000, 0.9, 0.3)), kName);
  EXPECT_LT(Amplitude(high, kSampleRateHz - 7000.0, 200, high.size() - 200), 0.3);
  for (size_t i = 100; i < high.size() - 100; ++i) ASSERT_LE(std::abs(high[i]), 1) << i;
  const std::vector<int8_t> fine = MixerSamples(EncodeWav(form, Tone(form, 4000, 0.9, 0.3)), kName);
  EXPECT_NEAR(Amplitude(fine, 4000, 200, fine.size() - 200), 115, 2.0);
  // Going up in rate, the copies of the tone above the old rate's half are taken out too.
  const WavForm low{8000, 1, 16, false};
  const std::vector<int8_t> up = MixerSamples(EncodeWav(low, Tone(low, 3000, 0.9, 0.3)), kName);
  EXPECT_NEAR(Amplitude(up, 3000, 200, up.size() - 200), 115, 2.0);
  EXPECT_LT(Amplitude(up, 5000, 200, up.size() - 200), 0.5);
}

TEST(SoundSource, StereoIsTheAverageOfItsChannels) {
  const WavForm form{kSampleRateHz, 2, 16, false};
  std::vector<double> opposite, one_side;
  for (const double s : Tone({kSampleRateHz, 1, 16, false}, 500, 0.8, 0.1)) {
    opposite.insert(opposite.end(), {s, -s});
    one_side.insert(one_side.end(), {s, 0.0});
  }
  for (const int8_t s : MixerSamples(EncodeWav(form, opposite), kName)) ASSERT_EQ(s, 0);
  const std::vector<int8_t> half = MixerSamples(EncodeWav(form, one_side), kName);
  EXPECT_NEAR(Amplitude(half, 500, 0, half.size()), 0.4 * 128, 1.0);
}

// A WAV file of `format` code with a fmt chunk of `bits`, `channels`, `rate` and a frame of
// `block` bytes, and `data` (written as it is, no chunk at all when it is null).
std::vector<uint8_t> HandMade(uint16_t format, uint16_t channels, uint32_t rate, uint16_t block,
                              uint16_t bits, const std::vector<uint8_t>* data) {
  std::vector<uint8_t> out = {'R', 'I', 'F', 'F', 0,   0,   0,  0, 'W', 'A',
                              'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0,   0};
  const auto put = [&](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
  };
  put(format, 2);
  put(channels, 2);
  put(rate, 4);
  put(rate * block, 4);
  put(block, 2);
  put(bits, 2);
  if (data) {
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put(static_cast<uint32_t>(data->size()), 4);
    out.insert(out.end(), data->begin(), data->end());
  }
  return out;
}

TEST(SoundSource, ReadsAHandMadeFileAndSkipsChunksItDoesNotNeed) {
  // A LIST chunk of odd size (padded) before the data, a last frame cut short.
  const std::vector<uint8_t> data = {0x00, 0x01, 0x00, 0xFF, 0x34};  // 256, -256, and a half
  std::vector<uint8_t> file = HandMade(1, 1, kSampleRateHz, 2, 16, nullptr);
  file.insert(file.end(), {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0});
  file.insert(file.end(), {'d', 'a', 't', 'a', 5, 0, 0, 0});
  file.insert(file.end(), data.begin(), data.end());
  EXPECT_EQ(MixerSamples(file, kName), (std::vector<int8_t>{1, -1}));
  // No samples at all: a silent effect.
  const std::vector<uint8_t> none;
  EXPECT_TRUE(MixerSamples(HandMade(1, 2, 22050, 4, 16, &none), kName).empty());
}

TEST(SoundSource, RefusesWhatItCannotReadNamingFileAndLine) {
  const std::vector<uint8_t> frames(100, 0x80);
  std::vector<uint8_t> cut = HandMade(1, 1, 11025, 1, 8, &frames);
  cut.resize(cut.size() - 10);
  std::vector<uint8_t> no_pcm_guid = EncodeWav({48000, 2, 16, true}, std::vector<double>(8, 0.0));
  no_pcm_guid[12 + 8 + 24] = 3;  // the extensible format naming floating point
  std::vector<uint8_t> data_first = {'R', 'I', 'F', 'F', 0,   0, 0, 0, 'W', 'A',  'V',
                                     'E', 'd', 'a', 't', 'a', 2, 0, 0, 0,   0x80, 0x80};
  const std::vector<uint8_t> long_frames(kSampleRateHz * 20, 0x80);
  const struct {
    const char* what;
    std::vector<uint8_t> file;
    std::string message;
  } cases[] = {
      {"text", {'h', 'e', 'l', 'l', 'o'}, "sounds/a.wav is not a WAV file"},
      {"RIFF of another kind",
       {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '},
       "sounds/a.wav is not a WAV file"},
      {"cut", cut, "is a damaged WAV file (its data chunk runs past the end of the file)"},
      {"no data", HandMade(1, 1, 11025, 1, 8, nullptr),
       "is a damaged WAV file (it has no data chunk)"},
      {"data first", data_first, "(its data chunk comes before its fmt chunk)"},
      {"floating point", HandMade(3, 1, 44100, 4, 32, &frames),
       "sounds/a.wav holds floating-point samples; the builder reads PCM WAV files of 8 or 16 "
       "bits"},
      {"extensible floating point", no_pcm_guid, "holds floating-point samples"},
      {"ADPCM", HandMade(2, 1, 22050, 256, 4, &frames),
       "holds compressed sound (format 2); the builder reads PCM"},
      {"24 bits", HandMade(1, 1, 44100, 3, 24, &frames), "holds 24-bit samples"},
      {"4 channels", HandMade(1, 4, 44100, 8, 16, &frames),
       "has 4 channels; the builder reads mono and stereo WAV files"},
      {"rate 0", HandMade(1, 1, 0, 1, 8, &frames), "(a rate of 0 frames a second)"},
      {"rate too high", HandMade(1, 1, 1000000, 1, 8, &frames),
       "has a rate of 1000000 frames a second; the builder reads rates up to 384000"},
      {"frame size", HandMade(1, 2, 44100, 2, 16, &frames),
       "(frames of 2 bytes for 2 channels of 16 bits)"},
      {"too long", HandMade(1, 1, kSampleRateHz, 1, 8, &long_frames),
       "issue.txt:30: sounds/a.wav lasts 20.0 seconds; the ten effects together last at most "
       "19.0 seconds (206 KB at 11111 samples a second)"},
  };
  for (const auto& c : cases) {
    try {
      MixerSamples(c.file, kName);
      ADD_FAILURE() << c.what << " accepted";
    } catch (const BuildError& error) {
      EXPECT_EQ(std::string(error.what()).rfind("issue.txt:30: sounds/a.wav ", 0), 0u)
          << error.what();
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos)
          << c.what << ": " << error.what() << "\nwanted: " << c.message;
    }
  }
}

// The manifest's root menu, lines 1 to 24.
std::string Root() {
  std::string text =
      "[menu root]\nscreen = root.txt\ncolumns = 9 9\ntop = 14\nleft = 9 30\nright = 47 31\n";
  for (int i = 0; i < 18; ++i) text += "item = reserved 99\n";
  return text;
}

// A [sounds] section naming sounds/1.wav .. sounds/N.wav.
std::string Sounds(int count) {
  std::string text = "[sounds]\n";
  for (int effect = 1; effect <= count; ++effect) {
    text += "effect = sounds/" + std::to_string(effect) + ".wav\n";
  }
  return text;
}

TEST(SoundSource, TheManifestNamesTenEffectsInOrder) {
  const Manifest manifest =
      ParseManifest(Root() + "[sounds]  # the effects\n" + Sounds(10).substr(9), "issue.txt");
  ASSERT_EQ(manifest.effects.size(), 10u);
  EXPECT_EQ(manifest.effects[0].file, "sounds/1.wav");
  EXPECT_EQ(manifest.effects[0].line, 26);
  EXPECT_EQ(manifest.effects[9].file, "sounds/10.wav");
  EXPECT_TRUE(ParseManifest(Root(), "issue.txt").effects.empty());

  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {Root() + Sounds(9),
       "issue.txt:25: [sounds] has 9 effect lines; it needs 10, effects 1 to 10"},
      {Root() + "[sounds]\n", "issue.txt:25: [sounds] has 0 effect lines"},
      {Root() + Sounds(11),
       "issue.txt:36: an eleventh effect: [sounds] names effects 1 to 10, one line each (the "
       "first on line 26)"},
      {Root() + Sounds(10) + "[sounds]\n", "issue.txt:36: [sounds] is already given on line 25"},
      {Root() + "[sounds]\nsound = a.wav\n",
       "issue.txt:26: unknown key \"sound\" ([sounds] has effect lines)"},
      {Root() + "[sounds]\neffect =\n", "issue.txt:26: effect needs a file name"},
  };
  for (const auto& c : cases) {
    try {
      ParseManifest(c.text, "issue.txt");
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const BuildError& error) {
      EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u)
          << error.what() << "\nwanted: " << c.message;
    }
  }
}

// The length the reader finds in a field of the area: the field XORed with its offset, its
// 16-bit halves swapped, XORed with the program's constant.
uint32_t ReaderLength(const std::vector<uint8_t>& area, uint32_t field) {
  uint32_t v = static_cast<uint32_t>(area[field]) | static_cast<uint32_t>(area[field + 1]) << 8 |
               static_cast<uint32_t>(area[field + 2]) << 16 |
               static_cast<uint32_t>(area[field + 3]) << 24;
  v ^= field;
  v = v >> 16 | v << 16;
  return v ^ skarnvale::kSampleLengthScramble;
}

TEST(SoundSource, TheSampleAreaFollowsThePicturesWithItsLengthsScrambled) {
  const Manifest manifest = ParseManifest(Root() + Sounds(10), "issue.txt");
  skarnvale::SampleSet samples;
  for (size_t effect = 0; effect < samples.size(); ++effect) {
    for (size_t i = 0; i < effect * 3 + 1; ++i) {
      samples[effect].push_back(static_cast<int8_t>(effect * 10 - i));
    }
  }
  Screen screen;
  screen.cells.assign(22 * 160, ' ');
  const BuiltIssue issue = LayOutIssue(manifest, {{"root", {"root.txt", screen}}}, {}, {}, samples);
  const int32_t offset = issue.layout_offsets[skarnvale::kLayoutSampleArea];
  EXPECT_EQ(offset, 22 * 160);  // right after the screen: no items, no pictures
  const std::vector<uint8_t> area(issue.archive.begin() + offset, issue.archive.end() - 7 - 8);
  ASSERT_EQ(area.size(), 10 * 4 + (1 + 28) * 10 / 2);
  uint32_t field = 0;
  for (size_t effect = 0; effect < samples.size(); ++effect) {
    SCOPED_TRACE(effect + 1);
    ASSERT_EQ(ReaderLength(area, field), samples[effect].size());
    // The samples as they are, signed bytes: not XOR-scrambled like most items.
    for (size_t i = 0; i < samples[effect].size(); ++i) {
      EXPECT_EQ(static_cast<int8_t>(area[field + 4 + i]), samples[effect][i]);
    }
    field += 4 + static_cast<uint32_t>(samples[effect].size());
  }
  // Without sounds there is no area and its offset is 0.
  EXPECT_EQ(LayOutIssue(manifest, {{"root", {"root.txt", screen}}})
                .layout_offsets[skarnvale::kLayoutSampleArea],
            0);
}

class LoadSoundsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("sound_source_" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "sounds");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Effect n's file: `lengths[n - 1]` samples of 8-bit mono at the mixer's rate.
  void WriteSounds(const std::vector<size_t>& lengths) {
    for (size_t effect = 0; effect < lengths.size(); ++effect) {
      const std::vector<uint8_t> file =
          EncodeWav({kSampleRateHz, 1, 8, false}, std::vector<double>(lengths[effect], 0.25));
      std::ofstream(dir_ / "sounds" / (std::to_string(effect + 1) + ".wav"), std::ios::binary)
          .write(reinterpret_cast<const char*>(file.data()), static_cast<long>(file.size()));
    }
  }

  std::filesystem::path dir_;
};

TEST_F(LoadSoundsTest, TheTenEffectsFitInTheMemoryTheReaderSetsAside) {
  const Manifest manifest = ParseManifest(Root() + Sounds(10), "issue.txt");
  // The most the reader holds.
  std::vector<size_t> lengths(10, 21094);
  lengths[9] = skarnvale::kSampleStoreLimitBytes - 9 * 21094;
  WriteSounds(lengths);
  const auto samples = LoadSounds(manifest, dir_);
  ASSERT_TRUE(samples);
  EXPECT_EQ((*samples)[9].size(), lengths[9]);
  EXPECT_EQ((*samples)[4][7], 32);
  EXPECT_TRUE(skarnvale::SampleStoreFits(*samples));

  lengths[6] += 1;  // one byte more: the last effect no longer fits
  WriteSounds(lengths);
  try {
    LoadSounds(manifest, dir_);
    ADD_FAILURE() << "accepted";
  } catch (const BuildError& error) {
    const std::string most = std::to_string(skarnvale::kSampleStoreLimitBytes);
    EXPECT_EQ(std::string(error.what()),
              "issue.txt:35: the effects up to this one take " +
                  std::to_string(skarnvale::kSampleStoreLimitBytes + 1) +
                  " bytes at the mixer's rate; all ten together may take at most " + most +
                  " (the reader sets aside 206 KB of extended memory for them)");
  }
}

TEST_F(LoadSoundsTest, RefusesAMissingFileOrOneOutsideTheFolder) {
  WriteSounds(std::vector<size_t>(9, 10));
  const auto refused = [&](const std::string& text) -> std::string {
    try {
      LoadSounds(ParseManifest(text, "issue.txt"), dir_);
    } catch (const BuildError& error) {
      return error.what();
    }
    return "(accepted)";
  };
  EXPECT_NE(refused(Root() + Sounds(10)).find("sounds/10.wav: no such file"), std::string::npos);
  std::string up = Root() + Sounds(9) + "effect = ../10.wav\n";
  EXPECT_EQ(refused(up).rfind("issue.txt:35: \"../10.wav\" must not leave the issue folder", 0),
            0u);
  EXPECT_FALSE(LoadSounds(ParseManifest(Root(), "issue.txt"), dir_));
}

}  // namespace
}  // namespace issue_builder
