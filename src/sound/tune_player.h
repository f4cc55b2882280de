// The tune player: plays tunes in the RAD tracker format (version 1) on the FM synthesiser.
//
// It holds the timer: the timer runs at 50 Hz, every interrupt runs a music tick (tunes that ask
// for the slow timer get one on every 65536 timer counts, 18.2 Hz), and the BIOS clock is kept
// at 18.2 Hz by passing it its share of the interrupts. The tick reads the tune where it is
// stored, writes only the synthesiser registers an event or effect changes, and keeps copies of
// them so that it never reads the chip back. `MasterVolume` scales every level it writes.
#pragma once

#include <cstdint>

namespace skarnvale {

// While set, the timer interrupt does not run the player at all: the song stands still.
extern volatile bool MusicMuted;
// 0..64: scales every channel level the player writes.
extern volatile uint8_t MasterVolume;

// Detects the synthesiser, hooks the timer at 50 Hz and registers the exit step that silences
// the chip and gives the timer back. Hooks the timer whether or not a synthesiser was found.
void InstallMusicTimer();
void RemoveMusicTimer();

// A tune image is a RAD version 1 file without its first 17 bytes (signature and version); the
// offsets stored in it still count from the start of the file. Returns 0 when the tune plays,
// 1 without a synthesiser, 2 when the timer is not hooked.
uint8_t StartTune(const uint8_t* image);
// Stops the tune and resets the synthesiser's registers; the master volume and a running fade
// are left as they are.
void StopTune();
bool IsTunePlaying();

// Ends any fade and scales every channel by `volume` (0..64; larger values are ignored).
void SetMasterVolume(uint8_t volume);
// Moves the master volume to `target` over `ticks` music ticks while the music plays. A fade
// that cannot be made (no music, no ticks, already there, target above 64) stops the music.
void FadeMasterVolume(uint8_t target, uint16_t ticks);

// Writes 0 to registers 20h..42h, 3Fh to 43h..54h and 0 to 55h..F5h, in ascending order.
void ResetSynthesiserRegisters();

// One tick of the player: the fade, the song's next line when it is due, and the effects that
// move on every tick. The timer interrupt runs it with interrupts disabled.
void MusicTick();

}  // namespace skarnvale
