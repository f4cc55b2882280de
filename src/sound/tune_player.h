// The tune player's hold on the timer: it sets the timer to 50 Hz, runs a music tick on every
// interrupt and keeps the BIOS clock at 18.2 Hz by passing it its share of the interrupts.
#pragma once

#include <cstdint>

namespace skarnvale {

extern volatile bool MusicMuted;

void InstallMusicTimer();
void RemoveMusicTimer();

}  // namespace skarnvale
