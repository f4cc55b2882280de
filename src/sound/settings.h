// The reader's settings that the options panel changes and the program file keeps.
#pragma once

#include <cstdint>

namespace skarnvale {

// The mouse cursor is shown whenever a loop waits (on), or only after the mouse moved (off).
extern bool MouseSupport;

// The track that plays or was last started, 0..11. Tune rotation advances it from inside the
// timer interrupt.
extern volatile uint16_t CurrentTrack;
// Move on to the next track each time a song comes round to its beginning.
extern bool RotateMusic;
// Music Vol and Sound Vol, 0..16 (0 = silent).
extern uint8_t MusicLevel;
extern uint8_t SoundLevel;

}  // namespace skarnvale
