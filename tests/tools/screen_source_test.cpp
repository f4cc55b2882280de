/*
 * Tests the three screen readers, ParseAnsi, ParseBin and ParseMarkupText, which turn a file's
 * bytes into a Screen of character and attribute cells. The cases are tables run in loops. Drawn
 * cases probe cells by 1-based row and column. Refused cases match the start of the BuildError
 * text, which names the file and, where the reader gives it, the line and column. SauceRecord
 * builds the metadata record that the ANSI and binary readers take at the end of a file. ErrorOf
 * turns any parse into its error text.
 */
#include "issue_builder/screen_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "issue_builder/build_error.h"

namespace issue_builder {
namespace {

// Copies each char to one byte, so a UTF-8 sequence stays as its separate bytes.
std::vector<uint8_t> Bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

// A SAUCE record, optionally preceded by the end-of-file byte and a comment block.
std::string SauceRecord(uint8_t data_type, uint8_t file_type, uint16_t width, uint8_t flags,
                        int comment_lines = 0) {
  std::string comment;
  // One COMNT tag is followed by 64 bytes per comment line, so 2 lines give 5 + 128 bytes before
  // the record.
  if (comment_lines > 0) comment = "COMNT" + std::string(64 * comment_lines, 'c');
  std::string record(128, '\0');
  // No end-of-file byte is added here; cases that want one put \x1a before the record themselves.
  record.replace(0, 7, "SAUCE00");
  record[94] = static_cast<char>(data_type);
  record[95] = static_cast<char>(file_type);
  // The width is stored low byte first: 132 becomes 0x84 then 0x00.
  record[96] = static_cast<char>(width & 0xFF);
  record[97] = static_cast<char>(width >> 8);
  record[104] = static_cast<char>(comment_lines);
  record[105] = static_cast<char>(flags);
  return comment + record;
}

// Any parse function taking bytes and a name fits here. Only BuildError is caught, so any other
// exception fails the test. A parse that returns normally yields "(accepted)", which matches no
// expected message.
std::string ErrorOf(auto parse, const std::string& input, const std::string& name) {
  try {
    parse(Bytes(input), name);
  } catch (const BuildError& error) {
    return error.what();
  }
  return "(accepted)";
}

// Rows and columns are 1-based, as Character and Attribute take them.
struct Probe {
  int row, column;
  char character;
  uint8_t attribute;
};

struct AnsiCase {
  const char* what;
  std::string input;
  int rows;
  std::vector<Probe> probes;
};

TEST(AnsiScreen, DrawsColoursAndCursorMovesAsAnEditorDoes) {
  const std::string full_row(80, 'a');
  // The attribute byte holds the background in its high nibble, the foreground in its low nibble
  // and blink in its top bit. For example, ESC[31;44m gives 0x14: background 1 and foreground 4,
  // because PC order numbers the colours differently from the ANSI codes.
  const std::vector<AnsiCase> cases = {
      {"default colours", "AB", 1, {{1, 1, 'A', 0x07}, {1, 2, 'B', 0x07}, {1, 3, ' ', 0x07}}},
      {"foreground and background in PC order", "\x1b[31;44mX", 1, {{1, 1, 'X', 0x14}}},
      {"yellow is brown, bold makes it bright",
       "\x1b[33mA\x1b[1mB\x1b[22mC",
       1,
       {{1, 1, 'A', 0x06}, {1, 2, 'B', 0x0E}, {1, 3, 'C', 0x06}}},
      {"blink is the top bit", "\x1b[5;47mA\x1b[25mB", 1, {{1, 1, 'A', 0xF7}, {1, 2, 'B', 0x77}}},
      {"reverse swaps the colours",
       "\x1b[7;31mA\x1b[27mB",
       1,
       {{1, 1, 'A', 0x40}, {1, 2, 'B', 0x04}}},
      {"39 and 49 restore one colour, 0 and an empty list all",
       "\x1b[1;31;42mA\x1b[39;49mB\x1b[0mC\x1b[36m\x1b[mD",
       1,
       {{1, 1, 'A', 0x2C}, {1, 2, 'B', 0x0F}, {1, 3, 'C', 0x07}, {1, 4, 'D', 0x07}}},
      {"H and f place the cursor",
       "\x1b[3;10HX\x1b[4fY\x1b[H\x1b[;2fZ",
       4,
       {{3, 10, 'X', 0x07}, {4, 1, 'Y', 0x07}, {1, 2, 'Z', 0x07}}},
      {"relative moves",
       "\x1b[5;5H\x1b[2AA\x1b[3BB\x1b[4CC\x1b[2DD",
       6,
       {{3, 5, 'A', 0x07}, {6, 6, 'B', 0x07}, {6, 11, 'C', 0x07}, {6, 10, 'D', 0x07}}},
      {"moves stop at the edges",
       "\x1b[99A\x1b[99DA\x1b[99CB",
       1,
       {{1, 1, 'A', 0x07}, {1, 80, 'B', 0x07}}},
      {"save and restore",
       "\x1b[2;3H\x1b[s\x1b[5;5HX\x1b[uY",
       5,
       {{2, 3, 'Y', 0x07}, {5, 5, 'X', 0x07}}},
      {"a full row wraps at the next character",
       full_row + "b",
       2,
       {{1, 80, 'a', 0x07}, {2, 1, 'b', 0x07}}},
      {"a full row then CR LF is one row", full_row + "\r\nb", 2, {{2, 1, 'b', 0x07}}},
      {"a move after a full row starts from its last column",
       full_row + "\x1b[Db\x1b[Ac",
       1,
       {{1, 79, 'b', 0x07}, {1, 80, 'c', 0x07}}},
      {"CR LF and a lone LF start a row",
       "ab\r\ncd\nef",
       3,
       {{2, 1, 'c', 0x07}, {3, 1, 'e', 0x07}}},
      {"K erases to the row's end in the colours in force",
       "abcdef\x1b[1;3H\x1b[44m\x1b[K",
       1,
       {{1, 2, 'b', 0x07}, {1, 3, ' ', 0x17}, {1, 80, ' ', 0x17}}},
      {"1K and 2K",
       "abcdef\x1b[1;3H\x1b[1K\x1b[2;1Hxyz\x1b[2K",
       2,
       {{1, 3, ' ', 0x07}, {1, 4, 'd', 0x07}, {2, 1, ' ', 0x07}}},
      {"2J clears and homes", "\x1b[5;5HXYZ\x1b[2JA", 1, {{1, 1, 'A', 0x07}, {1, 2, ' ', 0x07}}},
      {"control codes other than CR, LF and ESC are characters",
       "\x01\x10",
       1,
       {{1, 1, '\x01', 0x07}, {1, 2, '\x10', 0x07}}},
      {"1Ah ends the drawing",
       "A\x1a"
       "B",
       1,
       {{1, 1, 'A', 0x07}, {1, 2, ' ', 0x07}}},
      {"moving down without drawing adds no rows", "A\r\n\r\n\x1b[20B", 1, {}},
      {"the last drawn row counts", "\x1b[10;1HA", 10, {{10, 1, 'A', 0x07}}},
  };
  for (const AnsiCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Screen screen = ParseAnsi(Bytes(c.input), "s.ans");
    // ASSERT returns from the whole test, so a wrong row count also skips the cases after it. Rows
    // counts up to the last row drawn on, not the last row the cursor reached.
    ASSERT_EQ(screen.Rows(), c.rows);
    for (const Probe& p : c.probes) {
      EXPECT_EQ(screen.Character(p.row, p.column), static_cast<uint8_t>(p.character))
          << "row " << p.row << " column " << p.column;
      EXPECT_EQ(screen.Attribute(p.row, p.column), p.attribute)
          << "row " << p.row << " column " << p.column;
    }
  }
}

TEST(AnsiScreen, RefusesWhatTheReaderCannotShowNamingTheLine) {
  const struct {
    std::string input;
    std::string message;
  } cases[] = {
      {"a\r\nb\r\n\x1b[38;5;1mX", "s.ans:3: colour code 38 in ESC[38;5;1m"},
      {"\x1b[2;3r", "s.ans:1: ESC[2;3r is not a sequence"},
      {"\x1b[?7h", "s.ans:1: ESC[?7h is not a sequence"},
      {"\x1b[J", "s.ans:1: ESC[J is not a sequence"},
      {"\x1bX", "s.ans:1: ESC must begin"},
      {"\x1b[12", "s.ans:1: an ESC[ sequence is cut short"},
      {"\x1b[26;1HX", "s.ans:1: draws on row 26"},
      {std::string(25, '\n') + "X", "s.ans:26: draws on row 26"},
      {"\x1b[26;1H\x1b[K", "s.ans:1: draws on row 26"},
      {"", "s.ans: the screen is empty"},
  };
  for (const auto& c : cases) {
    // rfind from position 0 can only match at the start, so this is a prefix test. The second call
    // only rebuilds the text for the failure message.
    EXPECT_EQ(ErrorOf(ParseAnsi, c.input, "s.ans").rfind(c.message, 0), 0u)
        << ErrorOf(ParseAnsi, c.input, "s.ans") << "\nwanted: " << c.message;
  }
}

TEST(AnsiScreen, ReadsTheSauceRecord) {
  // The comment block is not drawn, even without an end-of-file byte before it.
  const Screen commented = ParseAnsi(Bytes("A" + SauceRecord(1, 1, 80, 0, 2)), "s.ans");
  EXPECT_EQ(commented.Rows(), 1);
  EXPECT_EQ(commented.Character(1, 2), ' ');
  // A SAUCE width of 0 is accepted as well as 80.
  EXPECT_EQ(ParseAnsi(Bytes("A\x1a" + SauceRecord(1, 1, 0, 0)), "s.ans").Rows(), 1);

  // A wider screen is refused, and here the whole message is compared exactly.
  EXPECT_EQ(ErrorOf(ParseAnsi, "A\x1a" + SauceRecord(1, 1, 132, 0), "s.ans"),
            "s.ans: the SAUCE record gives a width of 132 columns; a screen is 80 columns wide");
  // iCE colours: refused only when a bright background is drawn.
  EXPECT_EQ(
      ErrorOf(ParseAnsi, "A\x1b[5;41mX" + SauceRecord(1, 1, 80, 1), "s.ans")
          .rfind("s.ans: drawn with iCE colours: the bright background at row 1, column 2", 0),
      0u);
  // With the iCE flag (flags 1) but no blink, ESC[41m gives 0x47: background 4, foreground 7.
  EXPECT_EQ(ParseAnsi(Bytes("\x1b[41mX" + SauceRecord(1, 1, 80, 1)), "s.ans").Attribute(1, 1),
            0x47);
  // Without the flag, ESC[5;41m sets the blink bit: 0x80 + 0x40 + 0x07 = 0xC7.
  EXPECT_EQ(ParseAnsi(Bytes("\x1b[5;41mX" + SauceRecord(1, 1, 80, 0)), "s.ans").Attribute(1, 1),
            0xC7);
}

TEST(BinScreen, TakesRawCellsAndItsSauceRecord) {
  std::string cells;
  // The 320 bytes are two rows of 80 two-byte cells. Multiplying by 7 gives varied bytes, wrapping
  // past 255 in the cast to char.
  for (int i = 0; i < 2 * 160; ++i) cells += static_cast<char>(i * 7);
  const Screen screen = ParseBin(Bytes(cells), "s.bin");
  // Cells come through unchanged, and Rows is the byte count divided by 160.
  EXPECT_EQ(screen.cells, Bytes(cells));
  EXPECT_EQ(screen.Rows(), 2);
  // An editor's file: the cells, the end-of-file byte and the record (raw cells, 40 = 80 / 2).
  EXPECT_EQ(ParseBin(Bytes(cells + "\x1a" + SauceRecord(5, 40, 0, 0)), "s.bin").cells,
            Bytes(cells));

  // File type 80 asks for 160 columns, twice the file type. A row of 0x80 bytes with flags 1 draws
  // bright backgrounds, which the reader refuses.
  const struct {
    std::string input;
    std::string message;
  } refused[] = {
      {cells + "x", "s.bin: is 321 bytes of cells; a row is 160 bytes"},
      {std::string(26 * 160, ' '), "s.bin: has 26 rows; a screen has at most 25"},
      {"", "s.bin: the screen is empty"},
      {cells + SauceRecord(5, 80, 0, 0), "s.bin: the SAUCE record gives a width of 160 columns"},
      {std::string(160, '\x80') + SauceRecord(5, 40, 0, 1), "s.bin: drawn with iCE colours"},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(ErrorOf(ParseBin, c.input, "s.bin").rfind(c.message, 0), 0u)
        << ErrorOf(ParseBin, c.input, "s.bin");
  }
}

TEST(MarkupTextScreen, MapsTextToCellsWithColourCodes) {
  // The byte-order mark is skipped, and {XY} takes two hex digits in either case. {{ writes a
  // literal {, and a lone } is literal. é and ░ land as 0x82 and 0xB0 in the PC character set. The
  // colour carries over from one row to the next.
  const Screen screen = ParseMarkupText(Bytes("\xEF\xBB\xBF"
                                              "a{1F}B{{c\r\n{2e}\xC3\xA9\xE2\x96\x91\ne}f\n\n"),
                                        "s.txt");
  // The last newline ends the empty row 4 without starting a row 5.
  ASSERT_EQ(screen.Rows(), 4);
  const Probe probes[] = {
      {1, 1, 'a', 0x07},    {1, 2, 'B', 0x1F},    {1, 3, '{', 0x1F},
      {1, 4, 'c', 0x1F},    {1, 80, ' ', 0x1F},  // padded in the colour in force at the row's end
      {2, 1, '\x82', 0x2E}, {2, 2, '\xB0', 0x2E}, {2, 3, ' ', 0x2E},
      {3, 1, 'e', 0x2E},    {3, 2, '}', 0x2E},    {4, 1, ' ', 0x2E},
  };
  for (const Probe& p : probes) {
    EXPECT_EQ(screen.Character(p.row, p.column), static_cast<uint8_t>(p.character))
        << "row " << p.row << " column " << p.column;
    EXPECT_EQ(screen.Attribute(p.row, p.column), p.attribute)
        << "row " << p.row << " column " << p.column;
  }
  // A full 80-cell row followed by a newline stays one row; the newline adds no empty row.
  EXPECT_EQ(ParseMarkupText(Bytes(std::string(80, 'x') + "\n"), "s.txt").Rows(), 1);
}

TEST(MarkupTextScreen, RefusesNamingLineAndColumn) {
  // Columns count characters, not bytes: the snowman is at column 2 although the arrow before it
  // takes three bytes. An unfinished colour is reported at its opening brace.
  const struct {
    std::string input;
    std::string message;
  } cases[] = {
      {"{1G}", "s.txt:1:1: a colour is {XY}"},
      {"\nab{1", "s.txt:2:3: a colour is {XY}"},
      {"a{", "s.txt:1:2: a colour is {XY}"},
      {"{0A}x\n\xE2\x86\x92\xE2\x98\x83",
       "s.txt:2:2: U+2603 \"\xE2\x98\x83\" has no form in the PC character set"},
      {"\t", "s.txt:1:1: U+0009 has no form"},
      {"ab\xC3(", "s.txt:1:3: not UTF-8 text"},
      {"\xED\xA0\x80", "s.txt:1:1: not UTF-8 text"},  // a surrogate
      {std::string(81, 'x'), "s.txt:1:81: the row is longer than 80 cells"},
      {std::string(26, '\n'), "s.txt:26: a screen has at most 25 rows"},
      {"", "s.txt: the screen is empty"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorOf(ParseMarkupText, c.input, "s.txt").rfind(c.message, 0), 0u)
        << ErrorOf(ParseMarkupText, c.input, "s.txt") << "\nwanted: " << c.message;
  }
}

}  // namespace
}  // namespace issue_builder
