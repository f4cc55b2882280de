#include "forms/voting_form.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/form_engine.h"
#include "forms/form_test_support.h"

namespace skarnvale {
namespace {

using test::Press;
using test::Repeat;

constexpr int kRows = 30;
constexpr int kBoxColumn = 5;
// Three questions: boxes 1..3, 4..5 and 6..8; the last question far down the form.
constexpr int kBoxRows[] = {0, 5, 6, 7, 9, 10, 26, 27, 28};
constexpr int kBoxes = 8;

test::FormScreen VoteScreen() {
  test::FormScreen screen(kRows);
  screen.Put(30, 1, "THE CHARTS");
  screen.Put(2, 4, "Best article?").Put(2, 8, "Best picture?").Put(2, 25, "Best tune?");
  for (int box = 1; box <= kBoxes; ++box) {
    screen.Put(kBoxColumn - 1, kBoxRows[box], "[ ] answer " + std::to_string(box));
  }
  screen.Put(1, kRows, "Thank you.");
  return screen;
}

// The item as the menu leaves it at the start of the WorkBuffer (64 KB).
std::vector<uint8_t> VoteItem(const VoteHeader& header, const test::FormScreen& screen) {
  std::vector<uint8_t> item(65536, 0);
  EncodeVoteHeader(header, item.data());
  std::copy(screen.bytes().begin(), screen.bytes().end(), item.begin() + kVoteHeaderBytes);
  return item;
}

VoteHeader Header() {
  VoteHeader header;
  header.RowCount = kRows;
  header.BoxColumn = kBoxColumn;
  header.GroupCount = 3;
  for (int box = 1; box <= kBoxes; ++box)
    header.BoxRow[box - 1] = static_cast<uint16_t>(kBoxRows[box]);
  header.GroupEnd = {0, 3, 5, 8};
  return header;
}

// The file the form saves: each row of the screen as a line, with the boxes' characters given.
std::string Expected(const test::FormScreen& screen, const std::string& boxes) {
  std::string text;
  for (int row = 1; row <= kRows; ++row) {
    std::string line(80, '\0');
    for (int c = 0; c < 80; ++c)
      line[c] = static_cast<char>(screen.bytes()[((row - 1) * 80 + c) * 2]);
    for (int box = 1; box <= kBoxes; ++box) {
      if (kBoxRows[box] == row) line[kBoxColumn - 1] = boxes[static_cast<size_t>(box - 1)];
    }
    if (row == 1) line[0] = '\0';  // the top position's cell
    while (!line.empty() && (line.back() == '\0' || line.back() == ' ')) line.pop_back();
    text += line + "\r\n";
  }
  return text;
}

class VotingFormTest : public test::FormTest {
 protected:
  bool Vote(test::Keys keys, const VoteHeader& header = Header()) {
    const std::vector<uint8_t> item = VoteItem(header, VoteScreen());
    return Run([&] { RunVotingForm(item.data()); }, std::move(keys));
  }
  static bool CursorOnBox(const test::Look& look, int box) {
    return look.CursorOn(kBoxColumn, kBoxRows[box]);
  }
};

// A choice clears the other boxes of its group (touched or not) and moves on to the next
// group; a choice in the last group opens the command area; the file is saved under the
// offered name, the boxes as marks and zeros.
TEST_F(VotingFormTest, SavesOneMarkPerGroupUnderTheOfferedName) {
  ASSERT_TRUE(Vote(Press({"Down", "Space", "Down", "Enter", "Up", "Up", "Up", "Up", "Enter", "Down",
                          "Down", "Down", "Enter", "F8", "Enter"})));
  const auto& looks = this->looks();
  EXPECT_TRUE(looks[0].CursorOn(1, 1));
  EXPECT_TRUE(CursorOnBox(looks[1], 1));
  EXPECT_TRUE(CursorOnBox(looks[2], 4)) << "a choice moves to the next group";
  EXPECT_TRUE(CursorOnBox(looks[4], 6));
  EXPECT_EQ(looks[5].Char(kBoxColumn, kBoxRows[1]), kCheckMark);
  EXPECT_TRUE(CursorOnBox(looks[8], 2));
  EXPECT_TRUE(CursorOnBox(looks[9], 4));
  EXPECT_EQ(looks[9].Char(kBoxColumn, kBoxRows[1]), 0) << "the group's other mark is cleared";
  EXPECT_EQ(looks[9].Char(kBoxColumn, kBoxRows[2]), kCheckMark);

  // Box 7 chosen: the command box over display rows 12 to 14, the cursor hidden.
  const test::Look& area = looks[13];
  const int top = area.displayRow + 12;
  EXPECT_EQ(area.displayRow, 12) << "box 8 on row 28 is display row 16";
  EXPECT_EQ(area.Text(24, top, 34), "\xDA" + std::string(32, '\xC4') + "\xBF");
  EXPECT_EQ(area.Text(24, top + 1, 34), "\xB3 F8-Save  F10-Abort  Esc-Resume \xB3");
  EXPECT_EQ(area.Attr(26, top + 1), 0x0C);
  EXPECT_EQ(area.Attr(24, top + 1), 0x07);
  EXPECT_EQ(area.Text(24, top + 2, 34), "\xC0" + std::string(32, '\xC4') + "\xD9");
  EXPECT_EQ(area.cursorRow, 200);

  EXPECT_EQ(Names(), std::set<std::string>{"VOTING.KVD"});
  EXPECT_EQ(ReadFile("VOTING.KVD"),
            Expected(VoteScreen(), std::string("\0\xFB\0\0\xFB\0\xFB\0", kBoxes)));
  EXPECT_EQ(extras(), 0);
}

// The first cell is black and empty, every box bright from the start; Up at the top stays
// there; Tab, Shift-Tab and other keys do nothing; Down from the last box opens the command
// area with the cursor staying on it; Esc there goes back to the same box; F10 ends the form
// at once with nothing saved and the area left on the page.
TEST_F(VotingFormTest, MovesOnlyWithItsKeysAndEndsWithoutAFileOnF10) {
  ASSERT_TRUE(Vote(Press({"Up", "Down", "Tab", "S-Tab", "Right", "A"}) + Repeat("Down", kBoxes) +
                   Press({"Esc", "Tab", "Esc", "F10"})));
  const auto& looks = this->looks();
  const test::Look& first = looks[0];
  EXPECT_EQ(first.Char(1, 1), 0);
  EXPECT_EQ(first.Attr(1, 1), 0);
  for (int box = 1; box <= kBoxes; ++box) EXPECT_EQ(first.Attr(kBoxColumn, kBoxRows[box]), 0x0F);
  EXPECT_EQ(first.Attr(kBoxColumn - 1, kBoxRows[1]), 0x07);
  EXPECT_TRUE(looks[1].CursorOn(1, 1)) << "Up at the top";
  for (int i = 2; i <= 6; ++i) EXPECT_TRUE(CursorOnBox(looks[i], 1)) << i;
  EXPECT_TRUE(CursorOnBox(looks[6 + kBoxes - 1], kBoxes));
  const test::Look& area = looks[6 + kBoxes];  // Down from the last box
  EXPECT_EQ(area.Text(26, area.displayRow + 13, 7), "F8-Save");
  EXPECT_EQ(area.cursorRow, 200);
  EXPECT_TRUE(CursorOnBox(looks[7 + kBoxes], kBoxes)) << "Esc resumes on the same box";
  const int middle = area.displayRow + 13;
  EXPECT_EQ(looks[7 + kBoxes].Text(1, middle, 80), looks[0].Text(1, middle, 80))
      << "the area is gone";
  for (int box = 1; box <= kBoxes; ++box) {
    EXPECT_EQ(looks.back().Char(kBoxColumn, kBoxRows[box]), ' ') << "nothing was chosen";
  }
  EXPECT_TRUE(Names().empty());
  EXPECT_EQ(test::LookNow().Text(26, area.displayRow + 13, 7), "F8-Save") << "the area stays";
  EXPECT_EQ(extras(), 0);
}

// Whatever the archive's header says, the form stays on the page.
TEST_F(VotingFormTest, AHeaderOutsideThePageIsKeptOnIt) {
  VoteHeader header = Header();
  header.RowCount = 999;
  header.BoxColumn = 300;
  header.GroupCount = 60;
  header.BoxRow.fill(65000);
  header.GroupEnd = {7, 200, 1, 300, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_TRUE(Vote(Press({"Down", "Enter", "Esc", "Esc", "F8", "Enter"}), header));
  const std::string saved = ReadFile("VOTING.KVD").value_or("");
  EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 197)
      << "rows 198 to 200 are not the form";
}

}  // namespace
}  // namespace skarnvale
