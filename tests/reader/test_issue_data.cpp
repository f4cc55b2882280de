// The compiled-in issue data for the reader's unit tests: an archive of 12288 bytes holding
// the four search articles, and their section tables. Article 1 has 28 rows in sections of 4
// rows; articles 2 to 4 have 10 rows, their sections starting on rows 0 to 6.
#include "display/title_letters.h"
#include "shell/issue_data.h"

namespace skarnvale {

const uint8_t kRootMenuRecord[kMenuRecordSize] = {};

const uint8_t* const TuneImages[kTrackCount] = {};
const uint8_t TuneTitles[kTrackCount][31] = {};
const int32_t LayoutOffsets[kLayoutRoleCount] = {0, 0, 0, 0, 0, 0, 12288, 100, 5000, 7000, 9000};

const uint8_t SectionTables[4][120] = {
    {
        7, 'J', 'U', 'N', 'E', ' ', '1', '3', 0, 0, 0, 0, 0, 0, 0,  // JUNE 13 at 0
        7, 'J', 'U', 'N', 'E', ' ', '1', '4', 0, 0, 0, 0, 0, 128, 2,  // JUNE 14 at 640
        7, 'J', 'U', 'N', 'E', ' ', '1', '5', 0, 0, 0, 0, 0, 0, 5,  // JUNE 15 at 1280
        7, 'J', 'U', 'N', 'E', ' ', '1', '6', 0, 0, 0, 0, 0, 128, 7,  // JUNE 16 at 1920
        7, 'J', 'U', 'N', 'E', ' ', '1', '7', 0, 0, 0, 0, 0, 0, 10,  // JUNE 17 at 2560
        7, 'J', 'U', 'N', 'E', ' ', '1', '8', 0, 0, 0, 0, 0, 128, 12,  // JUNE 18 at 3200
        7, 'J', 'U', 'N', 'E', ' ', '1', '9', 0, 0, 0, 0, 0, 0, 15,  // JUNE 19 at 3840
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 128, 17,  // the text's length, 4480
    },
    {
        7, 'J', 'U', 'N', 'E', ' ', '2', '0', 0, 0, 0, 0, 0, 0, 0,  // JUNE 20 at 0
        7, 'J', 'U', 'N', 'E', ' ', '2', '1', 0, 0, 0, 0, 0, 160, 0,  // JUNE 21 at 160
        7, 'J', 'U', 'N', 'E', ' ', '2', '2', 0, 0, 0, 0, 0, 64, 1,  // JUNE 22 at 320
        7, 'J', 'U', 'N', 'E', ' ', '2', '3', 0, 0, 0, 0, 0, 224, 1,  // JUNE 23 at 480
        7, 'J', 'U', 'N', 'E', ' ', '2', '4', 0, 0, 0, 0, 0, 128, 2,  // JUNE 24 at 640
        7, 'J', 'U', 'N', 'E', ' ', '2', '5', 0, 0, 0, 0, 0, 32, 3,  // JUNE 25 at 800
        7, 'J', 'U', 'N', 'E', ' ', '2', '6', 0, 0, 0, 0, 0, 192, 3,  // JUNE 26 at 960
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 64, 6,  // the text's length, 1600
    },
    {
        7, 'J', 'U', 'N', 'E', ' ', '2', '7', 0, 0, 0, 0, 0, 0, 0,  // JUNE 27 at 0
        7, 'J', 'U', 'N', 'E', ' ', '2', '8', 0, 0, 0, 0, 0, 160, 0,  // JUNE 28 at 160
        7, 'J', 'U', 'N', 'E', ' ', '2', '9', 0, 0, 0, 0, 0, 64, 1,  // JUNE 29 at 320
        7, 'J', 'U', 'N', 'E', ' ', '3', '0', 0, 0, 0, 0, 0, 224, 1,  // JUNE 30 at 480
        6, 'J', 'U', 'L', 'Y', ' ', '1', 0, 0, 0, 0, 0, 0, 128, 2,  // JULY 1 at 640
        6, 'J', 'U', 'L', 'Y', ' ', '2', 0, 0, 0, 0, 0, 0, 32, 3,  // JULY 2 at 800
        6, 'J', 'U', 'L', 'Y', ' ', '3', 0, 0, 0, 0, 0, 0, 192, 3,  // JULY 3 at 960
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 64, 6,  // the text's length, 1600
    },
    {
        6, 'J', 'U', 'L', 'Y', ' ', '4', 0, 0, 0, 0, 0, 0, 0, 0,  // JULY 4 at 0
        6, 'J', 'U', 'L', 'Y', ' ', '5', 0, 0, 0, 0, 0, 0, 160, 0,  // JULY 5 at 160
        6, 'J', 'U', 'L', 'Y', ' ', '6', 0, 0, 0, 0, 0, 0, 64, 1,  // JULY 6 at 320
        6, 'J', 'U', 'L', 'Y', ' ', '7', 0, 0, 0, 0, 0, 0, 224, 1,  // JULY 7 at 480
        6, 'J', 'U', 'L', 'Y', ' ', '8', 0, 0, 0, 0, 0, 0, 128, 2,  // JULY 8 at 640
        6, 'J', 'U', 'L', 'Y', ' ', '9', 0, 0, 0, 0, 0, 0, 32, 3,  // JULY 9 at 800
        7, 'J', 'U', 'L', 'Y', ' ', '1', '0', 0, 0, 0, 0, 0, 192, 3,  // JULY 10 at 960
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 64, 6,  // the text's length, 1600
    },
};

// No title letters: none of these tests plays the intro.
const std::array<uint8_t, kTitleLettersBytes> TitleLetters = {};

}  // namespace skarnvale
