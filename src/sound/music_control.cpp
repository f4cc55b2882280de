#include "sound/music_control.h"

#include <algorithm>

#include "shell/issue_data.h"
#include "sound/settings.h"
#include "sound/sound_effects.h"
#include "sound/tune_player.h"

namespace skarnvale {

volatile bool RotationPending = false;

namespace {

constexpr uint16_t kCurrentTrack = 255;
constexpr uint8_t kRotationVolume = 32;
constexpr uint16_t kRotationFadeTicks = 32;
constexpr uint8_t kMixerFmVolume = 0x26;
constexpr uint8_t kMixerVoiceVolume = 0x04;
// Sound Vol steps 0..15 as the mixer's voice volume (one nibble per side).
constexpr uint8_t kVoiceVolumes[16] = {0, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14, 15, 15};

uint8_t BothSides(uint8_t nibble) {
  return static_cast<uint8_t>((nibble << 4) | nibble);
}

}  // namespace

void PlayTrack(uint16_t n) {
  if (n == kCurrentTrack) n = CurrentTrack;
  if (n >= kTrackCount || TuneImages[n] == nullptr) return;
  StartTune(TuneImages[n]);
}

void SongEnded() {
  FadeMasterVolume(kRotationVolume, kRotationFadeTicks);
  RotationPending = true;
}

void AdvanceTrack() {
  RotationPending = false;
  StopTune();
  SetMasterVolume(64);
  CurrentTrack = static_cast<uint16_t>((CurrentTrack + 1) % kTrackCount);
  PlayTrack(CurrentTrack);
}

void ApplyVolumeLevels() {
  // Levels are 0..16; a larger stored level counts as 16 on the mixer.
  uint8_t music = static_cast<uint8_t>(std::clamp(MusicLevel - 1, 0, 15));
  uint8_t sound = static_cast<uint8_t>(std::clamp(SoundLevel - 1, 0, 15));
  if (SoundCardReady) {
    WriteMixerRegister(kMixerFmVolume, BothSides(music));
    WriteMixerRegister(kMixerVoiceVolume, BothSides(kVoiceVolumes[sound]));
    return;
  }
  SetMasterVolume(static_cast<uint8_t>(MusicLevel * 2 + 32));
  MusicMuted = MusicLevel == 0;
  // The tune stays "playing": when the level is raised the ticks go on where they stopped.
  if (IsTunePlaying() && MusicMuted) ResetSynthesiserRegisters();
}

std::string_view TrackTitle(uint16_t track) {
  if (track >= kTrackCount) return {};
  const uint8_t* title = TuneTitles[track];
  size_t length = std::min<size_t>(title[0], sizeof TuneTitles[track] - 1);
  return {reinterpret_cast<const char*>(title + 1), length};
}

}  // namespace skarnvale
