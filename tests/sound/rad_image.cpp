/*
 * Builds tune images in RAD version 1 layout, minus the 17 leading signature and version bytes,
 * from the Tune descriptions in the header. Tests use it to feed the tune player. NoteByte packs a
 * note name into a byte, which AppendEntry and PitchOf both use. BuildImage writes, in order, a
 * flags byte, an optional description, the instruments, the order list, a 64-byte pattern offset
 * table and then the patterns.
 */
#include "sound/rad_image.h"

#include <sstream>
#include <stdexcept>

namespace skarnvale::test {
namespace {

constexpr const char* kNoteNames[12] = {"C#", "D-", "D#", "E-", "F-", "F#",
                                        "G-", "G#", "A-", "A#", "B-", "C-"};
// F-numbers in the same order as kNoteNames; PitchOf indexes this array by the note's low nibble
// minus 1.
constexpr uint16_t kFNumbers[12] = {363, 385, 408, 432, 458, 485, 514, 544, 577, 611, 647, 686};
// Pattern offsets count from the start of a full file, so the 17 bytes this image leaves out are
// added to each one.
constexpr int kHeaderBytes = 17;

// The note byte without the instrument's high bit.
uint8_t NoteByte(const std::string& note) {
  if (note == "---") return 0;
  if (note == "OFF") return 15;
  for (int i = 0; i < 12; ++i) {
    if (note.size() == 3 && note.compare(0, 2, kNoteNames[i]) == 0 && note[2] >= '0' &&
        note[2] <= '7') {
      // The octave goes in the high nibble and the note number, 1 to 12, in the low nibble; e.g.
      // "A-4" gives (4 << 4) | 9 = 0x49.
      return static_cast<uint8_t>(((note[2] - '0') << 4) | (i + 1));
    }
  }
  throw std::invalid_argument("bad note " + note);
}

void AppendEntry(std::vector<uint8_t>& out, const std::string& text, bool last) {
  std::istringstream in(text);
  int channel = 0;
  std::string note;
  int instrument = 0;
  std::string effect;
  in >> channel >> note >> instrument >> effect;
  int effectNumber = 0;
  int parameter = 0;
  if (!effect.empty()) {
    effectNumber = std::stoi(effect.substr(0, 1), nullptr, 16);
    parameter = std::stoi(effect.substr(1));
  }
  // Bit 7 of the channel byte marks the line's last entry. Bit 4 of the instrument moves to bit 7
  // of the note byte, and its low nibble shares the third byte with the effect.
  out.push_back(static_cast<uint8_t>(channel | (last ? 0x80 : 0)));
  out.push_back(static_cast<uint8_t>(NoteByte(note) | ((instrument & 0x10) << 3)));
  out.push_back(static_cast<uint8_t>(((instrument & 0x0F) << 4) | effectNumber));
  // The parameter byte is written only when there is an effect; e.g. "A49" gives effect 10 and
  // parameter 49.
  if (effectNumber != 0) out.push_back(static_cast<uint8_t>(parameter));
}

}  // namespace

std::vector<uint8_t> BuildImage(const Tune& tune) {
  std::vector<uint8_t> out;
  bool described = !tune.description.empty();
  // Only the low five bits of speed are kept; bit 6 flags the slow timer and bit 7 flags a
  // description.
  out.push_back(static_cast<uint8_t>((tune.speed & 0x1F) | (tune.slowTimer ? 0x40 : 0) |
                                     (described ? 0x80 : 0)));
  if (described) {
    for (char ch : tune.description) out.push_back(static_cast<uint8_t>(ch));
    out.push_back(0);
  }
  for (const Instrument& instrument : tune.instruments) {
    out.push_back(static_cast<uint8_t>(instrument.number));
    out.insert(out.end(), instrument.bytes.begin(), instrument.bytes.end());
  }
  // A zero instrument number ends the instrument list.
  out.push_back(0);
  out.push_back(static_cast<uint8_t>(tune.orders.size()));
  out.insert(out.end(), tune.orders.begin(), tune.orders.end());
  size_t table = out.size();
  // The table has 32 two-byte slots, and a slot stays 0 when its pattern is empty or absent.
  out.resize(out.size() + 64, 0);
  for (size_t p = 0; p < tune.patterns.size(); ++p) {
    const Pattern& pattern = tune.patterns[p];
    if (pattern.empty()) continue;
    // Stored low byte first; e.g. a pattern starting at image byte 80 gets 97, stored as 97, 0.
    size_t offset = out.size() + kHeaderBytes;
    out[table + 2 * p] = static_cast<uint8_t>(offset & 0xFF);
    out[table + 2 * p + 1] = static_cast<uint8_t>(offset >> 8);
    for (size_t l = 0; l < pattern.size(); ++l) {
      const StoredLine& stored = pattern[l];
      out.push_back(static_cast<uint8_t>(stored.line | (l + 1 == pattern.size() ? 0x80 : 0)));
      for (size_t e = 0; e < stored.entries.size(); ++e) {
        AppendEntry(out, stored.entries[e], e + 1 == stored.entries.size());
      }
    }
  }
  return out;
}

NotePitch PitchOf(const std::string& note) {
  uint8_t byte = NoteByte(note);
  return {kFNumbers[(byte & 0x0F) - 1], static_cast<uint8_t>(byte >> 4)};
}

int PitchValueOf(const std::string& note) {
  NotePitch p = PitchOf(note);
  // For "A-4" this gives 4 * 344 + 577 - 342 = 1611.
  return p.octave * 344 + p.fNumber - 342;
}

}  // namespace skarnvale::test
