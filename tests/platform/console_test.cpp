#include "platform/console.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/machine.h"
#include "platform/vga.h"

namespace platform::console {
namespace {

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { Boot(MachineConfig{}, nullptr); }

  // The characters of page row `row` (1-based), columns 1..80.
  static std::string Row(int row) {
    std::string s;
    for (int c = 0; c < 80; ++c) s += static_cast<char>(TextMemory()[((row - 1) * 80 + c) * 2]);
    return s;
  }
  static uint8_t AttrAt(int column, int row) {
    return TextMemory()[((row - 1) * 80 + column - 1) * 2 + 1];
  }
};

TEST_F(ConsoleTest, WriteHandlesBackspaceCarriageReturnAndLineFeedInsideTheWindow) {
  Window(11, 3, 20, 6);
  SetTextAttr(0x1E);
  Write("abc\bX\rZ\nq");
  EXPECT_EQ(Row(3).substr(10, 10), "ZbX       ");
  EXPECT_EQ(Row(4).substr(10, 10), " q        ");  // LF keeps the column
  EXPECT_EQ(WhereX(), 3);
  EXPECT_EQ(WhereY(), 2);
  EXPECT_EQ(AttrAt(11, 3), 0x1E);
  Write("\r\b");  // backspace stops at the window's left edge
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(Row(5).substr(0, 10), std::string(10, ' '));  // nothing outside the window
}

TEST_F(ConsoleTest, WrapsAtTheRightEdgeAndScrollsTheWindowAtTheBottom) {
  Window(1, 1, 5, 2);
  Write("12345678");
  EXPECT_EQ(Row(1).substr(0, 5), "12345");
  EXPECT_EQ(Row(2).substr(0, 5), "678  ");
  Write("a\r\nnext");
  EXPECT_EQ(Row(1).substr(0, 5), "678a ");  // scrolled up one row
  EXPECT_EQ(Row(2).substr(0, 6), "next  ");
  EXPECT_EQ(Row(1).substr(5, 3), "   ");  // the rest of the row is untouched
  Write("!");  // writing the window's last cell wraps at once, and so scrolls
  EXPECT_EQ(Row(1).substr(0, 5), "next!");
}

TEST_F(ConsoleTest, GotoOutsideTheWindowIsIgnoredAndClearsUseTheAttribute) {
  Window(1, 1, 80, 25);
  GotoXY(10, 5);
  GotoXY(81, 5);
  EXPECT_EQ(WhereX(), 10);
  SetTextAttr(0x4F);
  Write("hello");
  GotoXY(12, 5);
  ClrEol();
  EXPECT_EQ(Row(5).substr(9, 5), "he   ");
  EXPECT_EQ(AttrAt(80, 5), 0x4F);
  ClrScr();
  EXPECT_EQ(Row(5), std::string(80, ' '));
  EXPECT_EQ(AttrAt(1, 1), 0x4F);
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 1);
}

TEST_F(ConsoleTest, LargestWindowReachesPastThePageWithoutLeavingTextMemory) {
  Window(1, 1, 81, 201);
  GotoXY(81, 201);  // beyond the 200-row page, still inside the 32 KB of text memory
  Write("x");
  GotoXY(1, 200);
  Write("last row");
  EXPECT_EQ(Row(200).substr(0, 8), "last row");
  ClrScr();  // clears everything it can reach and nothing beyond
  EXPECT_EQ(Row(200), std::string(80, ' '));
}

}  // namespace
}  // namespace platform::console
