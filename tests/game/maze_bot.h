// A player for the maze game that drives the arrow keys as a reader would: it heads for the
// nearest dot along cells it reaches before any ghost could, and runs when it cannot. It reads
// the game's state and holds one arrow key at a time through the keyboard controller, so the
// same start gives the same game.
#pragma once

namespace skarnvale::test {

// Starts the bot: from now on it looks at the game every `periodMs` of machine time.
void StartMazeBot(int periodMs = 5);
// Stops it and lets go of its key.
void StopMazeBot();

}  // namespace skarnvale::test
