#include "issue_builder/sound_source.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "issue_builder/build_error.h"

namespace issue_builder {
namespace {

// Rates above this are refused: no editor's file needs more, and the filter's length grows
// with the ratio of the rates.
constexpr uint32_t kMaxRate = 384000;

// The format codes of a WAV's fmt chunk.
constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// The extensible format names its own format by a GUID: the format code in its first two
// bytes, then always these fourteen.
constexpr std::array<uint8_t, 14> kGuidTail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                               0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// The resampling filter: a sinc reaching kZeroCrossings of its zero crossings to each side,
// under a Kaiser window of shape kKaiserBeta (side lobes below -85 dB), with its cutoff at
// kPassband of half the lower rate. At the mixer's rate the sound is kept to about 4.6 kHz
// and what lies above 5.4 kHz is taken out before it can fold back below 5.56 kHz.
constexpr int kZeroCrossings = 32;
constexpr double kKaiserBeta = 8.6;
constexpr double kPassband = 0.9;
// The filter's shape is kept in a table, kTableSteps entries to a zero crossing, and read
// between entries by straight lines.
constexpr int kTableSteps = 512;

[[noreturn]] void Refuse(const SoundName& name, const std::string& problem) {
  Fail(name.place, name.name + " " + problem);
}

uint16_t Word(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

uint32_t Long(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
         static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

bool IsId(std::span<const uint8_t> bytes, size_t at, const char (&id)[5]) {
  return std::equal(id, id + 4, bytes.begin() + static_cast<long>(at));
}

// The zero-order modified Bessel function of the first kind, by its power series.
double BesselI0(double x) {
  double sum = 1, term = 1;
  for (int k = 1; term > 1e-12 * sum; ++k) {
    const double factor = x / (2.0 * k);
    term *= factor * factor;
    sum += term;
  }
  return sum;
}

// The filter at u zero crossings from its middle, for u = 0, 1/kTableSteps, ... kZeroCrossings.
const std::vector<double>& FilterTable() {
  static const std::vector<double> table = [] {
    std::vector<double> values(kZeroCrossings * kTableSteps + 2, 0.0);
    const double scale = BesselI0(kKaiserBeta);
    for (int i = 0; i <= kZeroCrossings * kTableSteps; ++i) {
      const double u = static_cast<double>(i) / kTableSteps;
      const double r = u / kZeroCrossings;
      const double sinc = i == 0 ? 1.0 : std::sin(std::numbers::pi * u) / (std::numbers::pi * u);
      values[static_cast<size_t>(i)] =
          sinc * BesselI0(kKaiserBeta * std::sqrt(std::max(0.0, 1 - r * r))) / scale;
    }
    return values;
  }();
  return table;
}

double Filter(double u) {
  const double at = std::abs(u) * kTableSteps;
  const auto i = static_cast<size_t>(at);
  const std::vector<double>& table = FilterTable();
  if (i >= static_cast<size_t>(kZeroCrossings * kTableSteps)) return 0;
  const double fraction = at - static_cast<double>(i);
  return table[i] + (table[i + 1] - table[i]) * fraction;
}

}  // namespace

WavSound DecodeWav(std::span<const uint8_t> file, const SoundName& name) {
  if (file.size() < 12 || !IsId(file, 0, "RIFF") || !IsId(file, 8, "WAVE")) {
    Refuse(name, "is not a WAV file (it does not start with RIFF ... WAVE)");
  }
  const auto damaged = [&](const std::string& why) {
    Refuse(name, "is a damaged WAV file (" + why + ")");
  };
  WavSound sound;
  uint16_t block = 0;
  bool format = false;
  std::span<const uint8_t> data;
  bool found_data = false;
  // The chunks follow each other to the end of the file, each padded to an even size.
  for (size_t at = 12; !found_data;) {
    if (file.size() - at < 8) damaged("it has no data chunk");
    const uint32_t size = Long(file, at + 4);
    const size_t body = at + 8;
    if (size > file.size() - body) {
      damaged("its " +
              std::string(file.begin() + static_cast<long>(at),
                          file.begin() + static_cast<long>(at) + 4) +
              " chunk runs past the end of the file");
    }
    const std::span<const uint8_t> chunk = file.subspan(body, size);
    if (IsId(file, at, "fmt ")) {
      if (size < 16) damaged("its fmt chunk is too short");
      uint16_t code = Word(chunk, 0);
      if (code == kFormatExtensible) {
        if (size < 40) damaged("its fmt chunk is too short for the extensible format");
        code = std::equal(kGuidTail.begin(), kGuidTail.end(), chunk.begin() + 26) ? Word(chunk, 24)
                                                                                  : uint16_t{0};
      }
      sound.channels = Word(chunk, 2);
      sound.rate = Long(chunk, 4);
      block = Word(chunk, 12);
      sound.bits = Word(chunk, 14);
      if (code == kFormatFloat) {
        Refuse(name,
               "holds floating-point samples; the builder reads PCM WAV files of 8 or 16 bits");
      }
      if (code != kFormatPcm) {
        Refuse(name, "holds compressed sound (format " + std::to_string(code) +
                         "); the builder reads PCM WAV files of 8 or 16 bits");
      }
      if (sound.bits != 8 && sound.bits != 16) {
        Refuse(name, "holds " + std::to_string(sound.bits) +
                         "-bit samples; the builder reads PCM WAV files of 8 or 16 bits");
      }
      if (sound.channels != 1 && sound.channels != 2) {
        Refuse(name, "has " + std::to_string(sound.channels) +
                         " channels; the builder reads mono and stereo WAV files");
      }
      if (sound.rate == 0) damaged("a rate of 0 frames a second");
      if (sound.rate > kMaxRate) {
        Refuse(name, "has a rate of " + std::to_string(sound.rate) +
                         " frames a second; the builder reads rates up to " +
                         std::to_string(kMaxRate));
      }
      if (block != sound.channels * sound.bits / 8) {
        damaged("frames of " + std::to_string(block) + " bytes for " +
                std::to_string(sound.channels) + " channels of " + std::to_string(sound.bits) +
                " bits");
      }
      format = true;
    } else if (IsId(file, at, "data")) {
      if (!format) damaged("its data chunk comes before its fmt chunk");
      data = chunk;
      found_data = true;
    }
    at = body + size + (size & 1);
    if (at > file.size()) at = file.size();
  }

  // A last frame cut short is left out.
  const size_t frames = data.size() / block;
  sound.samples.reserve(frames);
  for (size_t frame = 0; frame < frames; ++frame) {
    double sum = 0;
    for (int channel = 0; channel < sound.channels; ++channel) {
      const size_t at = frame * block + static_cast<size_t>(channel * sound.bits / 8);
      sum += sound.bits == 8 ? (data[at] - 128) / 128.0
                             : static_cast<int16_t>(Word(data, at)) / 32768.0;
    }
    sound.samples.push_back(sum / sound.channels);
  }
  return sound;
}

std::vector<double> Resample(std::span<const double> samples, uint32_t from_rate,
                             uint32_t to_rate) {
  if (from_rate == to_rate || samples.empty()) return {samples.begin(), samples.end()};
  // The last output sample falls on or before the last input sample.
  const uint64_t count = (samples.size() - 1) * uint64_t{to_rate} / from_rate + 1;
  // The cutoff, in cycles per input sample, and how far the filter reaches in input samples.
  const double cutoff = 0.5 * kPassband * std::min(1.0, static_cast<double>(to_rate) / from_rate);
  const auto reach = static_cast<int64_t>(std::ceil(kZeroCrossings / (2 * cutoff)));
  const auto last = static_cast<int64_t>(samples.size()) - 1;
  std::vector<double> out;
  out.reserve(count);
  for (uint64_t n = 0; n < count; ++n) {
    // Where output sample n falls among the input samples.
    const double t = static_cast<double>(n * from_rate) / to_rate;
    const auto middle = static_cast<int64_t>(t);
    double sum = 0;
    for (int64_t k = std::max<int64_t>(0, middle - reach + 1); k <= std::min(last, middle + reach);
         ++k) {
      sum += samples[static_cast<size_t>(k)] * Filter((t - static_cast<double>(k)) * 2 * cutoff);
    }
    out.push_back(sum * 2 * cutoff);
  }
  return out;
}

std::vector<int8_t> ToSigned8(std::span<const double> samples) {
  std::vector<int8_t> out;
  out.reserve(samples.size());
  for (const double s : samples) {
    out.push_back(static_cast<int8_t>(std::lround(std::clamp(s * 128, -128.0, 127.0))));
  }
  return out;
}

std::vector<int8_t> MixerSamples(std::span<const uint8_t> file, const SoundName& name) {
  const WavSound sound = DecodeWav(file, name);
  const uint64_t count = sound.samples.size() * uint64_t{skarnvale::kSampleRateHz} / sound.rate;
  if (count > skarnvale::kSampleStoreLimitBytes) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "lasts %.1f seconds; the ten effects together last at most %.1f seconds (%u KB "
                  "at %d samples a second)",
                  static_cast<double>(sound.samples.size()) / sound.rate,
                  static_cast<double>(skarnvale::kSampleStoreLimitBytes) / skarnvale::kSampleRateHz,
                  skarnvale::kSampleStoreLimitKB, skarnvale::kSampleRateHz);
    Refuse(name, text);
  }
  return ToSigned8(Resample(sound.samples, sound.rate, skarnvale::kSampleRateHz));
}

}  // namespace issue_builder
