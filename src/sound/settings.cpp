/*
 * Defines the settings with their values before any record is taken.
 */
#include "sound/settings.h"

namespace skarnvale {

bool MouseSupport = false;
volatile uint16_t CurrentTrack = 0;
bool RotateMusic = false;
uint8_t MusicLevel = 12;
uint8_t SoundLevel = 12;

}  // namespace skarnvale
