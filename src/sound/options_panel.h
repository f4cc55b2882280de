// The options panel: F1 from the menus and from the article viewer. Nine items in a box on a
// full text screen change the music and sound volumes, the track and its rotation, the mouse
// support, the brightness and the text font at once, and print the open article; closing the
// panel writes the settings back into the program file.
#pragma once

#include <array>
#include <cstdint>

namespace skarnvale {

// The article the panel can print, as the viewer holds it. The menus pass none.
struct PrintContext {
  const uint8_t* text = nullptr;  // null: no article is open
  uint32_t rows = 0;
  uint32_t size = 0;
};

// The panel's screen as compiled in: 80x25 cells of character and attribute.
constexpr int kPanelImageBytes = 4000;
extern const std::array<uint8_t, kPanelImageBytes> PanelImage;

// The highlighted item, 1..9: item 1 at program start, then where the reader left it.
extern uint16_t PanelItem;

// Shows the panel until Esc, Enter on "Back to Main Menu" or a right click; leaves the screen
// black for the caller to redraw.
void OptionsPanel(const PrintContext& article);

}  // namespace skarnvale
