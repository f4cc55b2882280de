// Music control: which of the twelve tracks plays, rotation to the next track when a song comes
// round to its beginning, and the Music Vol and Sound Vol levels turned into hardware settings.
#pragma once

#include <cstdint>
#include <string_view>

namespace skarnvale {

// A rotation fade is under way: the next track starts when it completes.
extern volatile bool RotationPending;

// Starts track n (0..11) from its beginning; 255 means `CurrentTrack`. Anything else, and a
// track the issue has no tune for, does nothing. `CurrentTrack` is not changed.
void PlayTrack(uint16_t n);
// The playing song came round to its beginning with rotation on: fade it down to half.
void SongEnded();
// The rotation fade completed: the next track starts at full master volume.
void AdvanceTrack();
// Applies `MusicLevel` and `SoundLevel`: on the Sound Blaster's mixer when the card is ready,
// else as the tune player's master volume (Music Vol 0 silences and freezes the song).
void ApplyVolumeLevels();

// A track's display title (title, " (c) ", composer), at most 30 characters.
std::string_view TrackTitle(uint16_t track);

}  // namespace skarnvale
