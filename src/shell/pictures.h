// The picture operations around the GIF decoder: a picture of the archive shown in its own
// mode, shown until a key or a click, or flashed for the length of two fades.
#pragma once

#include <cstdint>

namespace skarnvale {

// Decodes the picture at the archive offset with the colour table black and copies its colours
// into CurrentPalette. False when its mode is not available (640x480 without the VESA mode);
// a picture that cannot be read ends the program.
bool ShowPicture(int32_t offset);
// Fades the picture in, waits for a key or a click, fades it out. The picture's mode stays set.
void ShowPictureAndWait(int32_t offset);
// Fades the picture in and straight out again, about 0.84 s, and discards the keys typed.
void FlashPicture(int32_t offset);

}  // namespace skarnvale
