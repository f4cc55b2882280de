// The game tests' machine: booted as the main sequence leaves it for the menus (the WorkBuffer,
// the TickHandler on a 50 Hz timer, the keyboard handler, the screen faded to black), and the
// sound effects the game asked for, seen in place of the Sound Blaster.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/machine.h"

namespace skarnvale::test {

void StartGameMachine();
void StopGameMachine();

// An effect number and the machine time at which the game played it.
struct PlayedEffect {
  int effect;
  platform::Time when;
};
// Every effect played since the machine started (or since the log was cleared).
std::vector<PlayedEffect>& PlayedEffects();

// An arrow key or Esc ("Left", "Esc", ...) going down or up at once.
void KeyDown(const char* name);
void KeyUp(const char* name);
// A key pressed at `when`: down, and up 50 ms later.
void PressAt(const char* name, platform::Time when);

}  // namespace skarnvale::test
