#include "game/maze_game.h"

#include "display/display_driver.h"
#include "game/game_art.h"
#include "game/game_screen.h"
#include "game/maze_rules.h"
#include "platform/keyboard.h"
#include "shell/keys.h"
#include "shell/random.h"
#include "shell/startup.h"
#include "sound/sound_effects.h"

namespace skarnvale {

namespace {

bool Held(HeldKey key) {
  return KeyHeld[key] != 0;
}

void ReadWaitingKeys() {
  while (platform::KeyPressed()) {
    const uint8_t key = UpperCase(platform::ReadKey());
    if (key == kKeyEsc) Game.quit = true;
    if (key == 0) platform::ReadKey();
  }
}

}  // namespace

// A vertical request overrides a horizontal one, opposite keys together request nothing on
// their axis, and the direction already travelled changes nothing.
void Steer() {
  PlayerState& p = Game.player;
  if (Held(kHeldLeft) && !Held(kHeldRight)) {
    if (p.velocityX >= 0) p.requested = kLeft;
  } else if (Held(kHeldRight) && !Held(kHeldLeft)) {
    if (p.velocityX <= 0) p.requested = kRight;
  }
  if (Held(kHeldUp) && !Held(kHeldDown)) {
    if (p.velocityY >= 0) p.requested = kUp;
  } else if (Held(kHeldDown) && !Held(kHeldUp)) {
    if (p.velocityY <= 0) p.requested = kDown;
  }
}

bool GameFrame() {
  GameState& s = Game;
  const uint8_t level = FadeLevel;
  s.paletteChanged = level != s.lastFadeLevel;
  if (s.paletteChanged) {
    ApplyFadeLevel(level);
    s.lastFadeLevel = level;
  }
  DrawFrame();
  s.frameParity ^= 1;
  StepLogic();
  ReadWaitingKeys();
  if (s.deathTimer == 0) Steer();
  if (s.dotsLeft == 0) {
    PlaySoundEffect(10);
    s.quit = true;
  }
  if (s.lives == 0) s.quit = true;
  if (s.quit) {
    FadeStep = -2;
    s.levelOver = true;
  }
  if (s.levelOver && s.lastFadeLevel == 2) {
    DiscardKeys();
    return false;
  }
  return true;
}

void RunMazeGame(std::string_view line1, std::string_view line2) {
  RewardImage.assign(kRewardImageBytes, 0);
  Randomize();
  SetGraphicsMode();
  BlankPalette();
  PrepareTextImages(line1, line2);
  CurrentPalette = GamePalette();
  FadeStep = 2;
  Game = GameState{};  // the state lives for one call: nothing carries over from a last game
  // One level: the loop would go on to another only without quit, which its end always sets.
  do {
    StartLevel();
    while (GameFrame()) {
    }
  } while (!Game.quit);
  if (Game.dotsLeft == 0) ShowRewardScreen();
  SetTextMode();
  RewardImage.clear();
  RewardImage.shrink_to_fit();
}

}  // namespace skarnvale
