// The ten sound effects: the Sound Blaster set up from the BLASTER setting, the samples
// loaded from the archive into one block of extended memory, and PlaySoundEffect, which hands
// a sample to the mixer. Also the card's mixer chip, which carries the music and sound volumes
// once the card is set up.
#pragma once

#include <cstdint>
#include <string_view>

namespace skarnvale {

// Where the card answers, from the BLASTER setting.
struct BlasterSettings {
  uint16_t Base = 0x220;
  uint8_t Irq = 5;
  uint8_t Dma = 1;
};
extern BlasterSettings Blaster;

// The card answered and was set up. Until then the music volume is the tune player's own.
extern bool SoundCardReady;
// The samples are in extended memory and the mixer runs: effects can sound.
extern bool SamplesLoaded;

constexpr int kSoundEffects = 10;

// Reads a BLASTER value ("A220 I5 D1 T4", any case): the base port after A in hexadecimal, the
// IRQ after I and the 8-bit DMA channel after D in decimal. False when the value is empty, a
// field is missing or unreadable, or the IRQ or channel is one the card cannot have.
bool ParseBlaster(std::string_view text, BlasterSettings& settings);

// The front end's start-up step: the levels at 12, no samples, and the exit step that calls
// SoundShutdown when the program ends.
void InitSoundEffects();
// Sets up the card, loads the samples and starts the mixer; on the way each missing piece
// (no BLASTER, no card, no or too little extended memory) leaves the program without effects,
// with a message and a pause where the reader should know.
void SoundInit();
// Undoes SoundInit: the mixer chip's volumes put back, the mixer stopped, the samples freed,
// the card released.
void SoundShutdown();

// Plays effect 1..10 on a free mixer voice and never waits. Nothing sounds without samples,
// at Sound Vol 0, or for any other number.
void PlaySoundEffect(int effect);

// The card's mixer chip: the register number to base+4, the value to or from base+5, each
// followed by a 1 ms wait.
void WriteMixerRegister(uint8_t reg, uint8_t value);
uint8_t ReadMixerRegister(uint8_t reg);

}  // namespace skarnvale
