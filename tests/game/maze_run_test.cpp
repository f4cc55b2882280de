// Whole games on the machine: the bot clears the maze and the reward screen shows the password;
// Esc and three catches end without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "display/display_driver.h"
#include "game/game_screen.h"
#include "game/maze_game.h"
#include "game/maze_rules.h"
#include "game_machine.h"
#include "maze_bot.h"
#include "platform/keyboard.h"
#include "platform/vga.h"
#include "shell/startup.h"

namespace skarnvale {
namespace {

using platform::kMillisecond;
using platform::kSecond;

// Looks at the game every few milliseconds of machine time.
class Watcher {
 public:
  explicit Watcher(std::function<void()> look) : look_(std::move(look)) {
    slot_ = platform::RegisterEvent("test watcher", [this] {
      look_();
      platform::ArmEvent(slot_, platform::Now() + 5 * kMillisecond);
    });
    platform::ArmEvent(slot_, platform::Now() + 5 * kMillisecond);
  }
  ~Watcher() { platform::DisarmEvent(slot_); }

 private:
  std::function<void()> look_;
  platform::EventSlot slot_;
};

std::vector<platform::Time> TimesOf(int effect) {
  std::vector<platform::Time> times;
  for (const auto& p : test::PlayedEffects()) {
    if (p.effect == effect) times.push_back(p.when);
  }
  return times;
}

class MazeRunTest : public ::testing::Test {
 protected:
  void SetUp() override { test::StartGameMachine(); }
  void TearDown() override {
    test::StopMazeBot();
    test::StopGameMachine();
  }
};

TEST_F(MazeRunTest, TheBotClearsTheMazeAndTheRewardShowsThePassword) {
  constexpr std::string_view kPassword = "\"HARBOURLIGHT\"";
  // The reward screen as it stands three seconds after the maze was cleared; then a key.
  platform::Time cleared = 0;
  std::vector<uint8_t> reward;
  Watcher watcher([&] {
    if (cleared == 0 && Game.dotsLeft == 0 && Game.score > 0) cleared = platform::Now();
    if (cleared != 0 && reward.empty() && platform::Now() > cleared + 3 * kSecond) {
      reward.assign(platform::GraphicsMemory(), platform::GraphicsMemory() + 64000);
      test::PressAt("Space", platform::Now());
    }
  });
  test::PressAt("Esc", 1200 * kSecond);  // a bot that cannot finish ends the game
  const uint64_t frames = platform::FrameCounter();
  test::StartMazeBot();
  RunMazeGame("The password is", kPassword);
  test::StopMazeBot();
  ASSERT_EQ(Game.dotsLeft, 0);
  EXPECT_GT(Game.lives, 0);
  EXPECT_GE(Game.score, 990u * 10 + 18 * 50);
  // One logic step per frame: the player cannot have been faster than a pixel a frame.
  EXPECT_GT(platform::FrameCounter() - frames, 1008u * 16);

  // Effect 10 on every frame from the clearing to the end of the fade-out (31 ticks).
  const std::vector<platform::Time> fanfare = TimesOf(10);
  ASSERT_GE(fanfare.size(), 40u);
  EXPECT_LE(fanfare.size(), 46u);
  for (size_t i = 1; i < fanfare.size(); ++i) {
    EXPECT_NEAR(static_cast<double>(fanfare[i] - fanfare[i - 1]),
                static_cast<double>(platform::FramePeriod()), kMillisecond)
        << i;
  }

  // The reward screen: the wall frame and the image with the password, centred.
  ASSERT_FALSE(reward.empty());
  EXPECT_NE(reward[68 * 320 + 32], 0);  // the frame's top-left piece
  const uint8_t* image = RewardImage.empty() ? nullptr : RewardImage.data();
  EXPECT_EQ(image, nullptr);  // released when the game ends
  int left = 320, right = -1;
  for (int y = 81 + 13; y <= 81 + 20; ++y) {  // the password's line, lifted by 4 pixels
    for (int x = 40; x < 280; ++x) {
      if (reward[static_cast<size_t>(y * 320 + x)] != 0) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
  }
  const int column = 21 - (static_cast<int>(kPassword.size()) + 1) / 2;
  EXPECT_GE(left, 8 * (column - 1));
  EXPECT_LE(left, 8 * (column - 1) + 2);
  EXPECT_LE(right, 8 * (column - 1 + static_cast<int>(kPassword.size())));
  EXPECT_GE(right, 8 * (column - 1 + static_cast<int>(kPassword.size())) - 3);
  EXPECT_EQ(platform::BiosCurrentMode(), 3);
}

TEST_F(MazeRunTest, TheSameKeysGiveTheSameGame) {
  auto play = [] {
    test::StartGameMachine();
    test::PressAt("Esc", 40 * kSecond);
    test::StartMazeBot();
    RunMazeGame("a", "b");
    test::StopMazeBot();
    return std::vector<uint32_t>{Game.score, Game.dotsLeft, Game.lives,
                                 static_cast<uint32_t>(Game.player.PixelX()),
                                 static_cast<uint32_t>(Game.ghosts[2].PixelY())};
  };
  const std::vector<uint32_t> first = play();
  EXPECT_GT(first[0], 500u);
  EXPECT_EQ(play(), first);
}

TEST_F(MazeRunTest, EscEndsTheGameWithoutTheReward) {
  test::PressAt("Esc", 3 * kSecond);
  const platform::Time start = platform::Now();
  RunMazeGame("The password is", "\"X\"");
  const double took = static_cast<double>(platform::Now() - start) / kSecond;
  EXPECT_GT(took, 3.5);  // the fade-out after the key
  EXPECT_LT(took, 4.0);
  EXPECT_TRUE(TimesOf(10).empty());
  EXPECT_EQ(platform::BiosCurrentMode(), 3);
  EXPECT_FALSE(platform::KeyPressed());
}

TEST_F(MazeRunTest, ThreeCatchesEndTheGameWithoutTheReward) {
  // A ghost walks into the player whenever it is alive.
  Watcher watcher([] {
    if (Game.deathTimer != 0 || Game.levelOver || Game.lives == 0) return;
    GhostState& ghost = Game.ghosts[0];
    ghost.column = Game.player.column;
    ghost.row = Game.player.row;
    ghost.subX = static_cast<int16_t>(Game.player.subX == 0 ? 1 : 0);
    ghost.subY = Game.player.subY;
    ghost.frightened = ghost.eaten = false;
  });
  test::PressAt("Esc", 60 * kSecond);  // not needed: the game ends long before
  const platform::Time start = platform::Now();
  RunMazeGame("The password is", "\"X\"");
  const double took = static_cast<double>(platform::Now() - start) / kSecond;
  EXPECT_LT(took, 12.0);
  EXPECT_EQ(Game.lives, 0);
  EXPECT_EQ(TimesOf(6).size(), 3u);
  EXPECT_EQ(TimesOf(4).size(), 3u);
  EXPECT_TRUE(TimesOf(10).empty());
  EXPECT_EQ(platform::BiosCurrentMode(), 3);
}

}  // namespace
}  // namespace skarnvale
