#include "reader/article_viewer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "platform/xms.h"
#include "shell/startup.h"

namespace skarnvale {
namespace {

class ArticleViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Boot(platform::MachineConfig{}, nullptr);
    WorkBufferSegment = platform::dos::AllocateMemory(4096);
    WorkBuffer = platform::dos::Pointer(WorkBufferSegment, kWorkBufferBytes);
    WindowTop = 0;
    ScrollPos = 0;
    FineScroll = 0;
  }

  // An article of `rows` rows whose row r starts with the number r in two bytes.
  static std::vector<uint8_t> Article(uint32_t rows) {
    std::vector<uint8_t> cells(rows * 160, 0);
    for (uint32_t r = 0; r < rows; ++r) {
      cells[r * 160] = static_cast<uint8_t>(r & 0xFF);
      cells[r * 160 + 2] = static_cast<uint8_t>(r >> 8);
    }
    return cells;
  }

  // The article row that text page row `row` holds.
  static uint32_t PageRowHolds(int row) {
    const uint8_t* cell = platform::TextMemory() + row * 160;
    return cell[0] | cell[2] << 8;
  }

  static int DisplayStartRow() {
    return (platform::CrtcRegister(0x0C) << 8 | platform::CrtcRegister(0x0D)) / 80;
  }

  // Steps down until nothing moves; returns the number of scan lines moved.
  static int StepsDown() {
    int steps = 0;
    for (;;) {
      int32_t before = ScrollPos * 16 + FineScroll * 80;
      DownOne();
      if (ScrollPos * 16 + FineScroll * 80 == before) return steps;
      ++steps;
    }
  }
};

TEST_F(ArticleViewerTest, ScrollLimitsKeepTheLastRowsOnTheDisplay) {
  struct Case {
    int32_t rows, scanLines;
  };
  for (Case c : {Case{10, 0}, Case{25, 0}, Case{26, 16}, Case{100, 75 * 16}}) {
    TotalCells = c.rows * 80;
    ScrollPos = 0;
    FineScroll = 0;
    EXPECT_EQ(StepsDown(), c.scanLines) << c.rows;
    EXPECT_EQ(FineScroll, 0);
    EXPECT_EQ(ScrollPos, std::max(0, c.rows - 25) * 80);
  }
  // Up from the end runs back to row 0, scan line 0, and stops there.
  for (int i = 0; i < 75 * 16 + 5; ++i) UpOne();
  EXPECT_EQ(ScrollPos, 0);
  EXPECT_EQ(FineScroll, 0);
}

TEST_F(ArticleViewerTest, TheWindowMovesForwardAndBackBy100RowsAndKeepsTheTextIntact) {
  std::vector<uint8_t> article = Article(250);
  auto size = static_cast<uint32_t>(article.size());
  std::memcpy(platform::TextMemory(), article.data(), 125 * 160);
  RenderAndPoll(article.data(), size, 3, 99 * 80);
  EXPECT_EQ(WindowTop, 0);
  EXPECT_EQ(DisplayStartRow(), 99);
  EXPECT_EQ(platform::CrtcRegister(0x08), 3);

  RenderAndPoll(article.data(), size, 0, 100 * 80);  // the view crosses row 100
  EXPECT_EQ(WindowTop, 100);
  EXPECT_EQ(DisplayStartRow(), 0);
  for (int row : {0, 99, 100, 149}) EXPECT_EQ(PageRowHolds(row), 100u + row) << row;
  EXPECT_EQ(PageRowHolds(150), 0x2020u);  // past the article: keeps its blank cells

  RenderAndPoll(article.data(), size, 15, 99 * 80);  // and back above it
  EXPECT_EQ(WindowTop, 0);
  EXPECT_EQ(DisplayStartRow(), 99);
  for (int row : {0, 50, 99, 100, 199}) EXPECT_EQ(PageRowHolds(row), static_cast<uint32_t>(row)) << row;
}

TEST_F(ArticleViewerTest, FetchRowsCopiesOnlyWhatLiesInTheArticle) {
  std::vector<uint8_t> article = Article(3);
  std::vector<uint8_t> destination(5 * 160, 0xEE);
  FetchRows(article.data(), static_cast<uint32_t>(article.size()), 160, destination.data(), 5 * 160);
  EXPECT_EQ(destination[0], 1);
  EXPECT_EQ(destination[160], 2);
  EXPECT_EQ(destination[2 * 160], 0xEE);
  FetchRows(article.data(), static_cast<uint32_t>(article.size()), 3 * 160, destination.data(), 160);
  EXPECT_EQ(destination[0], 1);  // nothing at all past the end
}

