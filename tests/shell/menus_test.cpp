/*
 * Checks the menu routines against a simulated text screen and fixed key, click and cell cases.
 * NavigateMenu is driven through a table of menu shapes, start items and keys, each with the item
 * it must reach. The screen tests boot the machine and paint every cell with 'x' in attribute 17h,
 * so untouched cells stand out. They then check which characters are upper-cased and which
 * attributes change. MouseSelectItem is fed pixel positions through ClickX and ClickY, and
 * ExpandToCells is checked on a plain byte buffer.
 */
#include "shell/menus.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "display/mouse_support.h"
#include "platform/machine.h"
#include "platform/vga.h"

namespace skarnvale {
namespace {

// Scan codes go in `extended` with `character` 0; letters, digits and other characters go in
// `character` with `extended` 0.
constexpr uint8_t kHome = 0x47, kUp = 0x48, kPgUp = 0x49, kLeft = 0x4B, kRight = 0x4D,
                  kEnd = 0x4F, kDown = 0x50, kPgDn = 0x51;

// Two-column geometry shared by the tests: items start on row 14, the left column spans columns 9
// to 38 and the right one columns 47 to 77.
MenuRecord Menu(int left, int right) {
  MenuRecord r;
  r.LeftCount = static_cast<int16_t>(left);
  r.RightCount = static_cast<int16_t>(right);
  r.TopRow = 14;
  r.LeftColumn = 9;
  r.LeftWidth = 30;
  r.RightColumn = 47;
  r.RightWidth = 31;
  return r;
}

struct Move {
  int left, right, from;
  uint8_t character, extended;
  int to;
};

TEST(NavigateMenuTest, FollowsTheNavigationTable) {
  // Items are numbered down the left column, then the right one. With nine in each, item 3 is row
  // 3 on the left, and Right takes it to 12, row 3 on the right. Digits pick left items and
  // letters pick right items from A, so B gives 11 in a 9 + 9 menu. A key naming no item keeps the
  // start.
  const Move moves[] = {
      // Two columns of nine.
      {9, 9, 3, 0, kRight, 12}, {9, 9, 12, 0, kLeft, 3},  {9, 9, 1, 0, kLeft, 18},
      {9, 9, 18, 0, kRight, 1}, {9, 9, 1, 0, kUp, 18},    {9, 9, 18, 0, kDown, 1},
      {9, 9, 5, 'B', 0, 11},    {9, 9, 5, '7', 0, 7},     {9, 9, 5, 0, kHome, 1},
      {9, 9, 5, 0, kEnd, 18},   {9, 9, 15, 0, kPgUp, 10}, {9, 9, 10, 0, kPgUp, 1},
      {9, 9, 3, 0, kPgDn, 9},   {9, 9, 9, 0, kPgDn, 18},  {9, 9, 18, 0, kLeft, 9},
      {9, 9, 17, 0, kRight, 9}, {9, 9, 5, 'J', 0, 5},     {9, 9, 5, 'X', 0, 5},
      // Five on the left, three on the right.
      {5, 3, 4, 0, kRight, 1},  {5, 3, 5, 0, kLeft, 8},   {5, 3, 1, 0, kEnd, 5},
      {5, 3, 7, 0, kRight, 3},  {5, 3, 8, 0, kRight, 4},  {5, 3, 1, 0, kLeft, 5},
      {5, 3, 4, 0, kLeft, 8},   {5, 3, 2, 0, kLeft, 6},   {5, 3, 5, 'D', 0, 5},
      {5, 3, 5, 'C', 0, 8},     {5, 3, 5, 0, kPgDn, 8},
      // A single column: Left, Right and letters do nothing, nor a digit past the items.
      {4, 0, 2, 0, kLeft, 2},   {4, 0, 2, 0, kRight, 2},  {4, 0, 2, 'A', 0, 2},
      {4, 0, 2, '9', 0, 2},     {4, 0, 2, '4', 0, 4},     {4, 0, 4, 0, kDown, 1},
      {4, 0, 2, 0, kEnd, 4},    {4, 0, 2, 13, 0, 2},
  };
  for (const Move& m : moves) {
    EXPECT_EQ(NavigateMenu(Menu(m.left, m.right), m.from, m.character, m.extended), m.to)
        << m.left << "+" << m.right << " from " << m.from << " key " << int{m.character} << "/"
        << int{m.extended};
  }
}

class MenuScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Boot(platform::MachineConfig{}, nullptr);
    for (int row = 1; row <= 25; ++row) {
      Write(1, row, std::string(80, 'x'), 0x17);
    }
  }
  // Columns and rows are 1-based on an 80 by 25 screen of two bytes per cell, character then
  // attribute: column 9, row 16 is byte (15 * 80 + 8) * 2 = 2416.
  static void Write(int column, int row, const std::string& text, uint8_t attr) {
    for (size_t i = 0; i < text.size(); ++i) {
      uint8_t* cell = platform::TextMemory() + ((row - 1) * 80 + column - 1 + static_cast<int>(i)) * 2;
      cell[0] = static_cast<uint8_t>(text[i]);
      cell[1] = attr;
    }
  }
  static std::string Text(int column, int row, int n) {
    std::string s;
    for (int c = column; c < column + n; ++c) s += static_cast<char>(platform::TextMemory()[((row - 1) * 80 + c - 1) * 2]);
    return s;
  }
  static uint8_t Attr(int column, int row) {
    return platform::TextMemory()[((row - 1) * 80 + column - 1) * 2 + 1];
  }
};

