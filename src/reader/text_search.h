// Text search in the sectioned articles: from a menu item over the four search articles, and
// from inside the article viewer. Every match is shown on a screen of its own with the label of
// the section it lies in; "N" steps on, Esc stops.
#pragma once

#include <cstdint>
#include <string>

#include "shell/archive_format.h"

namespace skarnvale {

// The longest search text.
constexpr int kSearchTextLimit = 71;

// What a search came to.
constexpr uint8_t kNothingFound = 0;
constexpr uint8_t kFoundToTheEnd = 255;
constexpr uint8_t kSearchAborted = 27;

// Reads a line of at most `maximum` characters at the cursor, upper-cased. Esc erases what was
// typed, or returns the empty text when nothing was.
std::string LineInput(int maximum);

// Searches `size` bytes of text cells for `text`, ignoring case, and shows every match with its
// section's label from `table` (kSectionTableBytes bytes). The last match screen stays on the
// display.
uint8_t FindInText(const std::string& text, const uint8_t* cells, uint32_t size,
                   const uint8_t* table);

// The search item of a menu: asks for a text and searches the four search articles. True when
// any match was shown, so the menu must fade when it redraws itself.
bool MenuSearch();

// "S" in the viewer of an article with a section table: asks for a text on the displayed
// screen, searches the article and puts the reader back where they were.
void ViewerSearch(const uint8_t* article, uint32_t size, const uint8_t* table);

}  // namespace skarnvale
