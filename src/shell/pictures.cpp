#include "shell/pictures.h"

#include "display/display_driver.h"
#include "display/gif_decoder.h"
#include "display/mouse_support.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "shell/archive.h"
#include "shell/startup.h"

namespace skarnvale {
namespace {

// A blocking fade: ApplyFadeLevel until the tick has finished it.
void Fade(uint8_t from, int8_t step) {
  FadeLevel = from;
  FadeStep = step;
  while (FadeStep != 0) ApplyFadeLevel(FadeLevel);
}

}  // namespace

bool ShowPicture(int32_t offset) {
  SeekArchive(offset);
  const uint8_t result = DecodeGif(ProgramFile(), WorkBuffer);
  // A picture that cannot be read is a failed read of the archive: it ends the program the way
  // every other one does, with exit code 1, rather than with the 0 of a normal end.
  if (result != kGifShown && result != kGifNoVesaMode) EndProgram(1);
  CurrentPalette = PicturePalette;
  return result == kGifShown;
}

void ShowPictureAndWait(int32_t offset) {
  if (!ShowPicture(offset)) return;
  Fade(2, 2);
  LoadPalette();
  while (!platform::KeyPressed() && !LeftClick && !RightClick) platform::Idle();
  DiscardKeys();
  Fade(FadeLevel, -2);
  BlankPalette();
}

void FlashPicture(int32_t offset) {
  if (!ShowPicture(offset)) return;
  Fade(2, 3);
  LoadPalette();
  Fade(FadeLevel, -3);
  BlankPalette();
  DiscardKeys();
}

}  // namespace skarnvale
