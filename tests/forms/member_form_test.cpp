#include "forms/member_form.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/form_engine.h"
#include "forms/form_test_support.h"

namespace skarnvale {
namespace {

using test::Press;
using test::Repeat;
using test::Type;

constexpr int kRows = 55;

// The fields' first cells: 1 the anchor, 2..5 the boxes, 6..9 the text lines, 10 the end.
struct Cell {
  int column, row;
};
constexpr Cell kField[] = {{0, 0},   {1, 1},   {10, 34}, {10, 36}, {10, 38}, {10, 40},
                           {27, 42}, {30, 44}, {30, 46}, {30, 48}, {1, 53}};

test::FormScreen MemberScreen() {
  test::FormScreen screen(kRows);
  screen.Put(20, 2, "JOIN THE SKARNVALE READERS");
  screen.Put(9, 34, "[ ] new member").Put(9, 36, "[ ] old member");
  screen.Put(9, 38, "[ ] send news").Put(9, 40, "[ ] send disks");
  screen.Put(5, 42, "Age (six digits max):").Put(27, 42, std::string(6, ' '));
  for (int row : {44, 46, 48})
    screen.Put(5, row, "Tell us more:").Put(30, row, std::string(44, ' '));
  screen.Put(1, 53, "End of the form.");
  return screen;
}

class MemberFormTest : public test::FormTest {
 protected:
  bool Fill(test::Keys keys) {
    std::vector<uint8_t> item = MemberScreen().bytes();
    return Run([&] { RunMemberForm(item.data(), kRows); }, std::move(keys));
  }
  // The field whose first cell the cursor is on, 0 for none.
  static int FieldUnderCursor(const test::Look& look) {
    for (int f = 1; f <= 10; ++f) {
      if (look.CursorOn(kField[f].column, kField[f].row)) return f;
    }
    return 0;
  }
  static std::string Marks(const test::Look& look) {
    std::string marks;
    for (int f = 2; f <= 5; ++f)
      marks += look.Char(kField[f].column, kField[f].row) == kCheckMark ? 'X' : '.';
    return marks;
  }
};

// Fields 2 and 3 are exclusive; a marked field 2 is left past field 3; fields 4 and 5 are
// independent; Up in field 1 stays there.
TEST_F(MemberFormTest, PairedBoxesExcludeEachOther) {
  struct Case {
    test::Keys keys;
    std::string marks;  // fields 2..5, X marked
    int field;          // where the cursor is then
  };
  const Case cases[] = {
      {Press({"Up", "Tab", "Space"}), "X...", 4},
      {Press({"Tab", "Tab", "Space"}), ".X..", 4},
      {Press({"Tab", "Space", "S-Tab", "Space"}), ".X..", 4},
      {Press({"Tab", "Tab", "Space", "Up", "Up", "Space"}), "X...", 4},
      {Press({"Tab", "Space", "Up", "Up", "Enter"}), "X...", 4},  // Enter from marked 2 skips 3
      {Press({"Tab", "Space", "Up", "Up", "Down"}), "X...", 4},
      {Press({"Tab", "Space", "Up", "Up", "Space"}), "....", 3},  // unmarked: on to field 3
      {Press({"Down", "Down", "Down", "Space", "Space"}), "..XX", 6},
      {Press({"Down", "Down", "Down", "Space", "Space", "Up", "Space"}), "..X.", 6},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Fill(c.keys + Press({"Esc", "F10"})));
    const test::Look& last = looks()[c.keys.size()];  // before Esc
    EXPECT_EQ(Marks(last), c.marks) << c.keys.size();
    EXPECT_EQ(FieldUnderCursor(last), c.field) << c.marks;
    if (&c == &cases[0]) {
      EXPECT_EQ(FieldUnderCursor(looks()[1]), 1) << "Up in field 1";
    }
    EXPECT_TRUE(Names().empty());
  }
}

// The text fields take 6 and 44 characters; moving on from field 9 shows the end of the form
// with the command bar over display rows 23 to 25; Esc there returns to field 9; the file is
// saved under the alias with ".FRM", one line per row of the form.
TEST_F(MemberFormTest, SavesTheFormUnderTheAlias) {
  const std::string longText(50, 'x');
  ASSERT_TRUE(Fill(Press({"Tab", "Space"}) + Repeat("Tab", 2) + Type("12345678") +
                   Press({"Enter"}) + Type(longText) + Press({"Down"}) + Type("Skarnvale") +
                   Press({"Tab", "Tab", "Esc", "Down", "F8"}) + Type("Ada") + Press({"Enter"})));
  const auto& looks = this->looks();
  const size_t atEnd = 2 + 2 + 8 + 1 + 50 + 1 + 9 + 2;  // before the Esc after field 9
  const test::Look& bar = looks[atEnd];
  EXPECT_EQ(bar.displayRow, 39) << "field 10 on row 53 is display row 14";
  EXPECT_EQ(bar.cursorRow, 200);
  const int top = bar.displayRow + 23;
  EXPECT_EQ(bar.Text(1, top, 80), std::string(80, '\xC4'));
  EXPECT_EQ(bar.Text(1, top + 1, 80),
            std::string(25, ' ') + "F8-Save  F10-Abort  Esc-Resume" + std::string(25, ' '));
  EXPECT_EQ(bar.Attr(26, top + 1), 0x0C);
  EXPECT_EQ(bar.Attr(1, top + 1), 0x07);
  EXPECT_EQ(bar.Text(1, top + 2, 80), std::string(80, '\xC4'));
  EXPECT_EQ(FieldUnderCursor(looks[atEnd + 1]), 9) << "Esc returns to field 9";

  // The saved rows: the screen with the mark and the typed text, not the bar.
  test::FormScreen expected = MemberScreen();
  expected.Put(10, 34, "\xFB").Put(10, 36, std::string(1, '\0'));  // the pair's other box
  expected.Put(27, 42, "123456").Put(30, 44, std::string(44, 'x'));
  expected.Put(30, 46, "Skarnvale");
  std::string text;
  for (int row = 1; row <= kRows; ++row) {
    std::string line;
    for (int c = 0; c < 80; ++c)
      line += static_cast<char>(expected.bytes()[((row - 1) * 80 + c) * 2]);
    while (!line.empty() && (line.back() == '\0' || line.back() == ' ')) line.pop_back();
    text += line + "\r\n";
  }
  EXPECT_EQ(Names(), std::set<std::string>{"ADA.FRM"});
  EXPECT_EQ(ReadFile("ADA.FRM"), text);
  EXPECT_EQ(extras(), 0);
}

}  // namespace
}  // namespace skarnvale
