/*
 * Turns a tune's text into the byte image of a tune file. TuneParser reads the text a line at a
 * time, drops comments and blanks, and sends each statement to a setting, the order, an instrument
 * block or a pattern row. An `instrument N` or `pattern N` line makes that block current, and the
 * lines after it fill it. Finish then checks that names and references agree and lays out the
 * flags, the description, the instruments, the order, a pattern offset table and the packed
 * patterns. TuneFile puts the signature and version byte in front, and every error throws
 * TuneError naming the file and line.
 */
#include "tune_compiler/tune_source.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <optional>
#include <span>
#include "source_text.h"

namespace tune_compiler {
namespace {

constexpr int kInstrumentCount = 31;
constexpr int kPatternCount = 32;
constexpr int kLinesPerPattern = 64;
constexpr int kChannelCount = 9;
constexpr int kMaxOrderLength = 255;
// Finish stores a jump as 0x80 | position, so the position must leave bit 7 free.
constexpr int kMaxJumpTarget = 127;  // a jump entry holds the position in 7 bits
constexpr int kMaxSpeed = 31;        // the flags byte holds the first speed in 5 bits
// These two flags sit above the five speed bits in the same flags byte.
constexpr uint8_t kSlowTimerFlag = 0x40;
constexpr uint8_t kDescriptionFlag = 0x80;
// 15 lies above the note numbers 1..12, so it can't be mistaken for a pitch.
constexpr uint8_t kKeyOffNote = 15;
constexpr uint8_t kLastFlag = 0x80;  // last stored line of a pattern, last entry of a line

// The file's 16-byte signature field. The program never reads it (it keeps the tune without
// the first 17 bytes); the compiler writes a plain label of its own there.
constexpr char kSignature[] = "Skarnvale tune  ";
constexpr uint8_t kVersion = 0x10;
// sizeof counts the terminating NUL, so this says the 16 signature characters plus the version
// byte make kFileHeaderSize. Finish adds that size to every pattern offset, because the offsets
// count from the start of the file.
static_assert(sizeof kSignature - 1 + 1 == kFileHeaderSize);

// Never returns, so callers can test a value and then use it with no else branch.
[[noreturn]] void Fail(const std::string& place, const std::string& problem) {
  throw TuneError(place + ": " + problem);
}

using source_text::Trim;
using source_text::Words;

// A `#` starts a comment at the start of a line or after a blank; in "C#4" it is a sharp.
std::string_view WithoutComment(std::string_view line) {
  // For "instrument 3 #bass" the cut falls after the blank, and the caller's Trim then drops that
  // blank.
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
      return line.substr(0, i);
    }
  }
  return line;
}

