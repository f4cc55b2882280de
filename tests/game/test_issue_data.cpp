// The game tests need no issue, but the code they link with wants an issue's compiled-in
// tables: empty ones.
#include "display/title_letters.h"
#include "shell/issue_data.h"

namespace skarnvale {

const uint8_t kRootMenuRecord[kMenuRecordSize] = {};
const int32_t LayoutOffsets[kLayoutRoleCount] = {};
const uint8_t SectionTables[4][120] = {};
const uint8_t* const TuneImages[kTrackCount] = {};
const uint8_t TuneTitles[kTrackCount][31] = {};

// No title letters: no game test plays the intro.
const std::array<uint8_t, kTitleLettersBytes> TitleLetters = {};

}  // namespace skarnvale
