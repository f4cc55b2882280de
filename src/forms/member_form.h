// The member form: an anchor, four check boxes (the first two exclusive) and four text lines,
// saved under the reader's alias with the extension ".FRM".
#pragma once

#include <cstdint>

namespace skarnvale {

// Runs the member form of `rowCount` rows held at `item` until it is saved or abandoned.
void RunMemberForm(const uint8_t* item, int rowCount);

}  // namespace skarnvale
