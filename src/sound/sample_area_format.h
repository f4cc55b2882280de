// The sample area of an issue, shared by the reader and the issue builder so that the two
// cannot disagree: ten entries, one for each effect number 1..10 in order, each a 4-byte
// scrambled length L followed by L bytes of signed 8-bit mono sound at the mixer's rate. The
// area is stored as it is (not XOR-scrambled like most items); only the lengths are scrambled.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace skarnvale {

constexpr int kSampleAreaEntries = 10;
constexpr size_t kSampleLengthFieldBytes = 4;

// The 32-bit constant every sample length is scrambled with.
constexpr uint32_t kSampleLengthScramble = 0x534B5846u;

// The mixer plays at the DSP time constant 166: 1000000 / (256 - 166) samples a second.
constexpr uint8_t kSampleTimeConstant = 166;
constexpr int kSampleRateHz = 1000000 / (256 - kSampleTimeConstant);  // 11111

// The reader loads the samples only when at least this much extended memory is free, so the
// samples of an issue, all ten together, must fit in it, with one byte to spare: extended
// memory is moved in even lengths, and a move that ends on the last sample's odd last byte
// carries one byte beyond it.
constexpr uint32_t kSampleStoreLimitKB = 206;
constexpr uint32_t kSampleStoreLimitBytes = kSampleStoreLimitKB * 1024 - 1;

// The stored form of length `length` whose 4-byte field starts `field_offset` bytes into the
// area, and back: the length is XORed with the constant, its 16-bit halves are swapped, and
// the result is XORed with the field's own offset.
constexpr uint32_t ScrambleSampleLength(uint32_t length, uint32_t field_offset) {
  uint32_t v = length ^ kSampleLengthScramble;
  v = (v >> 16) | (v << 16);
  return v ^ field_offset;
}

constexpr uint32_t UnscrambleSampleLength(uint32_t stored, uint32_t field_offset) {
  uint32_t v = stored ^ field_offset;
  v = (v >> 16) | (v << 16);
  return v ^ kSampleLengthScramble;
}

static_assert(UnscrambleSampleLength(ScrambleSampleLength(1234567, 4), 4) == 1234567);

inline uint32_t ReadSampleLengthField(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

inline void WriteSampleLengthField(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The ten samples as the builder has converted them: signed 8-bit mono at kSampleRateHz.
using SampleSet = std::array<std::vector<int8_t>, kSampleAreaEntries>;

// The bytes of a sample area holding `samples`, effect 1 first. An empty sample is allowed
// (length 0: the effect is silent).
inline std::vector<uint8_t> EncodeSampleArea(const SampleSet& samples) {
  std::vector<uint8_t> area;
  for (const auto& sample : samples) {
    const size_t field = area.size();
    area.resize(field + kSampleLengthFieldBytes);
    WriteSampleLengthField(
        area.data() + field,
        ScrambleSampleLength(static_cast<uint32_t>(sample.size()), static_cast<uint32_t>(field)));
    for (int8_t s : sample) area.push_back(static_cast<uint8_t>(s));
  }
  return area;
}

// Where one effect's data lies in an area: `offset` bytes from the area's start, `length`
// bytes long.
struct SampleAreaEntry {
  uint32_t offset = 0;
  uint32_t length = 0;
};

// The ten entries of the area held in `bytes` (`size` bytes), or nothing when a length field
// or a sample would run past its end.
inline std::optional<std::array<SampleAreaEntry, kSampleAreaEntries>> DecodeSampleArea(
    const uint8_t* bytes, size_t size) {
  std::array<SampleAreaEntry, kSampleAreaEntries> entries{};
  size_t at = 0;
  for (auto& entry : entries) {
    if (size - at < kSampleLengthFieldBytes) return std::nullopt;
    const uint32_t length =
        UnscrambleSampleLength(ReadSampleLengthField(bytes + at), static_cast<uint32_t>(at));
    at += kSampleLengthFieldBytes;
    if (size - at < length) return std::nullopt;
    entry.offset = static_cast<uint32_t>(at);
    entry.length = length;
    at += length;
  }
  return entries;
}

// Whether the samples, all ten together, fit in the extended memory the reader checks for.
inline bool SampleStoreFits(const SampleSet& samples) {
  size_t total = 0;
  for (const auto& sample : samples) total += sample.size();
  return total <= kSampleStoreLimitBytes;
}

// The size of the area that holds these samples.
inline size_t SampleAreaSize(const SampleSet& samples) {
  size_t size = 0;
  for (const auto& sample : samples) size += kSampleLengthFieldBytes + sample.size();
  return size;
}

}  // namespace skarnvale
