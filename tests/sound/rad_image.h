// Builds small tune images for the tests from a readable description.
//
// A stored line lists its channel entries as text, "CHANNEL NOTE [INSTRUMENT] [EFFECT]":
//   "0 A-4 1"      channel 0, A in octave 4, instrument 1
//   "3 OFF 2"      channel 3, key off, instrument 2
//   "1 --- 0 A49"  channel 1, no note, no instrument, effect A with parameter 49
//   "2 C#5 0 307"  channel 2, tone slide towards C sharp in octave 5 at speed 7
// Notes are C#, D-, D#, E-, F-, F#, G-, G#, A-, A#, B-, C- (the C closing the octave) with an
// octave digit; the effect is one hexadecimal digit followed by a decimal parameter.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace skarnvale::test {

struct Instrument {
  int number;
  // Carrier 20h, modulator 20h, carrier 40h, modulator 40h, carrier 60h, modulator 60h,
  // carrier 80h, modulator 80h, C0h, carrier E0h, modulator E0h.
  std::array<uint8_t, 11> bytes;
};

struct StoredLine {
  int line;
  std::vector<std::string> entries;
};
using Pattern = std::vector<StoredLine>;  // no lines: an empty pattern (table offset 0)

struct Tune {
  int speed = 6;
  bool slowTimer = false;
  std::string description;
  std::vector<Instrument> instruments;
  std::vector<uint8_t> orders;    // pattern numbers, or Jump(position)
  std::vector<Pattern> patterns;  // pattern 0, 1, ...
};

constexpr uint8_t Jump(int position) {
  return static_cast<uint8_t>(0x80 | position);
}

// The tune as a RAD version 1 file without its 17-byte signature and version.
std::vector<uint8_t> BuildImage(const Tune& tune);

// The F-number and octave a note name stands for, e.g. "A-4" -> 577, 4.
struct NotePitch {
  uint16_t fNumber;
  uint8_t octave;
};
NotePitch PitchOf(const std::string& note);
// The pitch value the player's slides work in: octave * 344 + F-number - 342.
int PitchValueOf(const std::string& note);

}  // namespace skarnvale::test
