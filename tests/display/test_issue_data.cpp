// The compiled-in issue data for the display tests: an archive of kDisplayArchiveLength bytes
// with the intro picture at kIntroPictureOffset, and title letters that are solid blocks,
// letter k in colour 6k.
#include "display/title_letters.h"
#include "shell/issue_data.h"
#include "test_issue.h"

namespace skarnvale {

const uint8_t kRootMenuRecord[kMenuRecordSize] = {};
const uint8_t SectionTables[4][120] = {};
const uint8_t* const TuneImages[kTrackCount] = {};
const uint8_t TuneTitles[kTrackCount][31] = {};
const int32_t LayoutOffsets[kLayoutRoleCount] = {
    0, 0, 0, test::kIntroPictureOffset, 0, 0, test::kDisplayArchiveLength, 0, 0, 0, 0};

const std::array<uint8_t, kTitleLettersBytes> TitleLetters = [] {
  std::array<uint8_t, kTitleLettersBytes> letters{};
  size_t at = 0;
  for (int k = 0; k < kTitleLetterCount; ++k) {
    const int width = kTitleLetterWidths[static_cast<size_t>(k)];
    letters[at] = static_cast<uint8_t>(width);
    letters[at + 2] = kTitleLetterHeight;
    at += 4;
    for (int i = 0; i < width * kTitleLetterHeight; ++i) {
      letters[at++] = static_cast<uint8_t>(6 * (k + 1));
    }
  }
  return letters;
}();

}  // namespace skarnvale
