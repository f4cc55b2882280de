#include "sound/sound_effects.h"

namespace skarnvale {

void PlaySoundEffect(int) {}

}  // namespace skarnvale
