// What the game draws: tiles cut at the screen's edges, the status bar's digits and life icons,
// the blue ghosts' warning, the badges, and the reward screen's first second.
#include "game/game_screen.h"

#include <gtest/gtest.h>

#include <cstring>

#include "display/display_driver.h"
#include "game/game_art.h"
#include "game/maze_rules.h"
#include "game_machine.h"
#include "platform/keyboard.h"
#include "platform/vga.h"
#include "shell/startup.h"

namespace skarnvale {
namespace {

const uint8_t* Screen() {
  return platform::GraphicsMemory();
}
uint8_t At(int x, int y) {
  return Screen()[y * 320 + x];
}

// A 16x16 block of the screen equals the picture (opaque) at (x, y).
bool Shows(const uint8_t* picture, int x, int y) {
  for (int row = 0; row < 16; ++row) {
    if (std::memcmp(Screen() + (y + row) * 320 + x, picture + row * 16, 16) != 0) return false;
  }
  return true;
}

class GameScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::StartGameMachine();
    SetGraphicsMode();
    RewardImage.assign(kRewardImageBytes, 0);
    PrepareTextImages("The password is", "\"VAULT\"");
    Game = GameState{};
    StartLevel();
    Game.paletteChanged = true;  // no retrace wait
  }
  void TearDown() override { test::StopGameMachine(); }
};

TEST_F(GameScreenTest, TilesAreCutAtTheTopAndTheSides) {
  DrawSurface = kScreenSegment;
  ClearSurface();
  TilePicture solid;
  solid.fill(9);
  DrawTile(solid.data(), -8, -5, false);
  DrawTile(solid.data(), 312, 100, false);
  DrawTile(solid.data(), -16, 50, false);  // wholly outside: nothing
  int count = 0;
  for (int i = 0; i < 64000; ++i) count += Screen()[i] == 9;
  EXPECT_EQ(count, 8 * 11 + 8 * 16);
  EXPECT_EQ(At(0, 0), 9);
  EXPECT_EQ(At(7, 10), 9);
  EXPECT_EQ(At(8, 0), 0);
  EXPECT_EQ(At(319, 115), 9);
}

TEST_F(GameScreenTest, TheStatusBarShowsTheScoreAndTheLives) {
  struct Case {
    uint32_t score;
    uint16_t lives;
  };
  for (const Case& c : {Case{0, 3}, Case{1230, 1}}) {
    Game.score = c.score;
    Game.lives = c.lives;
    DrawFrame();
    const std::string digits = std::to_string(c.score);
    for (int x = 52; x < 52 + 8 * 8; ++x) {  // nothing beyond the last digit
      for (int y = 184; y < 192; ++y) {
        const size_t k = static_cast<size_t>((x - 52) / 8);
        const uint8_t* digit = DigitImages[k < digits.size() ? digits[k] - '0' : 0].data() + 4;
        const uint8_t want = k < digits.size() ? digit[(y - 184) * 8 + (x - 52) % 8] : 0;
        if (want != 0 || k >= digits.size()) {
          ASSERT_EQ(At(x, y), want) << c.score << " " << x;
        }
      }
    }
    const uint8_t* spare = PlayerSprites()[kLeft][0].data();
    EXPECT_EQ(Shows(spare, 300, 180), c.lives == 3);
    EXPECT_EQ(Shows(spare, 280, 180), c.lives == 3);
    // The life in play, animated a step ahead of the player.
    const int inPlay = 300 - 20 * (c.lives - 1);
    EXPECT_TRUE(
        Shows(PlayerSprites()[Game.player.facing][((TickCount + 6) / 2) % 6].data(), inPlay, 180));
    EXPECT_EQ(At(inPlay - 2, 190), 0);
  }
}

TEST_F(GameScreenTest, ThePlayerStaysInTheMiddleAndBlueGhostsFlashAtTheEnd) {
  Game.player.column = 20;
  Game.player.row = 9;
  FollowPlayer();
  GhostState& ghost = Game.ghosts[1];
  ghost.column = 22;
  ghost.row = 9;
  ghost.subX = ghost.subY = 0;
  ghost.frightened = true;
  ghost.direction = kRight;
  auto ghostPicture = [&] {
    DrawFrame();
    for (int p = 0; p < kGhostPictures; ++p) {
      const TilePicture& picture = GhostSprites()[kRight][static_cast<size_t>(p)];
      bool same = true;
      for (int i = 0; i < 256 && same; ++i) {
        const uint8_t on = At(152 + 32 + i % 16, 80 + i / 16);
        same = picture[static_cast<size_t>(i)] == 0 || picture[static_cast<size_t>(i)] == on;
      }
      if (same && p != kGhostEyes) return p;
    }
    return -1;
  };
  Game.powerTimer = 301;
  TickCount = 24;
  EXPECT_EQ(ghostPicture(), 2);  // animation frame 1 of the blue ghost: no flashing yet
  Game.powerTimer = 300;
  EXPECT_EQ(ghostPicture(), 12);  // grey, every other 16 ticks
  TickCount = 32;
  EXPECT_EQ(ghostPicture(), 1);  // blue again
  // The player's sprite at (152, 80).
  bool player = true;
  const TilePicture& sprite = PlayerSprites()[Game.player.facing][(TickCount / 2) % 6];
  for (int i = 0; i < 256; ++i) {
    if (sprite[static_cast<size_t>(i)] != 0) {
      player = player && At(152 + i % 16, 80 + i / 16) == sprite[static_cast<size_t>(i)];
    }
  }
  EXPECT_TRUE(player);
}

TEST_F(GameScreenTest, ABadgeStaysWhereTheGhostWasEatenFor150Frames) {
  Game.popups[2] = {150, 400, 200};
  int shown = 0;
  for (int frame = 0; frame < 160; ++frame) {
    Game.viewX = 300 + frame / 4;  // the view moves; the badge moves with the maze
    DrawFrame();
    const int x = 400 - Game.viewX, y = 205 - Game.viewY;
    shown += At(x + 2 + 1, y + 1) == ScoreBadges()[1][4 + 1 * 17 + 3];
  }
  EXPECT_EQ(shown, 150);
  EXPECT_EQ(Game.popups[2].framesLeft, 0);
}

TEST_F(GameScreenTest, TheRewardScreenIgnoresKeysInItsFirstSecond) {
  const platform::Time start = platform::Now();
  test::PressAt("Space", start + 500 * platform::kMillisecond);
  test::PressAt("Space", start + 2500 * platform::kMillisecond);
  DrawSurface = kScreenSegment;
  ShowRewardScreen();
  const double took = static_cast<double>(platform::Now() - start) / platform::kSecond;
  EXPECT_GT(took, 2.5);
  EXPECT_LT(took, 3.3);
  EXPECT_EQ(FadeLevel, 2);
  EXPECT_FALSE(platform::KeyPressed());
  // The frame of wall pieces and the image in it.
  EXPECT_TRUE(Shows(TileSet()[0][5].data(), 24, 60));
  EXPECT_TRUE(Shows(TileSet()[0][8].data(), 24 + 16 * 16, 60 + 16 * 4));
}

}  // namespace
}  // namespace skarnvale