struct Ended {
  int code;
};
[[noreturn]] void ThrowEnded(int code) { throw Ended{code}; }

// The longest article the XmsBlock holds (1004 rows): the window's last half gets the
// article's own last four rows, and nothing past them.
TEST_F(ArticleViewerTest, FetchRowsReachesTheLastRowsOfTheLongestArticleInExtendedMemory) {
  ASSERT_TRUE(AllocateXmsBlock());
  std::vector<uint8_t> article = Article(1004);
  const auto size = static_cast<uint32_t>(article.size());
  for (uint32_t at = 0; at < size; at += 16000) {  // into the block through the WorkBuffer
    const uint32_t n = std::min(16000u, size - at);
    std::memcpy(WorkBuffer, article.data() + at, n);
    platform::xms::Move move;
    move.length = n;
    move.sourceOffset = static_cast<uint32_t>(WorkBufferSegment) << 16;
    move.destHandle = XmsBlock;
    move.destOffset = at;
    ASSERT_TRUE(platform::xms::MoveMemory(move));
  }
  std::vector<uint8_t> half(100 * 160, 0xEE);
  auto holds = [&](uint32_t row) { return half[row * 160] | half[row * 160 + 2] << 8; };
  FetchRows(WorkBuffer, size, 900 * 160, half.data(), 100 * 160);
  for (uint32_t row : {0u, 50u, 99u}) EXPECT_EQ(holds(row), 900 + row);
  std::fill(half.begin(), half.end(), uint8_t{0xEE});
  FetchRows(WorkBuffer, size, 1000 * 160, half.data(), 100 * 160);
  for (uint32_t row = 0; row < 4; ++row) EXPECT_EQ(holds(row), 1000 + row);
  EXPECT_EQ(half[4 * 160], 0xEE);

  // A move the driver refuses (here: the block is gone) ends the program as a failed read.
  platform::SetTerminateHandler(ThrowEnded);
  platform::xms::Free(XmsBlock);
  int code = -1;
  try {
    FetchRows(WorkBuffer, size, 1000 * 160, half.data(), 100 * 160);
  } catch (const Ended& e) {
    code = e.code;
  }
  platform::SetTerminateHandler(nullptr);
  XmsBlock = kNoXmsHandle;
  EXPECT_EQ(code, 1);
}

// Scan lines from the top of the article to the top of the view.
int32_t ViewLine() { return ScrollPos / 80 * 16 + FineScroll; }

void Key(const char* name, bool down) {
  platform::PcKey key;
  platform::KeyFromName(name, key);
  platform::KeyEvent(key, down);
}

TEST_F(ArticleViewerTest, HeldKeysScrollAndOppositeKeysHeldTogetherCancelOut) {
  InstallFarewellStep();
  HookHandlers();  // the keyboard handler keeps KeyHeld
  std::vector<uint8_t> article = Article(250);
  std::memcpy(WorkBuffer, article.data(), article.size());
  int32_t afterDown = -1, afterBoth = -1;
  platform::Time start = platform::Now();
  auto at = [&](double seconds, std::function<void()> action) {
    platform::ArmEvent(platform::RegisterEvent("test", std::move(action)),
                       start + static_cast<platform::Time>(seconds * 1e9));
  };
  at(1.0, [] { Key("Down", true); });
  at(3.0, [&] {
    afterDown = ViewLine();
    Key("Up", true);
  });
  at(5.0, [&] {
    afterBoth = ViewLine();
    Key("Up", false);
    Key("Down", false);
    Key("Esc", true);
    Key("Esc", false);
  });
  ArticleViewer(WorkBuffer, static_cast<uint32_t>(article.size()), nullptr);
  // Down alone: about a scan line per 96 line periods, some 300 lines in two seconds.
  EXPECT_GT(afterDown, 250);
  EXPECT_LT(afterDown, 400);
  EXPECT_NEAR(afterBoth, afterDown, 1);
  EXPECT_EQ(ScrollPos, 0);  // leaving puts the view back to the top
}

TEST(SearchStatusLineTest, OffersTheSearchAtTheRightEdge) {
  ASSERT_EQ(SearchStatusLine.size(), 78u);
  EXPECT_EQ(SearchStatusLine.substr(0, 22), "  Press F1 for Options");
  EXPECT_EQ(SearchStatusLine.substr(59), "Press \"S\" to Search");
}

}  // namespace
}  // namespace skarnvale
