/*
 * Tests the tune compiler from text to bytes. One small tune pins the compiled image byte for
 * byte, along with the header that TuneFile puts before it. Single-cell tunes pin how notes,
 * instruments and effects are encoded. A table of malformed inputs checks that each error message
 * begins with "file:line:" and names the problem, and the last test fills all 32 patterns to push
 * their offsets past 16 bits. ErrorOf and OneNoteTune are the shared helpers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tune_compiler/tune_source.h"

namespace tune_compiler {
namespace {

// Returns the TuneError's message, or "(accepted)" when the text compiles, so a case that should
// fail shows up as a mismatched message rather than passing silently.
std::string ErrorOf(const std::string& text) {
  try {
    CompileTune(text, "t.tune");
  } catch (const TuneError& error) {
    return error.what();
  }
  return "(accepted)";
}

// Every part of the format once: description, two instruments (one above 15), a break and a
// volume slide, an empty pattern and a jump.
constexpr const char* kSmallTune = R"(# a comment
title       = Tide   # trailing comment
composer    = Gannet
speed       = 6
timer       = slow
description = Hi
order       = 0 1
order       = >0

instrument 2 bass
  modulator mult=1 level=18 attack=15 decay=5
  carrier   mult=2 attack=15 wave=1 hold=1
  channel   feedback=5 additive=1
instrument 17 bell
  modulator attack=1 tremolo=1 ksl=2
  carrier   attack=2 sustain=3 release=4 vibrato=1 ksr=1

pattern 0
00 | C-4 2 | C#4 17 A55 |
03 |       |            | --- .. D0
pattern 1
)";

// The expected image has, in order: the settings byte and the zero-ended description, one 12-byte
// record per instrument (its number, then 11 bytes), a zero ending the instruments, the order (a
// count, then entries, a jump being 0x80 plus the target entry), a 64-byte table of 16-bit pattern
// offsets, and the pattern data.
TEST(TuneCompiler, CompilesASmallTuneToExactBytes) {
  const Tune tune = CompileTune(kSmallTune, "t.tune");
  EXPECT_EQ(tune.DisplayTitle(), "Tide (c) Gannet");
  std::vector<uint8_t> expected = {
      0xC6, 'H',  'i',  0,  // speed 6, slow timer, description
      2,    0x22, 0x01, 0x00, 0x12, 0xF0, 0xF5, 0x00, 0x00, 0x0B, 0x01, 0x00,
      17,   0x50, 0x80, 0x00, 0x80, 0x20, 0x10, 0x34, 0x00, 0x00, 0x00, 0x00,
      0,                      // end of the instruments
      3,    0x00, 0x01, 0x80  // order: 0, 1, jump to 0
  };
  // The header part counts 4 + 12 + 12 + 1 + 4 = 33 bytes, so pattern 0's data starts at image
  // offset 97; with the 17 bytes TuneFile puts in front, that is 114 from the file start, which
  // fits the low byte, so the high byte is 0.
  const size_t pattern_data = expected.size() + 64;
  expected.push_back(static_cast<uint8_t>(pattern_data + 17));  // pattern 0, from the file start
  expected.push_back(0);
  // Zero-fills the rest of the table: pattern 1 has no rows, and patterns 2 to 31 are not defined.
  expected.resize(pattern_data, 0);  // pattern 1 is empty: offset 0
  const std::vector<uint8_t> pattern = {
      0x00,                    // line 0
      0x00, 0x3C, 0x20,        // channel 0: C-4 (octave 3, note 12), instrument 2
      0x81, 0xC1, 0x1A, 55,    // channel 1, last: C#4 with instrument 17, volume slide 55
      0x83,                    // line 3, the pattern's last
      0x82, 0x00, 0x0D, 0x00,  // channel 2, last: pattern break to line 0
  };
  expected.insert(expected.end(), pattern.begin(), pattern.end());
  EXPECT_EQ(tune.image, expected);

  // The file is a 17-byte header (a 16-character signature padded with blanks, then one byte)
  // followed by the unchanged image.
  const std::vector<uint8_t> file = TuneFile(tune);
  ASSERT_EQ(file.size(), tune.image.size() + 17);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 16), "Skarnvale tune  ");
  EXPECT_EQ(file[16], 0x10);
  EXPECT_TRUE(std::equal(tune.image.begin(), tune.image.end(), file.begin() + 17));
}

std::string OneNoteTune(const std::string& cell) {
  return "title = T\ncomposer = C\nspeed = 3\norder = 0\n"
         "instrument 1 x\nmodulator attack=1\ncarrier attack=1\npattern 0\n00 | " +
         cell + "\n";
}

// The note byte of the last stored event: each tune has one event, at the end.
TEST(TuneCompiler, WritesNotesAsTheSynthesiserOctaveRunningFromCSharpToC) {
  // A note byte holds the octave in its high nibble and the note in its low one, C# = 1 up to C =
  // 12. So E-5 is 0x54 (octave 5, note 4), off is 0x0F and "---" is 0. The second byte holds the
  // instrument in its high nibble and the effect in its low one.
  const struct {
    const char* cell;
    std::vector<uint8_t> event;  // note byte, instrument/effect byte, parameter
  } cases[] = {
      {"C-4 1", {0x3C, 0x10}},  // middle C ends octave 3
      {"C#4 1", {0x41, 0x10}},  // C# starts octave 4
      {"B-4", {0x4B, 0x00}},           {"C#0", {0x01, 0x00}},
      {"C-8", {0x7C, 0x00}},           {"off 1", {0x0F, 0x10}},
      {"--- .. F0", {0x00, 0x0F, 0}},  {"E-5 .. 312", {0x54, 0x03, 12}},
      {"D-2 1 A60", {0x22, 0x1A, 60}},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> image = CompileTune(OneNoteTune(c.cell), "t.tune").image;
    // Events are 2 bytes without an effect and 3 with its parameter, so the tail is cut to the
    // expected event's length.
    const std::vector<uint8_t> tail(image.end() - static_cast<long>(c.event.size()), image.end());
    EXPECT_EQ(tail, c.event) << c.cell;
  }
}

// DisplayTitle joins title and composer as "title (c) composer", and this join may be at most 30
// characters long.
TEST(TuneCompiler, TakesATitleOfThirtyCharactersAndRefusesLonger) {
  const std::string base = "composer = Brassneck\nspeed = 3\norder = 0\npattern 0\n";
  // "(c) Brassneck" and its blank take 14 characters: the title may have 16.
  EXPECT_EQ(
      CompileTune("title = " + std::string(16, 'x') + "\n" + base, "t.tune").DisplayTitle().size(),
      30u);
  EXPECT_EQ(ErrorOf("title = " + std::string(17, 'x') + "\n" + base).substr(0, 10), "t.tune:1: ");
}

// In each case the message must start with the place (file, line, and for a cell its channel) and
// contain the problem text anywhere after it.
TEST(TuneCompiler, RefusesMalformedTextNamingTheLine) {
  // The tune of OneNoteTune: lines 1-4 settings, 5-7 instrument 1, 8 pattern 0, 9 its row.
  const struct {
    const char* what;
    std::string text;
    std::string place;    // the message starts with it
    std::string problem;  // and contains this
  } cases[] = {
      {"unknown note", OneNoteTune("H-4 1"), "t.tune:9: channel 1:", "a note is"},
      {"flat", OneNoteTune("Db4 1"), "t.tune:9: channel 1:", "a note is"},
      {"below the lowest", OneNoteTune("C-0 1"), "t.tune:9: channel 1:", "from C#0 to C-8"},
      {"above the highest", OneNoteTune("C#8 1"), "t.tune:9: channel 1:", "from C#0 to C-8"},
      {"undefined instrument", OneNoteTune("C-4 1 | C-4 5"),
       "t.tune:9: channel 2:", "instrument 5 is not defined"},
      {"instrument 32", OneNoteTune("C-4 32"), "t.tune:9: channel 1:", "1..31"},
      {"instrument without a note", OneNoteTune("--- 1"), "t.tune:9: channel 1:", "needs a note"},
      {"unknown effect", OneNoteTune("C-4 1 B05"), "t.tune:9: channel 1:", "an effect is"},
      {"break beyond the pattern", OneNoteTune("C-4 1 D64"), "t.tune:9: channel 1:", "0..63"},
      {"volume above 63", OneNoteTune("C-4 1 C64"), "t.tune:9: channel 1:", "0..63"},
      {"parameter above a byte", OneNoteTune("C-4 1 1256"), "t.tune:9: channel 1:", "0..255"},
      {"slide to off", OneNoteTune("off .. 305"), "t.tune:9: channel 1:", "not to off"},
      {"slide with instrument", OneNoteTune("C-4 1 305"),
       "t.tune:9: channel 1:", "leave the instrument out"},
      {"four fields", OneNoteTune("C-4 1 A05 x"), "t.tune:9: channel 1:", "a cell holds"},
      {"ten channels", OneNoteTune("|||||||||C-4"), "t.tune:9:", "at most 9 channels, not 10"},
      {"line 64", OneNoteTune("C-4") + "64 | C-4\n", "t.tune:10:", "line number 0..63"},
      {"lines out of order", OneNoteTune("C-4") + "00 | C-4\n", "t.tune:10:", "ascending order"},
      {"row outside a pattern", "01 | C-4\n", "t.tune:1:", "belongs to a pattern"},
      {"pattern 32", OneNoteTune("C-4") + "pattern 32\n", "t.tune:10:", "pattern N (N 0..31)"},
      {"pattern twice", OneNoteTune("C-4") + "pattern 0\n",
       "t.tune:10:", "already defined on line 8"},
      {"instrument twice", OneNoteTune("C-4") + "instrument 1\n",
       "t.tune:10:", "already defined on line 5"},
      {"operator field out of range", OneNoteTune("C-4") + "instrument 2\ncarrier level=64\n",
       "t.tune:11:", "level is 0..63"},
      {"unknown operator field", OneNoteTune("C-4") + "instrument 2\nmodulator feedback=1\n",
       "t.tune:11:", "expected FIELD=VALUE"},
      {"field twice", OneNoteTune("C-4") + "instrument 2\ncarrier mult=1 mult=2\n",
       "t.tune:11:", "mult is given twice"},
      {"operator line twice",
       OneNoteTune("C-4") + "instrument 2\ncarrier mult=1\ncarrier attack=1\n",
       "t.tune:12:", "given twice (first on line 11)"},
      {"operator line outside an instrument", OneNoteTune("C-4") + "carrier mult=1\n",
       "t.tune:10:", "belongs to an instrument"},
      {"instrument without a carrier", OneNoteTune("C-4") + "instrument 2\nmodulator mult=1\n",
       "t.tune:10:", "needs a carrier line"},
      {"speed 0", "speed = 0\n", "t.tune:1:", "speed is 1..31"},
      {"timer", "timer = fast\n", "t.tune:1:", "normal or slow"},
      {"unknown key", "tempo = 120\n", "t.tune:1:", "unknown key \"tempo\""},
      {"title twice", "title = A\ntitle = B\n", "t.tune:2:", "given twice (first on line 1)"},
      {"title not ASCII", "title = Bl\xC3\xA5\n", "t.tune:1:", "printable ASCII"},
      {"no title", "composer = C\nspeed = 3\norder = 0\npattern 0\n", "t.tune:", "no title = line"},
      {"no order", "title = T\ncomposer = C\nspeed = 3\n", "t.tune:", "no order = line"},
      {"order of an undefined pattern", OneNoteTune("C-4") + "order = 3\n",
       "t.tune:10:", "pattern 3 is not defined"},
      {"order entry out of range", OneNoteTune("C-4") + "order = 32\n",
       "t.tune:10:", "pattern number 0..31"},
      {"jump beyond the order", OneNoteTune("C-4") + "order = >2\n", "t.tune:10:", "no entry 2"},
      {"jump to a jump", OneNoteTune("C-4") + "order = >2 >1\n", "t.tune:10:", "jumps to a jump"},
      {"order starting with a jump",
       "title = T\ncomposer = C\nspeed = 3\norder = >0 0\npattern 0\n",
       "t.tune:4:", "starts with a pattern"},
      {"a stray word", OneNoteTune("C-4") + "fade out\n", "t.tune:10:", "expected KEY = VALUE"},
  };
  for (const auto& c : cases) {
    const std::string error = ErrorOf(c.text);
    EXPECT_EQ(error.substr(0, c.place.size()), c.place) << c.what << ": " << error;
    EXPECT_NE(error.find(c.problem), std::string::npos) << c.what << ": " << error;
  }
}

// A full row is one line byte plus nine channel bytes, each followed by a 3-byte event: 37 bytes,
// or 2368 for a pattern of 64 rows. Pattern 27 starts at 27 × 2368 = 63936 bytes plus the small
// header, still below 65536, while pattern 28 would start past 28 × 2368 = 66304, so it is the
// first to be named.
TEST(TuneCompiler, RefusesATuneWhosePatternsLieBeyondSixteenBitOffsets) {
  // Each full row of nine channels takes 1 + 9 * 4 bytes: 32 patterns of 64 rows pass 64 KB.
  std::string text =
      "title = T\ncomposer = C\nspeed = 3\norder = 0\n"
      "instrument 1\nmodulator attack=1\ncarrier attack=1\n";
  std::string row;
  for (int channel = 0; channel < 9; ++channel) row += "| C-4 1 A05 ";
  for (int pattern = 0; pattern < 32; ++pattern) {
    text += "pattern " + std::to_string(pattern) + "\n";
    // Line numbers are written without zero padding ("0", "1", ...), and the text still compiles
    // far enough to reach the length check.
    for (int line = 0; line < 64; ++line) text += std::to_string(line) + " " + row + "\n";
  }
  EXPECT_NE(ErrorOf(text).find("the tune is too long: pattern 28"), std::string::npos)
      << ErrorOf(text);
}

}  // namespace
}  // namespace tune_compiler
