// A tune written as text, compiled into the tune format the magazine's player reads (RAD,
// version 1). The text, line by line (a `#` at the start of a line or after a blank starts a
// comment; blank lines do not matter):
//
//   title       = Ebb Table          the track's name           } shown as
//   composer    = Wireworm           who wrote it               } "Ebb Table (c) Wireworm"
//   speed       = 6                  ticks per line at the start, 1..31
//   timer       = slow               `normal`: 50 ticks a second (the default);
//                                    `slow`: 18.2 ticks a second
//   description = Low water.         optional, one line of text each, stored in the tune
//   order       = 0 1 1 2 >1         the patterns in playing order; `>N` jumps back to the
//                                    N-th entry (counting from 0); more `order` lines add on
//
//   instrument 1 soft bass           number 1..31, then any name (for the reader of the text)
//     modulator mult=1 level=18 attack=15 decay=5 sustain=4 release=6 hold=1
//     carrier   mult=1 level=0 attack=15 decay=3 sustain=3 release=7 hold=1
//     channel   feedback=5 additive=0
//
//   pattern 0                        number 0..31, then its lines
//   00 | C-3 1 ... | E-4 2     | off       |
//   04 | ...  .. A55
//   08 |           | D#4 .. 305 |           | ... .. D0
//
// Instruments: the `modulator` and `carrier` lines (both needed) and the optional `channel`
// line name the synthesiser register fields of the two operators and of the channel; a field
// left out is 0.
//
//   operator field  range  meaning
//   mult            0..15  frequency multiplier (0 is one half)
//   ksr             0..1   envelope speeds up for higher notes
//   hold            0..1   1: the note holds at its sustain level until key-off;
//                          0: it decays on at the release rate
//   vibrato         0..1   deep vibrato
//   tremolo         0..1   deep tremolo
//   ksl             0..3   level falls for higher notes
//   level           0..63  attenuation: 0 is loudest, 63 silent
//   attack          0..15  envelope rates: 15 is fastest, 0 never moves
//   decay           0..15
//   release         0..15
//   sustain         0..15  sustain level: 0 is loudest, 15 softest
//   wave            0..3   sine, half sine, absolute sine, quarter sine
//   channel field
//   feedback        0..7   the modulator's feedback
//   additive        0..1   1: the two operators are heard side by side;
//                          0: the modulator bends the carrier (FM)
//
// Patterns: each row starts with its line number, 0..63, in ascending order; lines not written
// are empty. Then come up to nine cells separated by `|`, one per channel, left to right. A
// cell is blank or holds up to three fields in this order: a note, an instrument, an effect.
// Use `---`, `..` and `...` to leave a field out and still give the next one.
//
//   note        C-4 C#4 D-4 ... B-4 (sharps only); C-4 is middle C. C#0 is the lowest note,
//               C-8 the highest. `off` releases the note (with an instrument, it is loaded).
//   instrument  1..31, a defined instrument; it needs a note or `off`
//   effect      a letter and a decimal parameter:
//               1N  pitch up N per tick           2N  pitch down N per tick
//               3N  tone slide at speed N (with a note: slide to it without a new key-on;
//                   N = 0 keeps the speed given before)
//               5N  go on sliding, and slide the volume as A does
//               AN  volume slide: N below 50 lowers it N per tick, 50 + N raises it N per tick
//               CN  set volume 0..63
//               DN  pattern break: next pattern of the order, from line N (0..63)
//               FN  speed: N ticks per line from now on (0 means 256)
//               Portamento, slides and breaks last for their line only.
//
// Every mistake is refused with a message naming the file and line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tune_compiler {

// "FILE:LINE: problem", or "FILE: problem" for what is missing from the whole file.
struct TuneError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The longest display title, "Title (c) Composer".
constexpr size_t kMaxDisplayTitle = 30;

// The file's signature and version byte come before the image.
constexpr size_t kFileHeaderSize = 17;

struct Tune {
  std::string title;
  std::string composer;
  // The tune as the player reads it: the file without its first 17 bytes. Offsets inside still
  // count from the start of the file.
  std::vector<uint8_t> image;

  std::string DisplayTitle() const { return title + " (c) " + composer; }
};

// `file` names the text in messages.
Tune CompileTune(std::string_view text, const std::string& file);

// The whole file: signature, version and image.
std::vector<uint8_t> TuneFile(const Tune& tune);

}  // namespace tune_compiler
