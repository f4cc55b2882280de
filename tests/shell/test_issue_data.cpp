// The compiled-in issue data for the shell's unit tests: a root menu of the program's
// geometry and an archive of kTestArchiveLength bytes.
#include "display/title_letters.h"
#include "shell/issue_data.h"
#include "shell/test_archive.h"

namespace skarnvale {

const uint8_t kRootMenuRecord[kMenuRecordSize] = {};
const uint8_t SectionTables[4][120] = {};
const uint8_t* const TuneImages[kTrackCount] = {};
const uint8_t TuneTitles[kTrackCount][31] = {};
const int32_t LayoutOffsets[kLayoutRoleCount] = {0, 0, 0, 0, 0, 0, kTestArchiveLength, 0, 0, 0, 0};

// No title letters: none of these tests plays the intro.
const std::array<uint8_t, kTitleLettersBytes> TitleLetters = {};

}  // namespace skarnvale
