// A small program of the test suite that plays the maze game on the virtual PC, in a window or
// headless, set up as the magazine's main sequence leaves the machine for its menus (no sound
// effects: it carries no issue). Esc ends a game; after the last game the program ends.
//   SKARNVALE_MAZE_BOT=1   the test suite's bot plays (the arrow keys are its own)
//   SKARNVALE_MAZE_GAMES=N  N games, then the program ends (default 1)
#include <cstdlib>
#include <string>

#include "display/display_driver.h"
#include "game/maze_game.h"
#include "maze_bot.h"
#include "platform/dos.h"
#include "platform/host/launch.h"
#include "platform/machine.h"
#include "shell/startup.h"

namespace {

using namespace skarnvale;

void Program(int, char**) {
  WorkBufferSegment = platform::dos::AllocateMemory(kWorkBufferBytes / 16);
  WorkBuffer = platform::dos::Pointer(WorkBufferSegment, kWorkBufferBytes);
  InstallFarewellStep();
  SuppressFarewell = true;
  platform::Out8(0x43, 0x36);  // the tune player's 50 Hz: divisor 23861
  platform::Out8(0x40, 0x35);
  platform::Out8(0x40, 0x5D);
  HookHandlers();
  FadeLevel = 2;
  const char* bot = std::getenv("SKARNVALE_MAZE_BOT");
  if (bot && std::string(bot) == "1") test::StartMazeBot();
  const char* games = std::getenv("SKARNVALE_MAZE_GAMES");
  const int count = games ? std::atoi(games) : 1;
  for (int i = 0; i < count; ++i) RunMazeGame("The password is", "\"HARBOURLIGHT\"");
  EndProgram(0);
}

}  // namespace

int main(int argc, char** argv) {
  platform::Launch(argc, argv, Program);
}
