// The application form: text lines, a pair of exclusive boxes with number fields, a grid of
// six rows whose first box switches its row on, and a text area that grows a line at a time;
// saved under the reader's alias with the extension ".APP".
#pragma once

#include <cstdint>

namespace skarnvale {

// Runs the application form of `rowCount` rows held at `item` until it is saved or abandoned.
void RunApplicationForm(const uint8_t* item, int rowCount);

}  // namespace skarnvale
