// Printing the open article: a confirmation, every row sent to the printer as a plain line of
// 79 characters, and a message when the printer fails.
#pragma once

#include <cstdint>

namespace skarnvale {

// The confirmation and progress dialogue over the options panel; clears the viewer's key.
void PrintArticle(const uint8_t* text, uint32_t rows, uint32_t size);
// Prints every row; false when a line could not be written.
bool PrintRows(const uint8_t* text, uint32_t size);

}  // namespace skarnvale
