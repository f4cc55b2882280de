/*
 * Builds WAV files in memory. EncodeWav turns samples in -1..1 into 8-bit unsigned or 16-bit
 * signed bytes, and EncodeMixerWav shifts signed 8-bit mixer samples into unsigned bytes. Both
 * hand the bytes to Wav, which wraps them in RIFF, fmt and data chunks, with PutWord and PutLong
 * writing values low byte first.
 */
#include "effects/wav_file.h"

#include <algorithm>
#include <cmath>

#include "sound/sample_area_format.h"

namespace effects {
namespace {

void PutWord(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void PutLong(std::vector<uint8_t>& out, uint32_t value) {
  PutWord(out, value & 0xFFFF);
  PutWord(out, value >> 16);
}

void PutId(std::vector<uint8_t>& out, const char (&id)[5]) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(id[i]));
}

std::vector<uint8_t> Wav(const WavForm& form, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out;
  const uint32_t block = static_cast<uint32_t>(form.channels * form.bits / 8);
  const uint32_t format_size = form.extensible ? 40 : 16;
  PutId(out, "RIFF");
  // The RIFF size counts "WAVE", both chunk headers with their bodies and the pad byte: 101 bytes
  // of plain-form data give 4+8+16+8+101+1 = 138.
  PutLong(out, static_cast<uint32_t>(4 + 8 + format_size + 8 + data.size() + (data.size() & 1)));
  PutId(out, "WAVE");
  PutId(out, "fmt ");
  PutLong(out, format_size);
  PutWord(out, form.extensible ? 0xFFFE : 1);
  PutWord(out, static_cast<uint32_t>(form.channels));
  PutLong(out, form.rate);
  // Bytes a second: stereo 16-bit at 44100 Hz has 4-byte blocks, so 176400.
  PutLong(out, form.rate * block);
  PutWord(out, block);
  PutWord(out, static_cast<uint32_t>(form.bits));
  if (form.extensible) {
    PutWord(out, 22);                                // the extension's size
    PutWord(out, static_cast<uint32_t>(form.bits));  // valid bits
    PutLong(out, form.channels == 1 ? 0x4 : 0x3);    // centre, or left and right
    out.insert(out.end(), {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA,
                           0x00, 0x38, 0x9B, 0x71});  // PCM
  }
  PutId(out, "data");
  PutLong(out, static_cast<uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  // The pad byte keeps chunks at even offsets; the data chunk's own size leaves it out.
  if (data.size() & 1) out.push_back(0);
  return out;
}

}  // namespace

std::vector<uint8_t> EncodeWav(const WavForm& form, std::span<const double> samples) {
  std::vector<uint8_t> data;
  for (const double s : samples) {
    const double clipped = std::clamp(s, -1.0, 1.0);
    if (form.bits == 8) {
      // Capping at 127 keeps 1.0 at 255 instead of overflowing to 256; -1.0 gives 0.
      data.push_back(static_cast<uint8_t>(std::lround(std::min(clipped * 128, 127.0)) + 128));
    } else {
      // Capped the same way; -1.0 gives -32768, stored as two's complement.
      PutWord(data, static_cast<uint16_t>(
                        static_cast<int16_t>(std::lround(std::min(clipped * 32768, 32767.0)))));
    }
  }
  return Wav(form, data);
}

std::vector<uint8_t> EncodeMixerWav(std::span<const int8_t> samples) {
  std::vector<uint8_t> data;
  // Adding 128 maps -128..127 onto 0..255, so silence (0) becomes 80h.
  for (const int8_t s : samples) data.push_back(static_cast<uint8_t>(s + 128));
  return Wav(WavForm{static_cast<uint32_t>(skarnvale::kSampleRateHz), 1, 8, false}, data);
}

}  // namespace effects
