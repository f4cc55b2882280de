/*
 * Tests the closing effect in three layers: the lens table against given middle rows and limits,
 * the lens motion over 6000 frames, and whole runs on a started magazine. Runs are timed by
 * recording writes to the colour-table index port 3C8h while a key is pressed at a chosen virtual
 * time. Each run first decodes a random picture into WorkBuffer and copies PicturePalette into
 * CurrentPalette, and its program file is removed afterwards.
 */
#include "display/closing_effect.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <utility>
#include <vector>

#include "display/display_driver.h"
#include "display/gif_decoder.h"
#include "gif_fixtures.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "shell/startup.h"
#include "test_issue.h"
#include "common/machine_probes.h"

namespace skarnvale {
namespace {

// The table is read as a * kLensSize + b. The motion test adds a to x and b to y, so a is the
// horizontal offset and b the vertical.
int Lens(int a, int b) { return LensTable[size_t(a * kLensSize + b)]; }

TEST(LensTableTest, HasTheGivenMiddleRowAndColumn) {
  // clang-format off
  const int row[80] = {
      17, 15, 13, 12, 11, 10,  9,  8,  7,  7,  6,  6,  5,  5,  5,  4,  4,  3,  3,  3,
       2,  2,  2,  2,  1,  1,  1,  1,  1,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
       0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  1,  1,  1,  1,  1,  1,  2,  2,  2,
       2,  3,  3,  3,  4,  4,  5,  5,  6,  6,  7,  7,  8,  9,  9, 10, 12, 13, 14, 17,
  };
  const int column[80] = {
       0,  0,  0,  0,  0,  0,  0, 20, 15, 12, 11,  9,  8,  8,  7,  6,  6,  5,  5,  4,
       4,  3,  3,  3,  2,  2,  2,  1,  1,  1,  1,  0,  0,  0,  0,  0,  0,  0,  0,  0,
       0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  1,  1,  1,  1,  2,  2,  2,  3,  3,  3,
       4,  4,  5,  5,  6,  7,  7,  8,  9, 10, 12, 13, 15, 20,  0,  0,  0,  0,  0,  0,
  };
  // clang-format on
  for (int i = 0; i < 80; ++i) {
    EXPECT_EQ(Lens(i, 40), row[i]) << "a = " << i;
    EXPECT_EQ(Lens(40, i), column[i]) << "b = " << i;
  }
}

TEST(LensTableTest, IsARoundLensThatKeepsItsReadsOnThePicture) {
  std::set<int> rows, columns;
  for (int a = 0; a < 80; ++a) {
    int top = -1, bottom = -1;
    for (int b = 0; b < 80; ++b) {
      const int d = Lens(a, b);
      ASSERT_GE(d, 0);
      ASSERT_LE(d, 20);
      // These limits pair with the motion test's bounds of y >= 13 and x <= 217. The top read
      // stays at 13 - 13 = 0 or below it, and the rightmost at 217 + 99 = 316, inside the 320
      // columns.
      EXPECT_GE(b - d, -13) << a << "," << b;
      EXPECT_LE(a + d, 99) << a << "," << b;
      if (d == 0) continue;
      rows.insert(b);
      columns.insert(a);
      if (top < 0) top = b;
      bottom = b;
    }
    // Strongest at the rim.
    ASSERT_GE(top, 0) << a;
    EXPECT_GE(Lens(a, top), 14) << a;
    EXPECT_GE(Lens(a, bottom), 14) << a;
  }
  // Every column has some displacement, and the displaced rows span exactly 7..73. That matches
  // the column array, whose 20s sit at indices 7 and 73.
  EXPECT_EQ(columns.size(), 80u);
  EXPECT_EQ(*rows.begin(), 7);
  EXPECT_EQ(*rows.rbegin(), 73);
  // Nothing in the middle.
  for (int a = 32; a <= 47; ++a) {
    for (int b = 34; b <= 46; ++b) EXPECT_EQ(Lens(a, b), 0) << a << "," << b;
  }
}

TEST(LensMotionTest, ReadsStayOnThePictureAndTheLensTurnsAtTheSides) {
  LensMotion lens;
  std::set<std::pair<int, int>> positions;
  int turns = 0;
  for (int frame = 0; frame < 6000; ++frame) {
    positions.insert({lens.x, lens.y});
    const int16_t dx = lens.dx;
    const int16_t x = lens.x;
    MoveLens(lens);
    // The move comes first and the turn after it. For example, x = 30 and dx = -6 moves to 24,
    // below 25, so dx flips to 6 while x stays at 24.
    const int moved = x + dx;
    ASSERT_EQ(lens.x, moved);
    const bool leaves = moved < 25 || moved + 80 > 295;
    ASSERT_EQ(lens.dx, leaves ? -dx : dx) << frame;
    turns += leaves;
    ASSERT_GE(lens.x, 23);
    ASSERT_LE(lens.x, 217);
    ASSERT_GE(lens.y, 13);
    ASSERT_LE(lens.y, 111);
  }
  EXPECT_GT(turns, 50);
  // A read is displaced up by d and right by d. So for every position visited and every lens
  // entry, y + b - d and x + a + d must stay inside the 320×200 picture.
  for (auto [x, y] : positions) {
    for (int a = 0; a < 80; ++a) {
      for (int b = 0; b < 80; ++b) {
        const int d = Lens(a, b);
        ASSERT_GE(y + b - d, 0) << x << "," << y;
        ASSERT_LE(x + a + d, 319) << x << "," << y;
        ASSERT_LE(y + b, 199) << x << "," << y;
      }
    }
  }
}

class ClosingRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = "/tmp/closing-test-" + std::to_string(getpid());
    test::StartMagazine(path_, test::ProgramFileWith({}));
    // The closing picture as ShowPicture leaves it: decoded, colour table black.
    picture_ = test::RandomPicture(320, 200, 64, 12, 5);
    ASSERT_EQ(DecodeGifFrom(test::MemorySource(test::EncodeGif(picture_)), WorkBuffer), kGifShown);
    CurrentPalette = PicturePalette;
  }
  void TearDown() override {
    platform::SetPortRecorder(nullptr);
    test::StopMagazine();
    std::remove(path_.c_str());
  }

