// The sound effects the menus, the game and the start-up play.
#pragma once

namespace skarnvale {

// Plays effect 1..10 and never waits. The samples and the Sound Blaster mixer are not part of
// the program yet, so no effect sounds.
void PlaySoundEffect(int effect);

}  // namespace skarnvale