// from_chars would take a leading '-', so signs are refused here. A word such as "12x" fails
// because it is not used up completely, and empty() is tested before word[0] is read.
std::optional<int> Integer(std::string_view word, int low, int high) {
  int value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (word.empty() || word[0] == '-' || word[0] == '+' || error != std::errc() ||
      end != word.data() + word.size() || value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

// Builds the ranges shown in messages, for example Range(1, 31) gives "1..31".
std::string Range(int low, int high) {
  return std::to_string(low) + ".." + std::to_string(high);
}

// Allows 0x20..0x7E only, so tabs fail. Where char is signed, bytes from 0x80 up are negative and
// fail too.
bool IsPrintableAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// One register field of an operator or of the channel: its byte in the instrument, and where
// in that byte it sits.
struct Field {
  // A value v is stored as bytes[byte] |= v << shift. The fields that share a byte cover separate
  // bits, for example mult in bits 0..3 and ksr in bit 4.
  const char* name;
  int byte_for_carrier;  // the channel's fields have the same byte for both
  int byte_for_modulator;
  int shift;
  int high;
};

// The instrument's 11 bytes: 0/1 20h group, 2/3 40h, 4/5 60h, 6/7 80h (carrier/modulator),
// 8 C0h, 9/10 E0h.
constexpr std::array<Field, 12> kOperatorFields = {{
    {"mult", 0, 1, 0, 15},
    {"ksr", 0, 1, 4, 1},
    {"hold", 0, 1, 5, 1},
    {"vibrato", 0, 1, 6, 1},
    {"tremolo", 0, 1, 7, 1},
    {"level", 2, 3, 0, 63},
    {"ksl", 2, 3, 6, 3},
    {"decay", 4, 5, 0, 15},
    {"attack", 4, 5, 4, 15},
    {"release", 6, 7, 0, 15},
    {"sustain", 6, 7, 4, 15},
    {"wave", 9, 10, 0, 3},
}};
// Both channel fields go to byte 8 whichever group names them: additive in bit 0, feedback in bits
// 1..3.
constexpr std::array<Field, 2> kChannelFields = {{
    {"additive", 8, 8, 0, 1},
    {"feedback", 8, 8, 1, 7},
}};

using InstrumentBytes = std::array<uint8_t, 11>;

// The three *_line members stay 0 until their line is read, which works because text lines are
// numbered from 1. The bytes start at zero, so any field left out is 0.
struct Instrument {
  int line = 0;
  InstrumentBytes bytes{};
  int modulator_line = 0, carrier_line = 0, channel_line = 0;
};

// Instrument numbers run up to 31 and need five bits, which AppendPattern splits across two bytes.
struct Event {
  int channel = 0;
  uint8_t note = 0;    // the note byte without the instrument's bit 4
  int instrument = 0;  // 0: none
  uint8_t effect = 0;
  uint8_t parameter = 0;
  int line = 0;  // of the text, for messages
};

// Holds one event per non-empty cell, so a row can have none.
struct Row {
  int number = 0;
  std::vector<Event> events;
};

struct Pattern {
  int line = 0;
  std::vector<Row> rows;
};

// A jump's value is an index into the order, a pattern entry's is a pattern number.
struct OrderEntry {
  bool jump = false;
  int value = 0;  // pattern number or order position
  int line = 0;
};

// The state carries across lines. instrument_ and pattern_ point into std::map nodes, which stay
// put when more entries are inserted.
class TuneParser {
 public:
  // Keeps only a view of the text and a reference to the name, so both must outlive the parser.
  // CompileTune uses it within the one call.
  TuneParser(std::string_view text, const std::string& file) : text_(text), file_(file) {}

  Tune Parse() {
    int line = 0;
    // The loop runs while at <= size so that a last line with no newline is still read. A closing
    // newline adds one empty line, which is skipped.
    for (size_t at = 0; at <= text_.size();) {
      const size_t end = std::min(text_.find('\n', at), text_.size());
      std::string_view content = text_.substr(at, end - at);
      at = end + 1;
      ++line;
      // Strips the CR of CRLF line ends before the comment and blanks are removed.
      if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
      content = Trim(WithoutComment(content));
      if (!content.empty()) Statement(content, line);
    }
    return Finish();
  }

 private:
  std::string At(int line) const { return file_ + ":" + std::to_string(line); }

  // words has at least one entry because content is trimmed and non-empty. The order of the tests
  // decides the meaning: keywords first, then a leading digit for a row, and only then KEY =
  // VALUE, so "speed = 6" becomes Setting("speed", "6").
  void Statement(std::string_view content, int line) {
    const auto words = Words(content);
    const std::string_view first = words[0];
    if (first == "instrument") {
      StartInstrument(words, line);
    } else if (first == "pattern") {
      StartPattern(words, line);
    } else if (first == "modulator" || first == "carrier" || first == "channel") {
      InstrumentLine(first, words, line);
    } else if (first[0] >= '0' && first[0] <= '9') {
      PatternRow(content, line);
    } else if (const size_t equals = content.find('='); equals != std::string_view::npos) {
      Setting(Trim(content.substr(0, equals)), Trim(content.substr(equals + 1)), line);
    } else {
      Fail(At(line),
           "expected KEY = VALUE, instrument N, pattern N, an instrument's modulator, carrier or "
           "channel line, or a pattern row");
    }
  }

  // Description and order are not recorded in settings_, so each may appear on several lines:
  // descriptions pile up as separate lines and order lines extend the order. The other four keys
  // may appear once each.
  void Setting(std::string_view key, std::string_view value, int line) {
    const std::string place = At(line);
    if (key == "description") {
      if (!IsPrintableAscii(value)) Fail(place, "a description holds printable ASCII only");
      description_.emplace_back(value);
      return;
    }
    if (key == "order") {
      Order(value, line);
      return;
    }
    if (key != "title" && key != "composer" && key != "speed" && key != "timer") {
      Fail(place, "unknown key \"" + std::string(key) +
                      "\" (a tune has title, composer, speed, timer, description and order)");
    }
    // emplace leaves the first entry in place, and seen->second gives its line for the message.
    const auto [seen, fresh] = settings_.emplace(std::string(key), line);
    if (!fresh) {
      Fail(place, std::string(key) + " is given twice (first on line " +
                      std::to_string(seen->second) + ")");
    }
    if (key == "title" || key == "composer") {
      if (value.empty()) Fail(place, std::string(key) + " needs a name");
      if (!IsPrintableAscii(value)) Fail(place, std::string(key) + " holds printable ASCII only");
      (key == "title" ? title_ : composer_) = value;
    } else if (key == "speed") {
      const auto speed = Integer(value, 1, kMaxSpeed);
      if (!speed) Fail(place, "speed is " + Range(1, kMaxSpeed) + " ticks per line");
      speed_ = *speed;
    } else {
      if (value != "normal" && value != "slow") Fail(place, "timer is normal or slow");
      slow_timer_ = value == "slow";
    }
  }

  // For "order = 0 1 >0" this adds pattern 0, pattern 1 and a jump to position 0. A bare ">"
  // leaves an empty number and fails. The limit is checked after each push, so the 256th entry is
  // refused.
  void Order(std::string_view value, int line) {
    const auto words = Words(value);
    if (words.empty()) Fail(At(line), "order needs pattern numbers");
    for (const std::string_view word : words) {
      OrderEntry entry;
      entry.line = line;
      entry.jump = word[0] == '>';
      const auto number = entry.jump ? Integer(word.substr(1), 0, kMaxJumpTarget)
                                     : Integer(word, 0, kPatternCount - 1);
      if (!number) {
        Fail(At(line), entry.jump
                           ? "a jump is >N, N an order position " + Range(0, kMaxJumpTarget) +
                                 ", not \"" + std::string(word) + "\""
                           : "an order entry is a pattern number " + Range(0, kPatternCount - 1) +
                                 " or a jump >N, not \"" + std::string(word) + "\"");
      }
      entry.value = *number;
      order_.push_back(entry);
      if (order_.size() > kMaxOrderLength) {
        Fail(At(line), "the order holds at most " + std::to_string(kMaxOrderLength) + " entries");
      }
    }
  }

  void StartInstrument(const std::vector<std::string_view>& words, int line) {
    // Words after N are ignored here, while StartPattern wants exactly two words.
    const auto number = words.size() >= 2 ? Integer(words[1], 1, kInstrumentCount) : std::nullopt;
    if (!number) Fail(At(line), "expected instrument N (N " + Range(1, kInstrumentCount) + ")");
    if (const auto it = instruments_.find(*number); it != instruments_.end()) {
      Fail(At(line), "instrument " + std::to_string(*number) + " is already defined on line " +
                         std::to_string(it->second.line));
    }
    // operator[] creates the entry. Clearing pattern_ means any rows that follow are refused until
    // the next `pattern N`.
    instruments_[*number].line = line;
    instrument_ = &instruments_[*number];
    pattern_ = nullptr;
  }

  void StartPattern(const std::vector<std::string_view>& words, int line) {
    const auto number = words.size() == 2 ? Integer(words[1], 0, kPatternCount - 1) : std::nullopt;
    if (!number) Fail(At(line), "expected pattern N (N " + Range(0, kPatternCount - 1) + ")");
    if (const auto it = patterns_.find(*number); it != patterns_.end()) {
      Fail(At(line), "pattern " + std::to_string(*number) + " is already defined on line " +
                         std::to_string(it->second.line));
    }
    patterns_[*number].line = line;
    pattern_ = &patterns_[*number];
    instrument_ = nullptr;
  }

  void InstrumentLine(std::string_view group, const std::vector<std::string_view>& words,
                      int line) {
    const std::string place = At(line);
    if (!instrument_) Fail(place, "a " + std::string(group) + " line belongs to an instrument");
    // Picks the line counter of the group named, so each group can be given only once per
    // instrument.
    int& group_line = group == "modulator" ? instrument_->modulator_line
                      : group == "carrier" ? instrument_->carrier_line
                                           : instrument_->channel_line;
    if (group_line != 0) {
      Fail(place, "this instrument's " + std::string(group) +
                      " line is given twice (first on line " + std::to_string(group_line) + ")");
    }
    group_line = line;
    const bool channel = group == "channel";
    std::vector<std::string_view> given;
    // For "attack=10" on a carrier line this sets byte 4 to 10 << 4 = 0xA0. On a modulator line it
    // sets byte 5.
    for (size_t i = 1; i < words.size(); ++i) {
      const size_t equals = words[i].find('=');
      const std::string_view name = words[i].substr(0, equals);
      const Field* field = nullptr;
      for (const Field& f : channel ? std::span<const Field>(kChannelFields)
                                    : std::span<const Field>(kOperatorFields)) {
        if (name == f.name) field = &f;
      }
      // A word with no '=' keeps its whole text as the name, so a bare "attack" also fails here.
      if (equals == std::string_view::npos || !field) {
        Fail(place, "expected FIELD=VALUE with a " + std::string(group) + " field (" +
                        (channel ? "feedback, additive"
                                 : "mult, ksr, hold, vibrato, tremolo, ksl, level, attack, "
                                   "decay, sustain, release, wave") +
                        "), not \"" + std::string(words[i]) + "\"");
      }
      // Since each group line appears once and each name once on it, no bits are ever OR'd with
      // two values.
      if (std::find(given.begin(), given.end(), name) != given.end()) {
        Fail(place, std::string(name) + " is given twice");
      }
      given.push_back(name);
      // "attack=" leaves an empty value, which Integer refuses.
      const auto value = Integer(words[i].substr(equals + 1), 0, field->high);
      if (!value) Fail(place, std::string(name) + " is " + Range(0, field->high));
      const int byte = group == "modulator" ? field->byte_for_modulator : field->byte_for_carrier;
      instrument_->bytes[static_cast<size_t>(byte)] |= static_cast<uint8_t>(*value << field->shift);
    }
  }

  // Splits at '|': "4 | C-4 1 ... | | off" gives "4", "C-4 1 ...", "" and "off", which is three
  // channels, the middle one empty.
  void PatternRow(std::string_view content, int line) {
    const std::string place = At(line);
    if (!pattern_) Fail(place, "a pattern row belongs to a pattern (pattern N first)");
    std::vector<std::string_view> fields;
    for (size_t at = 0;;) {
      const size_t bar = content.find('|', at);
      // With no further bar the length is npos, so substr takes the rest of the line.
      fields.push_back(Trim(content.substr(at, bar == std::string_view::npos ? bar : bar - at)));
      if (bar == std::string_view::npos) break;
      at = bar + 1;
    }
    // "4 |" gives a row with no channels at all. It still counts for the order check below.
    if (fields.size() > 1 && fields.back().empty()) fields.pop_back();  // a closing `|`
    const auto number = Integer(fields[0], 0, kLinesPerPattern - 1);
    if (!number) {
      Fail(place, "a row starts with its line number " + Range(0, kLinesPerPattern - 1) +
                      ", then | and the channels");
    }
    // Rows must rise strictly, so a repeated number is refused as well.
    if (!pattern_->rows.empty() && pattern_->rows.back().number >= *number) {
      Fail(place, "line " + std::to_string(*number) + " comes after line " +
                      std::to_string(pattern_->rows.back().number) +
                      "; rows are in ascending order, each once");
    }
    // fields always holds the line number, so size() - 1 can't wrap.
    if (fields.size() - 1 > kChannelCount) {
      Fail(place, "a row has at most " + std::to_string(kChannelCount) + " channels, not " +
                      std::to_string(fields.size() - 1));
    }
    Row row;
    row.number = *number;
    // Channels are 0-based from the first field after the number. Messages show channel + 1.
    for (size_t channel = 0; channel + 1 < fields.size(); ++channel) {
      const auto event = Cell(fields[channel + 1], static_cast<int>(channel), line);
      if (event) row.events.push_back(*event);
    }
    pattern_->rows.push_back(std::move(row));
  }

  // A channel's cell: note, instrument, effect; empty cells give no event.
  std::optional<Event> Cell(std::string_view cell, int channel, int line) {
    const std::string place = At(line) + ": channel " + std::to_string(channel + 1);
    const auto words = Words(cell);
    if (words.size() > 3) {
      Fail(place,
           "a cell holds a note, an instrument and an effect, not \"" + std::string(cell) + "\"");
    }
    Event event;
    event.channel = channel;
    event.line = line;
    if (words.size() >= 1) event.note = Note(words[0], place);
    if (words.size() >= 2 && words[1] != "..") {
      const auto number = Integer(words[1], 1, kInstrumentCount);
      if (!number) {
        Fail(place, "an instrument is " + Range(1, kInstrumentCount) + " or .., not \"" +
                        std::string(words[1]) + "\"");
      }
      event.instrument = *number;
      // "off" is note 15, so a key off may carry an instrument, but "---" may not.
      if (event.note == 0) Fail(place, "an instrument needs a note or off");
    }
    if (words.size() >= 3 && words[2] != "...") Effect(words[2], event, place);
    // Every effect code is non-zero, so an effect with parameter 0 still makes an event.
    if (event.note == 0 && event.effect == 0) return std::nullopt;
    return event;
  }

  // The note byte without the instrument bit: octave in bits 4..6, note 1..12 (C# up to the C
  // above B) or 15, key off.
  static uint8_t Note(std::string_view word, const std::string& place) {
    // "C-4" is semitone 0, so block 3 and note 12 give 0x3C. "C#4" gives 0x41 and "B-4" gives
    // 0x4B. C-0 would need block -1 and C#8 block 8, and both fail.
    if (word == "---") return 0;
    if (word == "off") return kKeyOffNote;
    static constexpr std::string_view kNames[] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                                  "F#", "G-", "G#", "A-", "A#", "B-"};
    const auto name = std::find(std::begin(kNames), std::end(kNames),
                                word.size() == 3 ? word.substr(0, 2) : std::string_view());
    // Any third character other than a digit 0..8 lands outside the range and fails below.
    const int octave = word.size() == 3 ? word[2] - '0' : -1;
    if (name == std::end(kNames) || octave < 0 || octave > 8) {
      Fail(place, "a note is C-4, C#4 ... B-4 (octave 0..8), off or ---, not \"" +
                      std::string(word) + "\"");
    }
    const int semitone = static_cast<int>(name - std::begin(kNames));
    // The synthesiser's octave runs from C# to the C above B.
    const int block = semitone == 0 ? octave - 1 : octave;
    const int note = semitone == 0 ? 12 : semitone;
    if (block < 0 || block > 7) Fail(place, "notes go from C#0 to C-8, not " + std::string(word));
    return static_cast<uint8_t>(block << 4 | note);
  }

  // word is never empty because it comes from Words. The letter must be upper case and the
  // parameter decimal, so "C40" gives code 0xC with parameter 40, and "D" alone fails.
  static void Effect(std::string_view word, Event& event, const std::string& place) {
    struct Kind {
      char letter;
      uint8_t code;
      int high;
      const char* what;
    };
    static constexpr Kind kKinds[] = {
        {'1', 0x1, 255, "pitch up"},     {'2', 0x2, 255, "pitch down"},
        {'3', 0x3, 255, "tone slide"},   {'5', 0x5, 99, "tone and volume slide"},
        {'A', 0xA, 99, "volume slide"},  {'C', 0xC, 63, "set volume"},
        {'D', 0xD, 63, "pattern break"}, {'F', 0xF, 255, "speed"},
    };
    const Kind* kind = nullptr;
    for (const Kind& k : kKinds) {
      if (word[0] == k.letter) kind = &k;
    }
    if (!kind) {
      Fail(place, "an effect is 1, 2, 3, 5, A, C, D or F and its parameter, or ..., not \"" +
                      std::string(word) + "\"");
    }
    const auto parameter = Integer(word.substr(1), 0, kind->high);
    if (!parameter) {
      Fail(place, std::string("the ") + kind->what + " parameter is " + Range(0, kind->high) +
                      ", not \"" + std::string(word.substr(1)) + "\"");
    }
    event.effect = kind->code;
    event.parameter = static_cast<uint8_t>(*parameter);
    // These checks apply only when the cell holds a note; a tone slide with "---" keeps going
    // toward its earlier target.
    if (event.effect == 0x3 && event.note != 0) {
      if (event.note == kKeyOffNote) Fail(place, "a tone slide goes to a note, not to off");
      if (event.instrument != 0) {
        Fail(place, "a tone slide to a note loads no instrument; leave the instrument out");
      }
    }
  }

  // The checks run in this order, which decides which error is reported first. A channel line is
  // optional, and without one byte 8 stays 0. Title "Song" and composer "Me" make "Song (c) Me",
  // 11 characters.
  void CheckComplete() const {
    for (const char* key : {"title", "composer", "speed"}) {
      if (!settings_.contains(key)) Fail(file_, std::string("no ") + key + " = line");
    }
    const std::string display = title_ + " (c) " + composer_;
    if (display.size() > kMaxDisplayTitle) {
      Fail(At(settings_.at("title")), "\"" + display + "\" is " + std::to_string(display.size()) +
                                          " characters; the title, \" (c) \" and the composer "
                                          "take at most " +
                                          std::to_string(kMaxDisplayTitle));
    }
    for (const auto& [number, instrument] : instruments_) {
      if (instrument.modulator_line == 0 || instrument.carrier_line == 0) {
        Fail(At(instrument.line), "instrument " + std::to_string(number) + " needs a " +
                                      (instrument.modulator_line == 0 ? "modulator" : "carrier") +
                                      " line");
      }
    }
    for (const auto& [number, pattern] : patterns_) {
      for (const Row& row : pattern.rows) {
        for (const Event& event : row.events) {
          if (event.instrument != 0 && !instruments_.contains(event.instrument)) {
            Fail(At(event.line) + ": channel " + std::to_string(event.channel + 1),
                 "instrument " + std::to_string(event.instrument) + " is not defined");
          }
        }
      }
    }
    if (order_.empty()) Fail(file_, "no order = line");
    // Each jump must name an existing position holding a pattern, for example ">3" fails in a
    // three-entry order. Jumps reach only positions 0..127 even though an order can be longer.
    if (order_.front().jump) Fail(At(order_.front().line), "the order starts with a pattern");
    for (const OrderEntry& entry : order_) {
      const std::string place = At(entry.line);
      if (!entry.jump && !patterns_.contains(entry.value)) {
        Fail(place, "pattern " + std::to_string(entry.value) + " is not defined");
      }
      if (entry.jump && static_cast<size_t>(entry.value) >= order_.size()) {
        Fail(place, "the order has no entry " + std::to_string(entry.value) + " to jump to");
      }
      if (entry.jump && order_[static_cast<size_t>(entry.value)].jump) {
        Fail(place, ">" + std::to_string(entry.value) + " jumps to a jump; jump to a pattern");
      }
    }
  }

  // Image layout: a flags byte (speed in bits 0..4 with 0x40 and 0x80), then description lines
  // joined by CR LF and ended by a NUL. Next come the instruments in ascending number, each a
  // number byte and 11 register bytes, ended by 0, which no instrument number can be. Then the
  // order length and entries, and finally 32 little-endian pattern offsets.
  Tune Finish() const {
    CheckComplete();
    std::vector<uint8_t> image;
    uint8_t flags = static_cast<uint8_t>(speed_);
    if (slow_timer_) flags |= kSlowTimerFlag;
    if (!description_.empty()) flags |= kDescriptionFlag;
    image.push_back(flags);
    for (size_t i = 0; i < description_.size(); ++i) {
      if (i > 0) image.insert(image.end(), {'\r', '\n'});
      image.insert(image.end(), description_[i].begin(), description_[i].end());
    }
    if (!description_.empty()) image.push_back(0);
    for (const auto& [number, instrument] : instruments_) {
      image.push_back(static_cast<uint8_t>(number));
      image.insert(image.end(), instrument.bytes.begin(), instrument.bytes.end());
    }
    image.push_back(0);
    image.push_back(static_cast<uint8_t>(order_.size()));
    for (const OrderEntry& entry : order_) {
      image.push_back(static_cast<uint8_t>(entry.jump ? 0x80 | entry.value : entry.value));
    }
    const size_t table = image.size();
    // resize fills with zeros, so undefined patterns keep offset 0.
    image.resize(table + 2 * kPatternCount);
    for (const auto& [number, pattern] : patterns_) {
      if (pattern.rows.empty() || std::all_of(pattern.rows.begin(), pattern.rows.end(),
                                              [](const Row& row) { return row.events.empty(); })) {
        continue;  // an empty pattern: offset 0
      }
      // Pattern data starts right after the table, at image position T + 64 for a table at T,
      // which is file offset T + 64 + 17.
      const size_t offset = image.size() + kFileHeaderSize;
      if (offset > 0xFFFF) {
        Fail(At(pattern.line), "the tune is too long: pattern " + std::to_string(number) +
                                   " would start beyond the 64 KB its offsets reach");
      }
      image[table + 2 * static_cast<size_t>(number)] = static_cast<uint8_t>(offset & 0xFF);
      image[table + 2 * static_cast<size_t>(number) + 1] = static_cast<uint8_t>(offset >> 8);
      AppendPattern(pattern, image);
    }
    return Tune{title_, composer_, std::move(image)};
  }

  // Stores only rows with events, and Finish skips patterns with none, so stored is never empty.
  // Channel 2 with C-4, instrument 17 and C40 in the row's last event gives 0x82, 0x3C | 0x80 =
  // 0xBC, 0x1C and 0x28, with bit 7 of the line byte marking the last stored row.
  static void AppendPattern(const Pattern& pattern, std::vector<uint8_t>& image) {
    std::vector<const Row*> stored;
    for (const Row& row : pattern.rows) {
      if (!row.events.empty()) stored.push_back(&row);
    }
    for (const Row* row : stored) {
      image.push_back(static_cast<uint8_t>(row->number | (row == stored.back() ? kLastFlag : 0)));
      for (const Event& event : row->events) {
        const bool last = &event == &row->events.back();
        image.push_back(static_cast<uint8_t>(event.channel | (last ? kLastFlag : 0)));
        image.push_back(static_cast<uint8_t>(event.note | (event.instrument & 0x10) << 3));
        image.push_back(static_cast<uint8_t>((event.instrument & 0x0F) << 4 | event.effect));
        if (event.effect != 0) image.push_back(event.parameter);
      }
    }
  }

  std::string_view text_;
  const std::string& file_;
  // std::less<> lets contains and at look up a const char* without building a string.
  std::map<std::string, int, std::less<>> settings_;  // key -> line
  std::string title_, composer_;
  int speed_ = 0;
  bool slow_timer_ = false;
  std::vector<std::string> description_;
  std::vector<OrderEntry> order_;
  // Ordered maps, so Finish writes instruments and patterns in ascending number.
  std::map<int, Instrument> instruments_;
  std::map<int, Pattern> patterns_;
  Instrument* instrument_ = nullptr;  // the block that modulator, carrier, channel lines fill
  Pattern* pattern_ = nullptr;        // the block that rows fill
};

}  // namespace

// Throws TuneError on the first problem and returns nothing partial.
Tune CompileTune(std::string_view text, const std::string& file) {
  return TuneParser(text, file).Parse();
}

std::vector<uint8_t> TuneFile(const Tune& tune) {
  // The NUL is left out, so the 16 characters and the version byte make the 17 bytes that pattern
  // offsets allow for.
  std::vector<uint8_t> file(kSignature, kSignature + sizeof kSignature - 1);
  file.push_back(kVersion);
  file.insert(file.end(), tune.image.begin(), tune.image.end());
  return file;
}

}  // namespace tune_compiler