  // The times of the colour-table loads while the effect runs.
  static std::vector<platform::Time> LoadTimes() {
    std::vector<platform::Time> loads;
    // Only index-port writes are kept, since each one starts a new load.
    platform::SetPortRecorder([&loads](platform::Time when, uint16_t port, uint8_t) {
      if (port == 0x3C8) loads.push_back(when);
    });
    ClosingEffect();
    platform::SetPortRecorder(nullptr);
    return loads;
  }

  std::string path_;
  test::Picture picture_;
};

TEST_F(ClosingRunTest, RunsUntilAKeyThenFadesOut) {
  const platform::Time start = platform::Now();
  test::PressKeyAt(start + 5 * platform::kSecond);
  const std::vector<platform::Time> loads = LoadTimes();
  // Fade-in, nothing while the lens moves, fade-out after the key.
  const auto late = std::find_if(loads.begin(), loads.end(), [&](platform::Time t) {
    return t > start + 5 * platform::kSecond;
  });
  // late is the first load after the key. The load before it must fall in the first second, so
  // nothing loads while the lens moves. More than 8 loads from late onward make up the fade-out.
  ASSERT_NE(late, loads.begin());
  EXPECT_LT(*(late - 1), start + platform::kSecond);
  EXPECT_GT(loads.end() - late, 8);
  const double ended = static_cast<double>(platform::Now() - start) / 1e9;
  // With the key at 5 s, the run ends 0.5 to 1.0 s later.
  EXPECT_GT(ended, 5.5);
  EXPECT_LT(ended, 6.0);
  EXPECT_FALSE(platform::KeyPressed());
  // The picture stays in the WorkBuffer; the screen shows it with the lens somewhere on it.
  EXPECT_TRUE(std::equal(picture_.pixels.begin(), picture_.pixels.end(), WorkBuffer));
  const uint8_t* screen = platform::GraphicsMemory();
  EXPECT_FALSE(std::equal(picture_.pixels.begin(), picture_.pixels.end(), screen));
  // The lens never goes above row 13, so the top 320 * 13 bytes of the screen still match the
  // picture.
  EXPECT_TRUE(std::equal(picture_.pixels.begin(), picture_.pixels.begin() + 320 * 13, screen));
}

TEST_F(ClosingRunTest, AKeyDuringTheFadeInWaitsForItsEnd) {
  const platform::Time start = platform::Now();
  test::PressKeyAt(start + 200 * platform::kMillisecond);
  const std::vector<platform::Time> loads = LoadTimes();
  // 31 ticks up, then 31 down: no fewer loads than a whole fade-in and fade-out.
  EXPECT_GE(loads.size(), 30u);
  const double ended = static_cast<double>(platform::Now() - start) / 1e9;
  // The key comes at 0.2 s, yet the run still lasts 1.2 to 1.5 s, so it does not cut the fade-in
  // short.
  EXPECT_GT(ended, 1.2);
  EXPECT_LT(ended, 1.5);
}

}  // namespace
}  // namespace skarnvale
