// The sound effects the menus, the game and the start-up play, and the Sound Blaster's mixer
// chip, which carries the music and sound volumes once the card is set up.
#pragma once

#include <cstdint>

namespace skarnvale {

// The card answered and was set up. Until then the music volume is the tune player's own.
extern bool SoundCardReady;

// Plays effect 1..10 and never waits. The samples and the Sound Blaster mixer are not part of
// the program yet, so no effect sounds.
void PlaySoundEffect(int effect);

// Writes register `reg` of the card's mixer chip: the index to base+4, the value to base+5,
// each followed by a 1 ms wait.
void WriteMixerRegister(uint8_t reg, uint8_t value);

}  // namespace skarnvale
