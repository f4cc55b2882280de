// The compiled-in issue data for the forms' unit tests: no archive is read by them.
#include "display/title_letters.h"
#include "shell/issue_data.h"

namespace skarnvale {

const uint8_t kRootMenuRecord[kMenuRecordSize] = {};
const uint8_t SectionTables[4][120] = {};
const uint8_t* const TuneImages[kTrackCount] = {};
const uint8_t TuneTitles[kTrackCount][31] = {};
const int32_t LayoutOffsets[kLayoutRoleCount] = {};

// No title letters: none of these tests plays the intro.
const std::array<uint8_t, kTitleLettersBytes> TitleLetters = {};

}  // namespace skarnvale
