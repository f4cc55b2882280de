// The compiled-in issue data for the sound tests: twelve track images the tests fill (track 7
// has none), their titles, and an archive of 64 KB with the settings record at 100 and the
// sample area at 112.
#include "display/title_letters.h"
#include "shell/issue_data.h"
#include "sound/sound_test.h"

namespace skarnvale {

namespace test {
uint8_t trackImages[kTrackCount][kTrackImageBytes];
}  // namespace test

using test::trackImages;

const uint8_t kRootMenuRecord[kMenuRecordSize] = {};
const uint8_t SectionTables[4][120] = {};
const int32_t LayoutOffsets[kLayoutRoleCount] = {0, 0, 0, 0, 112, 100, 65536, 0, 0, 0, 0};

const uint8_t* const TuneImages[kTrackCount] = {trackImages[0], trackImages[1],  trackImages[2],
                                                trackImages[3], trackImages[4],  trackImages[5],
                                                trackImages[6], nullptr,         trackImages[8],
                                                trackImages[9], trackImages[10], trackImages[11]};

const uint8_t TuneTitles[kTrackCount][31] = {
    {19,  'T', 'i', 'd', 'e', 'w', 'a', 'y', ' ', '(',
     'c', ')', ' ', 'O', '.', ' ', 'B', 'r', 'a', 'n'},
    // Thirty characters, the most a slot holds.
    {30,  'T', 'h', 'e', ' ', 'L', 'o', 'n', 'g', ' ', 'W', 'a', 'l', 'k', ' ', 'H',
     'o', 'm', 'e', ' ', '(', 'c', ')', ' ', 'I', '.', ' ', 'N', 'o', 'r', 'd'},
    // A damaged length that would reach past the slot.
    {200, 'S', 'h', 'o', 'r', 't'},
};

// No title letters: none of these tests plays the intro.
const std::array<uint8_t, kTitleLettersBytes> TitleLetters = {};

}  // namespace skarnvale
