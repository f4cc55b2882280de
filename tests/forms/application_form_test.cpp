#include "forms/application_form.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "forms/form_engine.h"
#include "forms/form_test_support.h"

namespace skarnvale {
namespace {

using test::Press;
using test::Repeat;
using test::Type;

constexpr int kRows = 46;

test::FormScreen ApplicationScreen() {
  test::FormScreen screen(kRows);
  screen.Put(25, 1, "APPLY TO THE GROUP");
  screen.Put(5, 3, "Handle:").Put(21, 3, std::string(54, ' '));
  screen.Put(5, 7, "Group:").Put(21, 7, std::string(54, ' '));
  screen.Put(21, 11, "[ ] coder").Put(36, 11, "[ ] artist");
  screen.Put(5, 12, "Years, works:").Put(22, 12, "  ").Put(37, 12, "   ");
  for (int row = 16; row <= 20; ++row) {
    screen.Put(21, row, "[ ]").Put(34, row, "[ ]").Put(48, row, "[ ]").Put(61, row, "[ ]");
  }
  screen.Put(21, 21, "[ ]").Put(35, 21, "  ").Put(49, 21, "  ").Put(62, 21, "   ");
  screen.Put(21, 25, std::string(57, ' ')).Put(21, 29, std::string(57, ' '));
  screen.Put(18, 40, "\xDA" + std::string(55, '\xC4'));
  screen.Put(18, 41, "\xB3", 0x08).Put(22, 41, std::string(52, ' '));
  screen.Put(18, 42, "\xC0" + std::string(55, '\xC4'));
  screen.Put(5, 43, "Thanks.").Put(5, 44, "END");
  return screen;
}

// The form's rows as lines of 80 characters, to be changed the way the form changes them.
std::vector<std::string> Rows(const test::FormScreen& screen) {
  std::vector<std::string> rows;
  for (int row = 1; row <= screen.rows(); ++row) {
    std::string line;
    for (int c = 0; c < 80; ++c)
      line += static_cast<char>(screen.bytes()[((row - 1) * 80 + c) * 2]);
    rows.push_back(line);
  }
  return rows;
}

std::string FileOf(std::vector<std::string> rows) {
  std::string text;
  for (std::string& line : rows) {
    while (!line.empty() && (line.back() == '\0' || line.back() == ' ')) line.pop_back();
    text += line + "\r\n";
  }
  return text;
}

class ApplicationFormTest : public test::FormTest {
 protected:
  bool Fill(test::Keys keys) {
    // The page below the form shows what it held before: this form does not clear it.
    std::memset(platform::TextMemory(), 0, 32000);
    std::memcpy(platform::TextMemory() + 59 * 160,
                "B\x07"
                "E\x07"
                "L\x07"
                "O\x07"
                "W\x07",
                10);
    std::vector<uint8_t> item = ApplicationScreen().bytes();
    return Run([&] { RunApplicationForm(item.data(), kRows); }, std::move(keys));
  }
};

// The exclusive pair, the digit fields, and the grid: entries of a row whose first box is not
// marked are passed over and emptied; Up from a row's first box goes to the row above's, from
// field 7 to field 3.
TEST_F(ApplicationFormTest, PairsDigitsAndGridRows) {
  struct Step {
    size_t look;  // the look before key number `look`
    int column, row;
  };
  const test::Keys keys = Press({"Tab", "Tab", "Space"}) + Type("9a9") + Press({"Tab"}) +
                          Type("123") +
                          Press({"Tab", "Tab", "S-Tab", "Space", "Space", "Up", "Up", "Space", "Up",
                                 "Up", "Space", "Space", "S-Tab", "Up", "Space", "Esc", "F10"});
  ASSERT_TRUE(Fill(keys));
  const Step steps[] = {
      {0, 21, 3},   {1, 21, 7},   {2, 22, 11},  // fields 1, 2, 3
      {3, 22, 12},                              // marked field 3 passes over field 4
      {7, 37, 12},  {11, 22, 16},               // fields 6, 7
      {12, 22, 17},                             // Tab from an unmarked first box: next row
      {13, 22, 16},                             // Shift-Tab from field 11: field 7
      {14, 35, 16}, {15, 49, 16},               // row 16 marked: its entries
      {16, 35, 16}, {17, 22, 16},               // Up, Up
      {18, 22, 17},                             // unmarked: the entries are passed over
      {19, 22, 16}, {20, 22, 11},               // Up from field 7: field 3
      {21, 37, 11}, {22, 22, 12},               // field 3 unmarked: on to field 4, then 5
      {23, 37, 11}, {24, 22, 11}, {25, 22, 12},
  };
  for (const Step& s : steps) {
    EXPECT_TRUE(looks()[s.look].CursorOn(s.column, s.row))
        << s.look << ": " << looks()[s.look].cursorColumn << "," << looks()[s.look].cursorRow;
  }
  EXPECT_EQ(looks()[15].Char(35, 16), kCheckMark);
  EXPECT_EQ(looks()[18].Char(35, 16), 0) << "unmarking the first box empties the row";
  EXPECT_EQ(looks()[21].Char(22, 11), 0);
  EXPECT_EQ(looks()[22].Char(22, 11), 0) << "marking field 4 clears field 3";
  EXPECT_EQ(looks()[22].Char(37, 11), kCheckMark);
  const test::Look& last = looks()[25];  // before Esc
  EXPECT_EQ(last.Char(22, 11), kCheckMark);
  EXPECT_EQ(last.Char(37, 11), 0) << "marking field 3 clears field 4";
  EXPECT_EQ(last.Text(22, 12, 2), "99") << "digits only";
  EXPECT_EQ(last.Text(37, 12, 3), "123");
  EXPECT_TRUE(Names().empty());
  EXPECT_EQ(extras(), 0);
}

// The last grid row's first box switches three digit fields; unmarking it empties all their
// cells; Up from field 31 goes to field 27.
TEST_F(ApplicationFormTest, TheLastGridRowEmptiesItsDigitFields) {
  ASSERT_TRUE(Fill(Repeat("Tab", 11) + Press({"Space"}) + Type("12") + Press({"Tab"}) + Type("34") +
                   Press({"Tab"}) + Type("567") + Press({"Up", "Up", "Up"}) +
                   Press({"Space", "Up", "Esc", "F10"})));
  const auto& looks = this->looks();
  EXPECT_TRUE(looks[11].CursorOn(22, 21)) << "field 27";
  EXPECT_TRUE(looks[12].CursorOn(35, 21)) << "field 28";
  const test::Look& filled = looks[24];  // on field 27 again
  EXPECT_TRUE(filled.CursorOn(22, 21));
  EXPECT_EQ(filled.Text(35, 21, 2) + filled.Text(49, 21, 2) + filled.Text(62, 21, 3), "1234567");
  EXPECT_TRUE(looks[25].CursorOn(21, 25)) << "field 31";
  EXPECT_TRUE(looks[26].CursorOn(22, 21)) << "Up from field 31";
  EXPECT_EQ(looks[26].Text(35, 21, 2) + looks[26].Text(49, 21, 2) + looks[26].Text(62, 21, 3),
            std::string(7, '\0'));
  EXPECT_EQ(extras(), 0);
}

// Moving down from the last line adds an empty bordered line and pushes the rows below down;
// moving up from an empty last line takes it away; the file has a line more for each line
// added (and the entries of the grid rows passed unmarked emptied); the page below the form
// keeps what it showed.
TEST_F(ApplicationFormTest, TheTextAreaGrowsAndShrinksALineAtATime) {
  ASSERT_TRUE(Fill(Repeat("Tab", 14) + Type("first") + Press({"Enter"}) + Type("second") +
                   Press({"Enter", "Up", "Up", "Up", "Tab", "Tab", "Tab", "S-Tab", "Esc", "F8"}) +
                   Type("app") + Press({"Enter"})));
  const auto& looks = this->looks();
  EXPECT_TRUE(looks[14].CursorOn(22, 41)) << "line 33";
  const test::Look& added = looks[20];
  EXPECT_TRUE(added.CursorOn(22, 42)) << "line 34";
  EXPECT_EQ(added.Char(18, 42), 0xB3);
  EXPECT_EQ(added.Attr(18, 42), 0x08);
  EXPECT_EQ(added.Attr(30, 42), 0x07);
  EXPECT_EQ(added.Text(18, 43, 1), "\xC0") << "the rows below moved down";
  EXPECT_TRUE(looks[27].CursorOn(22, 43)) << "line 35";
  EXPECT_TRUE(looks[28].CursorOn(22, 42)) << "up from the empty line 35: it went";
  EXPECT_EQ(looks[28].Text(18, 43, 1), "\xC0");
  EXPECT_TRUE(looks[29].CursorOn(22, 41)) << "line 33";
  EXPECT_TRUE(looks[30].CursorOn(21, 29)) << "field 32";
  EXPECT_TRUE(looks[33].CursorOn(22, 43)) << "line 35 again";
  EXPECT_TRUE(looks[34].CursorOn(22, 42)) << "Shift-Tab takes it away too";
  EXPECT_EQ(looks[34].Text(1, 60, 5), "BELOW");

  std::vector<std::string> rows = Rows(ApplicationScreen());
  for (int row = 16; row <= 20; ++row) {
    for (int column : {35, 49, 62}) rows[row - 1][column - 1] = '\0';  // unmarked grid rows
  }
  rows[40].replace(21, 5, "first");
  std::string line34(80, '\0');
  line34[17] = '\xB3';
  line34.replace(21, 6, "second");
  rows.insert(rows.begin() + 41, line34);
  EXPECT_EQ(Names(), std::set<std::string>{"APP.APP"});
  EXPECT_EQ(ReadFile("APP.APP"), FileOf(rows));
  EXPECT_EQ(extras(), 0);
}

// Line 33 is never removed, and line 100 is the last one.
TEST_F(ApplicationFormTest, TheTextAreaKeepsLine33AndStopsAtLine100) {
  ASSERT_TRUE(Fill(Repeat("Tab", 14) + Press({"Up", "Tab"}) + Repeat("Enter", 68) +
                   Press({"Esc", "F8"}) + Type("max") + Press({"Enter"})));
  const auto& looks = this->looks();
  EXPECT_TRUE(looks[15].CursorOn(21, 29)) << "up from line 33";
  EXPECT_TRUE(looks[16].CursorOn(22, 41)) << "line 33 is still there";
  EXPECT_EQ(looks[16].Text(18, 42, 1), "\xC0");
  EXPECT_TRUE(looks[16 + 67].CursorOn(22, 108)) << "line 100";
  EXPECT_TRUE(looks[16 + 68].CursorOn(22, 108)) << "no line 101";
  EXPECT_EQ(looks[16 + 68].Text(18, 109, 1), "\xC0");
  const std::string saved = ReadFile("MAX.APP").value_or("");
  size_t lines = 0;
  for (size_t at = saved.find("\r\n"); at != std::string::npos; at = saved.find("\r\n", at + 2))
    ++lines;
  EXPECT_EQ(lines, static_cast<size_t>(kRows + 67));
  EXPECT_EQ(extras(), 0);
}

}  // namespace
}  // namespace skarnvale
