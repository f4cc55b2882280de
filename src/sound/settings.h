// The reader's settings that the options panel changes and the program file keeps.
#pragma once

namespace skarnvale {

// The mouse cursor is shown whenever a loop waits (on), or only after the mouse moved (off).
extern bool MouseSupport;

}  // namespace skarnvale
