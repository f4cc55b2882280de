/*
 * Checks track selection, rotation to the next track and the volume levels against the tune player
 * running on the SoundTest machine. Each test loads small tunes into track slots, starts one,
 * marks the interrupt count and runs timer ticks. It then reads the recorded register writes, the
 * key-ons by tick and the globals that hold the track, rotation and volume state.
 */
#include "sound/music_control.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/machine.h"
#include "sound/settings.h"
#include "sound/sound_effects.h"
#include "sound/sound_test.h"
#include "sound/tune_player.h"

namespace skarnvale::test {
namespace {

using KeyOnList = std::vector<std::pair<int, std::string>>;

const char* const kNotes[12] = {"C#4", "D-4", "D#4", "E-4", "F-4", "F#4",
                                "G-4", "G#4", "A-4", "A#4", "B-4", "C-4"};

// Track n's song: its own note on line 0 and G#6 on line 2, one pattern long.
Tune TrackTune(int track, int speed) {
  Tune tune;
  tune.speed = speed;
  tune.instruments = {kLead};
  tune.orders = {0};
  tune.patterns = {{{0, {std::string("0 ") + kNotes[track] + " 1"}}, {2, {"0 G#6 1"}}}};
  return tune;
}

class MusicControlTest : public SoundTest {
 protected:
  // Counts music ticks from here on.
  void Mark() {
    writes.clear();
    // Ticks count from the interrupt number at the mark, so RunUntilTick(7) after two ticks runs
    // five more.
    startInterrupt = CurrentInterrupt();
  }
  // Runs until `tick` music ticks have passed since the mark.
  void RunUntilTick(int tick) { RunTicks(tick - (CurrentInterrupt() - startInterrupt)); }
  int ForegroundWrites() const {
    int count = 0;
    for (const RegisterWrite& w : writes) count += !w.inInterrupt;
    return count;
  }
};

TEST_F(MusicControlTest, PlayTrack255RestartsTheCurrentTrackFromItsBeginning) {
  LoadTrack(2, TrackTune(2, 3));
  CurrentTrack = 2;
  PlayTrack(255);
  Mark();
  RunTicks(10);
  EXPECT_EQ(KeyOns(0), (KeyOnList{{1, "D#4"}, {7, "G#6"}}));
  PlayTrack(255);
  Mark();
  RunTicks(1);
  EXPECT_EQ(KeyOns(0), (KeyOnList{{1, "D#4"}}));
  EXPECT_EQ(CurrentTrack, 2);
}

struct NoTrackCase {
  const char* name;
  uint16_t currentTrack;
  uint16_t n;
};

class PlayNothingTest : public MusicControlTest,
                        public ::testing::WithParamInterface<NoTrackCase> {};

TEST_P(PlayNothingTest, PlayTrackWithoutATuneLeavesTheMusicAlone) {
  LoadTrack(1, TrackTune(1, 3));
  PlayTrack(1);
  Mark();
  RunTicks(2);
  CurrentTrack = GetParam().currentTrack;
  // kMissingTrack has no tune, 12 and 254 name no track, and 255 restarts only a stored track in
  // range. In each case no register is written and track 1 goes on.
  PlayTrack(GetParam().n);
  EXPECT_EQ(ForegroundWrites(), 0);
  RunUntilTick(7);
  EXPECT_EQ(KeyOns(0), (KeyOnList{{1, "D-4"}, {7, "G#6"}}));  // the song went on
}

INSTANTIATE_TEST_SUITE_P(Tracks, PlayNothingTest,
                         ::testing::Values(NoTrackCase{"MissingTune", 1, kMissingTrack},
                                           NoTrackCase{"PastTheLastTrack", 1, 12},
                                           NoTrackCase{"NotATrack", 1, 254},
                                           NoTrackCase{"StoredTrackOutOfRange", 200, 255}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(MusicControlTest, RotationFadesTheSongOutAndMovesFromTrack11ToTrack0) {
  LoadTrack(11, TrackTune(11, 1));
  LoadTrack(0, TrackTune(0, 1));
  RotateMusic = true;
  CurrentTrack = 11;
  PlayTrack(255);
  Mark();
  RunTicks(63);
  EXPECT_FALSE(RotationPending);
  RunTicks(1);  // line 63: the order list comes round
  EXPECT_TRUE(RotationPending);
  // The fade holds track 11 at MasterVolume 32 on tick 96; track 0's first line, kNotes[0], sounds
  // on tick 98.
  RunUntilTick(96);
  EXPECT_EQ(MasterVolume, 32);
  EXPECT_EQ(CurrentTrack, 11);
  RunTicks(1);  // the fade passes below 32 and the next track starts in the same tick
  EXPECT_EQ(CurrentTrack, 0);
  EXPECT_FALSE(RotationPending);
  EXPECT_EQ(MasterVolume, 64);
  RunTicks(1);
  EXPECT_EQ(KeyOns(0).back(), (std::pair<int, std::string>{98, "C#4"}));
}

TEST_F(MusicControlTest, ATrackChosenDuringTheRotationFadeIsFollowedByTheOneAfterIt) {
  for (int track : {3, 5, 6}) LoadTrack(track, TrackTune(track, 1));
  RotateMusic = true;
  CurrentTrack = 3;
  PlayTrack(255);
  Mark();
  RunTicks(70);
  ASSERT_TRUE(RotationPending);
  // Choosing a track during the fade keeps the rotation pending, and the rotation then moves on
  // from the chosen track 5 to 6, whose note G-4 sounds on tick 98.
  CurrentTrack = 5;  // as the options panel does
  PlayTrack(CurrentTrack);
  EXPECT_TRUE(RotationPending);
  RunUntilTick(96);
  EXPECT_EQ(CurrentTrack, 5);
  EXPECT_EQ(MasterVolume, 32);
  RunTicks(2);
  EXPECT_EQ(CurrentTrack, 6);
  EXPECT_EQ(KeyOns(0).back(), (std::pair<int, std::string>{98, "G-4"}));
}

TEST_F(MusicControlTest, AdvanceTrackRestoresFullVolumeWhateverTheMusicLevel) {
  LoadTrack(5, TrackTune(5, 1));
  MusicLevel = 5;
  ApplyVolumeLevels();
  ASSERT_EQ(MasterVolume, 42);
  CurrentTrack = 4;
  RotationPending = true;
  platform::DisableInterrupts();  // as inside the timer tick
  AdvanceTrack();
  platform::EnableInterrupts();
  EXPECT_EQ(MasterVolume, 64);
  EXPECT_EQ(CurrentTrack, 5);
  EXPECT_FALSE(RotationPending);
  EXPECT_TRUE(IsTunePlaying());
}

struct LevelCase {
  uint8_t level;
  uint8_t masterVolume;
};

class MusicLevelTest : public MusicControlTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(MusicLevelTest, WithoutASoundCardMusicVolIsTheMasterVolume) {
  MusicLevel = GetParam().level;
  ApplyVolumeLevels();
  EXPECT_EQ(MasterVolume, GetParam().masterVolume);
  EXPECT_EQ(MusicMuted, GetParam().level == 0);
}

// Each case fits 32 + 2 * level, so 12 gives 56 and 5 gives 42; level 0 also sets MusicMuted.
INSTANTIATE_TEST_SUITE_P(Levels, MusicLevelTest,
                         ::testing::Values(LevelCase{0, 32}, LevelCase{1, 34}, LevelCase{12, 56},
                                           LevelCase{16, 64}));

TEST_F(MusicControlTest, MusicVolZeroSilencesAndFreezesTheSongUntilItIsRaised) {
  Tune tune;
  tune.speed = 2;
  tune.instruments = {kLead};
  tune.orders = {0};
  tune.patterns.emplace_back();
  // Line n carries kNotes[n], so the first key-on after unmuting shows where the song stopped.
  for (int line = 0; line < 12; ++line) {
    tune.patterns[0].push_back({line, {std::string("0 ") + kNotes[line] + " 1"}});
  }
  LoadTrack(1, tune);
  PlayTrack(1);
  Mark();
  RunTicks(10);  // lines 0 to 4
  MusicLevel = 0;
  writes.clear();
  ApplyVolumeLevels();
  EXPECT_TRUE(MusicMuted);
  EXPECT_TRUE(IsTunePlaying());
  ASSERT_GE(writes.size(), 214u);
  EXPECT_EQ(writes[writes.size() - 214].reg, 0x20);  // the register reset comes last
  EXPECT_EQ(writes.back().reg, 0xF5);
  Mark();
  RunTicks(100);
  EXPECT_TRUE(writes.empty());

  MusicLevel = 16;
  ApplyVolumeLevels();
  EXPECT_FALSE(MusicMuted);
  EXPECT_EQ(MasterVolume, 64);
  Mark();
  RunTicks(3);
  EXPECT_EQ(KeyOns(0), (KeyOnList{{1, "F#4"}, {3, "G-4"}}));  // lines 5 and 6
}

struct MixerCase {
  uint8_t musicLevel, soundLevel;
  uint8_t fmVolume, voiceVolume;
};

class MixerTest : public MusicControlTest, public ::testing::WithParamInterface<MixerCase> {};

TEST_P(MixerTest, WithASoundCardTheLevelsGoToTheMixerChip) {
  // Ports 224h and 225h are the fake card's mixer index and data ports at base 220h: FM volume
  // goes to register 26h and voice volume to 04h, while MasterVolume stays at 50.
  SoundCardReady = true;
  SetMasterVolume(50);
  MusicLevel = GetParam().musicLevel;
  SoundLevel = GetParam().soundLevel;
  ports.clear();
  ApplyVolumeLevels();
  std::vector<std::pair<uint16_t, uint8_t>> mixer;
  for (const PortWrite& w : ports) {
    if (w.port == 0x224 || w.port == 0x225) mixer.emplace_back(w.port, w.value);
  }
  std::vector<std::pair<uint16_t, uint8_t>> expected = {
      {0x224, 0x26}, {0x225, GetParam().fmVolume}, {0x224, 0x04}, {0x225, GetParam().voiceVolume}};
  EXPECT_EQ(mixer, expected);
  EXPECT_EQ(MasterVolume, 50);
  EXPECT_FALSE(MusicMuted);
}

INSTANTIATE_TEST_SUITE_P(Levels, MixerTest,
                         ::testing::Values(MixerCase{0, 16, 0x00, 0xFF},
                                           MixerCase{1, 2, 0x00, 0x88},
                                           MixerCase{16, 0, 0xFF, 0x00},
                                           MixerCase{9, 9, 0x88, 0xCC}));

// Track 2's title fills its slot and comes back as exactly 30 characters; tracks 3 and 12 give
// empty strings.
TEST(TrackTitleTest, TitlesComeFromTheirSlotsAndNeverReachPastThem) {
  EXPECT_EQ(TrackTitle(0), "Tideway (c) O. Bran");
  EXPECT_EQ(TrackTitle(1), "The Long Walk Home (c) I. Nord");
  EXPECT_EQ(TrackTitle(2).size(), 30u);
  EXPECT_EQ(TrackTitle(2).substr(0, 5), "Short");
  EXPECT_EQ(TrackTitle(3), "");
  EXPECT_EQ(TrackTitle(12), "");
}

}  // namespace
}  // namespace skarnvale::test
