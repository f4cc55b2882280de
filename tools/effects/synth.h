// The effect generator's instruments. An effect is made at four times the mixer's rate, in
// floating point, from sine oscillators (plain, or frequency-modulated like the FM chip's two
// operators), shaped noise and smooth envelopes; then it is filtered down to the mixer's rate
// and rounded to 8 bits exactly as the issue builder converts an editor's WAV file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sound/sample_area_format.h"

namespace effects {

constexpr double kSynthRate = 4.0 * skarnvale::kSampleRateHz;  // 44444 samples a second
constexpr double kPi = 3.14159265358979323846;

using Signal = std::vector<double>;

// The frequency of a note: "A-4" is 440 Hz, "C-5" the C above it; sharps as "C#5".
double Note(const std::string& name);

// Seconds to samples at the synthesis rate, and back.
size_t At(double seconds);
double Seconds(size_t sample);

// A sine oscillator whose frequency may change from sample to sample without a jump in its
// wave; `Next` gives the sample and moves on by the frequency.
class Oscillator {
 public:
  explicit Oscillator(double phase = 0) : phase_(phase) {}
  double Next(double frequency, double modulation = 0);

 private:
  double phase_;  // in cycles
};

// Two operators as on the FM chip: a modulator at `ratio` times the note's frequency bends the
// carrier's phase by `index` radians at its loudest.
class FmVoice {
 public:
  explicit FmVoice(double ratio) : ratio_(ratio) {}
  double Next(double frequency, double index);

 private:
  double ratio_;
  Oscillator carrier_, modulator_;
};

// Envelopes, 0 outside the sound, with no corner anywhere: a sound starts and ends at 0.
// Rises from 0 to 1 over `attack` seconds along half a cosine.
double Rise(double t, double attack);
// `Rise` over `attack`, then an exponential fall with time constant `decay`, and over the last
// `release` seconds before `end` a half-cosine fade to 0.
double Strike(double t, double attack, double decay, double end, double release);
// Rises over `attack`, holds 1, and fades over `release` to end at `end`.
double Swell(double t, double attack, double end, double release);

// White noise from a fixed seed: the same every run.
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed) {}
  double Next();  // -1..1

 private:
  uint32_t state_;
};

// A resonant two-pole band-pass (a state-variable filter): frequency and width may change from
// sample to sample.
class BandPass {
 public:
  double Next(double input, double frequency, double q);

 private:
  double low_ = 0, band_ = 0;
};

// A signal made sample by sample: `sample(t)` for t = 0 .. seconds.
Signal Render(double seconds, const std::function<double(double t)>& sample);

// Adds `part` into `mix` from `at` seconds on, times `gain`; the mix grows to hold it.
void Place(Signal& mix, const Signal& part, double at, double gain = 1);

// How loud a sound is: the RMS level of its loudest tenth of a second (of all of it, when it is
// shorter), in dB of full scale. For sounds of about the same length this follows how loud they
// seem, where the peak would follow the sharpest edge.
double Loudness(const std::vector<double>& samples, double rate);

// The effect as the mixer plays it: any steady offset taken out, filtered down to the mixer's
// rate, scaled to `loudness` (dB of the 8-bit scale, as `Loudness` measures it), rounded to
// signed 8 bits, with the silence at its ends cut off.
std::vector<int8_t> Finish(Signal signal, double loudness);

}  // namespace effects
