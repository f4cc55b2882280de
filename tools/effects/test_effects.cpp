// The test issue's effects: steady tones, one pitch per effect number, each in another form of
// WAV file, so that the end-to-end tests can tell in a recording which effect sounded, and the
// builder's conversion is used on every path. Each is described in the test issue's issue.txt.
#include <cmath>

#include "effects/effects.h"
#include "effects/synth.h"

namespace effects {

const std::vector<TestEffect>& TestEffects() {
  // Effect n is a tone of 400 n Hz at 0.6 of full scale; most last 2222 samples (0.2 s).
  static const std::vector<TestEffect> effects = {
      {"sounds/1.wav", {11111, 1, 8, false}, 400, 0.6, 2222},
      {"sounds/2.wav", {11111, 1, 8, false}, 800, 0.6, 101},  // shorter than a block, odd
      {"sounds/3.wav", {44100, 2, 16, false}, 1200, 0.6, 2222},
      {"sounds/4.wav", {22050, 1, 16, false}, 1600, 0.6, 2222},
      {"sounds/5.wav", {8000, 2, 8, false}, 2000, 0.6, 2223},  // 2222 cannot come from 8000 Hz
      {"sounds/6.wav", {11025, 1, 16, false}, 2400, 0.6, 2222},
      {"sounds/7.wav", {48000, 2, 16, true}, 2800, 0.6, 2222},
      {"sounds/8.wav", {32000, 1, 16, false}, 3200, 0.6, 2222},
      {"sounds/9.wav", {11111, 1, 8, false}, 3600, 0.6, 2223},  // odd
      {"sounds/10.wav", {96000, 1, 16, false}, 4000, 0.6, 2222},
  };
  return effects;
}

std::vector<uint8_t> TestEffectFile(const TestEffect& effect) {
  const WavForm& form = effect.form;
  const double rate = form.rate;
  // The builder makes (frames - 1) * 11111 / rate + 1 samples of a file of `frames` frames.
  const size_t frames = ((effect.mixer_samples - 1) * form.rate + skarnvale::kSampleRateHz - 1) /
                            skarnvale::kSampleRateHz +
                        1;
  const double seconds = static_cast<double>(frames) / rate;
  const double ramp = std::min(0.005, seconds / 4);
  std::vector<double> samples;
  for (size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / rate;
    const double s = effect.amplitude * std::sin(2 * kPi * effect.frequency * t) * Rise(t, ramp) *
                     Rise(seconds - t, ramp);
    for (int channel = 0; channel < form.channels; ++channel) samples.push_back(s);
  }
  return EncodeWav(form, samples);
}

}  // namespace effects
