// The sound effects of the sample issue and of the test issue, each made by code alone, so
// that running the generator again gives the same samples.
#pragma once

#include <cstdint>
#include <vector>

#include "effects/wav_file.h"

namespace effects {

// The music's loud moments at the default volumes, as an effect's loudness (synth.h): Music Vol
// and Sound Vol 12 set the card's mixer to step 11 of 15 for the FM chip and step 13 for the
// voice, 2 dB a step, so the effects come out 4 dB below their own 8-bit scale, and the tunes'
// loudest tenths of a second come out at about -31 dB of the output. An effect of this loudness
// is as loud as they are; each effect of the sample issue is set a few dB above it.
constexpr double kMusicLoudness = -27.0;

// The sample issue's ten effects, by effect number, as the mixer plays them (signed 8-bit mono
// at its rate). Where the reader plays each number is listed with the catalogue.
std::vector<int8_t> VaultOpened();  // 1: the Vault's first article closes
std::vector<int8_t> DotEaten();     // 2: the game, a dot eaten
std::vector<int8_t> Farewell();     // 3: the closing picture, before the lens
std::vector<int8_t> LifeLost();     // 4: the game, a life lost
std::vector<int8_t> MenuMove();     // 5: the highlight moves; the game, a ghost eaten
std::vector<int8_t> Select();       // 6: Enter on an item; the game, the player caught
std::vector<int8_t> StartUp();      // 7: the magazine starts
std::vector<int8_t> PowerUp();      // 8: Sound Vol changed; the game, a power pellet eaten
std::vector<int8_t> IdleChime();    // 9: a menu left alone for 5 seconds
std::vector<int8_t> MazeCleared();  // 10: the game, the maze cleared (on every frame of the
                                    //     fade-out: up to eight at once, a block apart)

// The sample issue's effects by file name, in issue/sounds, effect 1 first.
struct SampleEffect {
  const char* file;
  std::vector<int8_t> (*make)();
};
const std::vector<SampleEffect>& SampleEffects();

// The test issue: tones that end-to-end tests can tell apart by pitch, in the forms of WAV file
// the builder converts (test_effects.cpp, described in the test issue's issue.txt).
struct TestEffect {
  const char* file;  // relative to the test issue's folder
  WavForm form;
  double frequency;      // Hz
  double amplitude;      // of full scale
  size_t mixer_samples;  // the length the builder makes of it at the mixer's rate
};
const std::vector<TestEffect>& TestEffects();
// The file of a test effect.
std::vector<uint8_t> TestEffectFile(const TestEffect& effect);

}  // namespace effects
