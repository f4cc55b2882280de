// Loading the chosen text font into the character generator. The font data itself is
// generated at build time (TextFonts, FontNames).
#include "display/text_fonts.h"

#include <algorithm>

#include "display/display_driver.h"
#include "platform/vga.h"

namespace skarnvale {

uint16_t TextFontIndex = 10;

void LoadTextFont() {
  // The index comes from the settings file; whatever it holds, only the table is read.
  const int index = std::min<int>(TextFontIndex, kTextFontCount - 1);
  // Codes 0..254 only: code 255 keeps the shape it has (blank after a mode set).
  platform::BiosLoadUserFont(&TextFonts[index * kTextFontBytes], 255, 0, 16, 0);
  // The load resets the cursor shape.
  HideTextCursor();
}

}  // namespace skarnvale
