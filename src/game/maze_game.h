// The maze game: one level in the 320x200 mode, the player steered through the maze by the
// arrow keys while four ghosts roam it; a cleared maze ends on the reward screen.
#pragma once

#include <string_view>

namespace skarnvale {

// Plays one level and returns in text mode (the caller rebuilds its text screen). A cleared
// maze shows the reward screen with `line1` and `line2` (the menu passes "The password is"
// and the password in double quotes); Esc or the last life lost ends without it.
void RunMazeGame(std::string_view line1, std::string_view line2);

}  // namespace skarnvale
