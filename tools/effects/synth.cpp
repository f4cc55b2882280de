/*
 * Generates and finishes effect samples: Note turns names into frequencies, Oscillator, FmVoice,
 * Noise and BandPass make samples at kSynthRate, Rise, Strike and Swell shape them, and Render and
 * Place lay Signals out in time. Finish ends every effect: it takes out DC, resamples to the
 * mixer's rate, sets the loudest tenth of a second to a target in dB, converts to signed 8-bit and
 * trims zero samples. The generators keep state between calls, so each instance feeds one stream,
 * in sample order.
 */
#include "effects/synth.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "issue_builder/sound_source.h"

namespace effects {
namespace {

// The DC blocker's corner: far below anything an effect plays.
constexpr double kDcCorner = 20.0;

}  // namespace

// A name is a letter, '-' or '#', and an octave digit; "C-5" gives MIDI 12*6+0 = 72, three
// semitones above A-4 (69), so 440*2^(3/12), about 523.25 Hz. Any other form throws.
double Note(const std::string& name) {
  static const std::string kNames[] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                       "F#", "G-", "G#", "A-", "A#", "B-"};
  if (name.size() != 3 || name[2] < '0' || name[2] > '9') {
    throw std::invalid_argument("not a note: " + name);
  }
  for (int semitone = 0; semitone < 12; ++semitone) {
    if (name.compare(0, 2, kNames[semitone]) != 0) continue;
    const int midi = 12 * (name[2] - '0' + 1) + semitone;
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
  }
  throw std::invalid_argument("not a note: " + name);
}

// Negative times clamp to the first sample.
size_t At(double seconds) {
  return static_cast<size_t>(std::lround(std::max(0.0, seconds) * kSynthRate));
}

double Seconds(size_t sample) {
  return static_cast<double>(sample) / kSynthRate;
}

// The phase is counted in cycles and kept in [0, 1), so it keeps its precision over long renders;
// the modulation adds radians.
double Oscillator::Next(double frequency, double modulation) {
  const double out = std::sin(2 * kPi * phase_ + modulation);
  phase_ += frequency / kSynthRate;
  phase_ -= std::floor(phase_);
  return out;
}

// The modulator runs at frequency*ratio, and its output times the index becomes the carrier's
// phase offset.
double FmVoice::Next(double frequency, double index) {
  return carrier_.Next(frequency, index * modulator_.Next(frequency * ratio_));
}

// A raised-cosine ramp from 0 to 1; with an attack of zero it jumps straight to 1.
double Rise(double t, double attack) {
  if (t <= 0) return 0;
  if (t >= attack) return 1;
  return 0.5 - 0.5 * std::cos(kPi * t / attack);
}

// The exponential fall starts only after the attack, and the tail fades to zero over `release`
// before `end`.
double Strike(double t, double attack, double decay, double end, double release) {
  if (t <= 0 || t >= end) return 0;
  const double fall = t > attack ? std::exp(-(t - attack) / decay) : 1.0;
  return Rise(t, attack) * fall * Rise(end - t, release);
}

double Swell(double t, double attack, double end, double release) {
  if (t <= 0 || t >= end) return 0;
  return Rise(t, attack) * Rise(end - t, release);
}

double Noise::Next() {
  // xorshift32
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  return static_cast<double>(state_) / 2147483648.0 - 1.0;
}

double BandPass::Next(double input, double frequency, double q) {
  // Chamberlin's state-variable filter, run twice a sample so that it stays stable up to a
  // quarter of the synthesis rate.
  const double f = 2 * std::sin(kPi * frequency / (2 * kSynthRate));
  for (int pass = 0; pass < 2; ++pass) {
    const double high = input - low_ - band_ / q;
    band_ += f * high;
    low_ += f * band_;
  }
  return band_;
}

Signal Render(double seconds, const std::function<double(double t)>& sample) {
  Signal out(At(seconds));
  for (size_t i = 0; i < out.size(); ++i) out[i] = sample(Seconds(i));
  return out;
}

void Place(Signal& mix, const Signal& part, double at, double gain) {
  const size_t start = At(at);
  // The mix grows with zeros to fit the part; overlapping parts add.
  if (mix.size() < start + part.size()) mix.resize(start + part.size(), 0.0);
  for (size_t i = 0; i < part.size(); ++i) mix[start + i] += gain * part[i];
}

double Loudness(const std::vector<double>& samples, double rate) {
  // A signal shorter than a tenth of a second is measured as one window; an empty one gives minus
  // infinity.
  const size_t window = std::min(samples.size(), static_cast<size_t>(rate / 10));
  if (window == 0) return -std::numeric_limits<double>::infinity();
  // Windows a twentieth of a second apart.
  const size_t step = std::max<size_t>(1, window / 2);
  double loudest = 0;
  for (size_t start = 0; start + window <= samples.size(); start += step) {
    double sum = 0;
    for (size_t i = start; i < start + window; ++i) sum += samples[i] * samples[i];
    loudest = std::max(loudest, sum / static_cast<double>(window));
  }
  return 10 * std::log10(loudest);
}

std::vector<int8_t> Finish(Signal signal, double loudness) {
  // A one-pole high-pass takes out any offset the operators leave (a carrier at a whole
  // multiple of its modulator has a steady part).
  const double r = std::exp(-2 * kPi * kDcCorner / kSynthRate);
  double previous_in = 0, previous_out = 0;
  for (double& s : signal) {
    // y[n] = x[n] - x[n-1] + r*y[n-1].
    const double out = s - previous_in + r * previous_out;
    previous_in = s;
    previous_out = out;
    s = out;
  }
  std::vector<double> low = issue_builder::Resample(
      signal, static_cast<uint32_t>(kSynthRate), static_cast<uint32_t>(skarnvale::kSampleRateHz));
  const double level = Loudness(low, skarnvale::kSampleRateHz);
  // An empty or all-zero signal measures minus infinity and is left unscaled.
  if (std::isfinite(level)) {
    // Example: a level of -35 dB and a target of -22 dB scale the samples by 10^(13/20), about
    // 4.47.
    for (double& s : low) s *= std::pow(10.0, (loudness - level) / 20);
  }
  std::vector<int8_t> out = issue_builder::ToSigned8(low);
  while (!out.empty() && out.back() == 0) out.pop_back();
  const auto first = std::find_if(out.begin(), out.end(), [](int8_t s) { return s != 0; });
  out.erase(out.begin(), first);
  return out;
}

}  // namespace effects