TEST_F(MenuScreenTest, HighlightUpperCasesTheNameAndRecoloursTheRest) {
  MenuRecord two = Menu(9, 9);
  Write(9, 16, "3 party report", 0x17);
  // Item 3 sits on row TopRow + 2 = 16, and the whole LeftWidth of 30 cells from column 9 takes
  // the highlight colour, not just the name.
  HighlightItem(two, 3);
  EXPECT_EQ(Text(9, 16, 14), "3 PARTY REPORT");
  EXPECT_EQ(Attr(9, 16), 0x4F);
  EXPECT_EQ(Attr(38, 16), 0x4F);
  EXPECT_EQ(Attr(39, 16), 0x17);  // the highlight is 30 cells wide
  EXPECT_EQ(Attr(8, 16), 0x17);
  HighlightItem(two, 12);  // right column, third row
  EXPECT_EQ(Attr(47, 16), 0x4F);
  EXPECT_EQ(Attr(77, 16), 0x4F);
  EXPECT_EQ(Attr(78, 16), 0x17);

  // With no right column, the right-hand area on the item's row is recoloured over RightWidth
  // cells but its text keeps its case.
  MenuRecord single = Menu(4, 0);
  single.TopRow = 5;
  single.LeftColumn = 3;
  single.LeftWidth = 10;
  single.RightColumn = 20;
  single.RightWidth = 30;
  Write(3, 6, "second one", 0x17);
  Write(20, 6, "described here", 0x17);
  HighlightItem(single, 2);
  EXPECT_EQ(Text(3, 6, 10), "SECOND ONE");
  EXPECT_EQ(Text(20, 6, 14), "described here");  // only recoloured
  EXPECT_EQ(Attr(20, 6), 0x4F);
  EXPECT_EQ(Attr(49, 6), 0x4F);
  EXPECT_EQ(Attr(50, 6), 0x17);
}

TEST_F(MenuScreenTest, CellOperationsStayOnTheScreen) {
  // Cells 75 to 80 of row 25 must be recoloured and upper-cased, and the run must stop at the
  // screen's last cell.
  HighlightCells(75, 25, 20, 0x4F);  // runs off the right edge of the last row
  EXPECT_EQ(Attr(80, 25), 0x4F);
  EXPECT_EQ(Text(75, 25, 6), "XXXXXX");
  // This run covers columns -3 to 1, of which only column 1 is on the screen; column 2 keeps its
  // colour.
  SetAttribute(-3, 1, 5, 0x70);
  EXPECT_EQ(Attr(1, 1), 0x70);
  EXPECT_EQ(Attr(2, 1), 0x17);
}

TEST(ExpandToCellsTest, WorksBackwardsInPlace) {
  std::vector<uint8_t> block = {'a', 'b', 'c', 0, 0, 0};
  // Three characters in the first half of a six-byte block spread into character and attribute
  // pairs. Filling from the end means 'b' and 'c' are read before their bytes are overwritten.
  ExpandToCells(block.data(), 3, 0x06);
  EXPECT_EQ(block, (std::vector<uint8_t>{'a', 6, 'b', 6, 'c', 6}));
}

TEST(MouseSelectTest, MapsTheLastPressToAnItemOrNone) {
  MenuRecord menu = Menu(9, 5);
  struct Click {
    int column, row, item;
  };
  // With 9 + 5 items the right column ends at row 18, so (77,19) and (47,22) miss. So do cells
  // just outside columns 9 to 38 or rows 14 to 22.
  const Click clicks[] = {
      {9, 14, 1},  {38, 22, 9}, {39, 14, 0}, {8, 14, 0},   {47, 14, 10},
      {77, 18, 14}, {77, 19, 0}, {20, 13, 0}, {20, 23, 0}, {47, 22, 0},
  };
  for (const Click& c : clicks) {
    // Positions are eight pixels per cell, so column 9 is x 64 to 71; the offsets of 3 and 5 put
    // the press inside the cell.
    ClickX = static_cast<int16_t>((c.column - 1) * 8 + 3);
    ClickY = static_cast<int16_t>((c.row - 1) * 8 + 5);
    EXPECT_EQ(MouseSelectItem(menu), c.item) << c.column << "," << c.row;
  }
}

}  // namespace
}  // namespace skarnvale
