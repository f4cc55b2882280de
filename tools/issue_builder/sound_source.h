// Sound effects as the reader's mixer plays them, made from the WAV files an editor gives.
//
// The mixer plays signed 8-bit mono samples at its own rate (11111 Hz). A WAV of plain PCM,
// 8 or 16 bits, mono or stereo, at any rate, is read here: its channels are averaged into one,
// its rate is changed with a windowed-sinc low-pass filter, and its samples are rounded to
// 8 bits. A WAV that is already 8-bit mono at the mixer's rate is kept sample for sample.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "sound/sample_area_format.h"

namespace issue_builder {

// Where a sound is named and what the editor called it, for messages:
// "PLACE: NAME is ...", PLACE being "issue.txt:LINE".
struct SoundName {
  std::string place;
  std::string name;
};

// A WAV's sound as the builder reads it, before it is made the mixer's.
struct WavSound {
  uint32_t rate = 0;            // frames a second
  int channels = 0;             // 1 or 2
  int bits = 0;                 // 8 or 16
  std::vector<double> samples;  // the channels averaged, in -1..1 (full scale is 1)
};

// Reads a RIFF WAVE file of PCM samples (format 1, or the extensible format holding PCM): 8-bit
// unsigned or 16-bit signed, one or two channels, any rate. Refused: another kind of file, a
// damaged one, compressed or floating-point sound, other sample sizes, more channels.
WavSound DecodeWav(std::span<const uint8_t> file, const SoundName& name);

// Changes a sound to `to_rate` frames a second: each output sample is the input filtered by a
// Kaiser-windowed sinc whose cutoff lies just below half the lower of the two rates, so that
// nothing above what the lower rate can carry folds back as noise. The same rate is a copy.
std::vector<double> Resample(std::span<const double> samples, uint32_t from_rate, uint32_t to_rate);

// Rounds samples in -1..1 to signed 8 bits (-128..127), clipping what lies beyond.
std::vector<int8_t> ToSigned8(std::span<const double> samples);

// The WAV file as the mixer plays it: signed 8-bit mono at its rate.
std::vector<int8_t> MixerSamples(std::span<const uint8_t> file, const SoundName& name);

}  // namespace issue_builder
