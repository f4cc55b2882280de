#include "effects/effects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>

#include "effects/synth.h"
#include "issue_builder/archive_layout.h"
#include "common/repository_files.h"

namespace effects {
namespace {

using test_files::kRoot;
using test_files::ReadFile;

// The effects kept with the issues are what the generator makes: running it again changes
// nothing, and a hand edit to a kept effect is noticed.
TEST(Effects, TheKeptEffectsAreTheGeneratorsOwn) {
  for (const SampleEffect& effect : SampleEffects()) {
    SCOPED_TRACE(effect.file);
    EXPECT_TRUE(ReadFile(kRoot / "issue" / "sounds" / effect.file) ==
                EncodeMixerWav(effect.make()));
  }
  for (const TestEffect& effect : TestEffects()) {
    SCOPED_TRACE(effect.file);
    EXPECT_TRUE(ReadFile(kRoot / "tests" / "fixtures" / "test_issue" / effect.file) ==
                TestEffectFile(effect));
  }
}

// Short enough for how often each is played, starting and ending at silence, centred on 0, as
// loud as the music's loud moments at the default volumes or up to 10 dB louder, and all ten in
// the memory the reader sets aside for them.
TEST(Effects, EveryEffectIsShortCleanAndFits) {
  // The longest each may last, in seconds, by effect number: the dot is eaten every 16 frames
  // (0.23 s), the highlight moves at the keyboard's repeat rate (about 11 a second), and the
  // panel plays effect 8 at each Sound Vol step.
  const double longest[] = {1.5, 0.1, 2.6, 1.5, 0.08, 0.3, 2.0, 0.45, 1.6, 1.5};
  skarnvale::SampleSet set;
  for (size_t n = 0; n < SampleEffects().size(); ++n) {
    SCOPED_TRACE(SampleEffects()[n].file);
    const std::vector<int8_t> samples = SampleEffects()[n].make();
    ASSERT_FALSE(samples.empty());
    EXPECT_LE(static_cast<double>(samples.size()) / skarnvale::kSampleRateHz, longest[n]);
    EXPECT_LE(std::abs(samples.front()), 3);
    EXPECT_LE(std::abs(samples.back()), 1);
    double sum = 0;
    std::vector<double> scaled;
    for (const int8_t s : samples) {
      sum += s;
      scaled.push_back(s / 128.0);
    }
    EXPECT_NEAR(sum / static_cast<double>(samples.size()), 0, 0.3);
    // The fanfare sounds eight times over (below), about 11 dB louder than one copy.
    const double loudness = Loudness(scaled, skarnvale::kSampleRateHz) + (n == 9 ? 11 : 0);
    EXPECT_GE(loudness, kMusicLoudness);
    EXPECT_LE(loudness, kMusicLoudness + 10);
    set[n] = samples;
  }
  EXPECT_EQ(SampleEffects().size(), 10u);
  EXPECT_TRUE(skarnvale::SampleStoreFits(set));
}

// The game starts effect 10 on every frame (70 a second) of its fade-out; each copy starts at
// the mixer's next block (128 samples), and eight play at once. Their sum stays within the
// mixer's range, whatever the moment of the first frame.
TEST(Effects, EightCopiesOfTheMazeClearedFanfareDoNotClip) {
  const std::vector<int8_t> fanfare = MazeCleared();
  const double frame = 1 / 70.086, block = 128.0 / skarnvale::kSampleRateHz;
  for (int step = 0; step < 16; ++step) {
    SCOPED_TRACE(step);
    const double first = block * step / 16;
    std::vector<int> sum(fanfare.size() + 12 * 128, 0);
    for (int copy = 0; copy < 8; ++copy) {
      const auto start = static_cast<size_t>(std::ceil((first + copy * frame) / block) -
                                             std::ceil(first / block)) *
                         128;
      for (size_t i = 0; i < fanfare.size(); ++i) sum[start + i] += fanfare[i];
    }
    const auto [low, high] = std::minmax_element(sum.begin(), sum.end());
    EXPECT_GE(*low, -128);
    EXPECT_LE(*high, 127);
  }
}

// What the comment on the test issue's [sounds] section promises the end-to-end tests: effect
// n a tone of 400 n Hz at 0.6 of full scale, of the length listed.
TEST(Effects, TheTestIssueHasTenTonesWhereItsCommentSays) {
  const issue_builder::BuiltIssue issue =
      issue_builder::BuildIssue(kRoot / "tests" / "fixtures" / "test_issue");
  const int32_t offset = issue.layout_offsets[skarnvale::kLayoutSampleArea];
  ASSERT_GT(offset, 0);
  const auto entries =
      skarnvale::DecodeSampleArea(issue.archive.data() + offset, issue.archive.size() - offset);
  ASSERT_TRUE(entries);
  const std::vector<size_t> lengths = {2222, 101, 2222, 2222, 2223, 2222, 2222, 2222, 2223, 2222};
  for (size_t n = 0; n < 10; ++n) {
    SCOPED_TRACE(n + 1);
    const skarnvale::SampleAreaEntry& entry = (*entries)[n];
    ASSERT_EQ(entry.length, lengths[n]);
    const int8_t* samples =
        reinterpret_cast<const int8_t*>(issue.archive.data() + offset + entry.offset);
    // Correlation with the tone over the middle, away from the 5 ms ramps at the ends.
    const double frequency = 400.0 * static_cast<double>(n + 1);
    double re = 0, im = 0;
    const size_t from = entry.length / 4, to = entry.length * 3 / 4;
    for (size_t i = from; i < to; ++i) {
      const double angle =
          2 * std::numbers::pi * frequency * static_cast<double>(i) / skarnvale::kSampleRateHz;
      re += samples[i] * std::cos(angle);
      im += samples[i] * std::sin(angle);
    }
    EXPECT_NEAR(2 * std::hypot(re, im) / static_cast<double>(to - from), 0.6 * 128, 2.0);
    EXPECT_LE(std::abs(samples[0]), 2);
    EXPECT_LE(std::abs(samples[entry.length - 1]), 8);
  }
}

}  // namespace
}  // namespace effects
