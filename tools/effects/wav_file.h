// WAV files as editors' tools write them: PCM, 8-bit unsigned or 16-bit signed, mono or
// stereo, in the plain or the extensible form of the format chunk.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace effects {

struct WavForm {
  uint32_t rate = 11111;
  int channels = 1;         // 1 or 2
  int bits = 8;             // 8 or 16
  bool extensible = false;  // the format chunk of format FFFEh naming PCM by its GUID
};

// `samples` holds the frames one after another, each its channels' values in -1..1 (values
// beyond are clipped), rounded to the nearest step of the form's sample size.
std::vector<uint8_t> EncodeWav(const WavForm& form, std::span<const double> samples);

// A mono WAV file at the mixer's rate of samples already in its signed 8-bit form, each kept
// exactly (stored as unsigned, 80h being silence).
std::vector<uint8_t> EncodeMixerWav(std::span<const int8_t> samples);

}  // namespace effects
