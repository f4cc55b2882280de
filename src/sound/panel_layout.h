// Where the options panel's parts lie on its screen, shared by the compiled-in image and the
// code that draws the values. Columns and rows count from 1.
#pragma once

namespace skarnvale::panel {

enum Item : int {
  kMusicVol = 1,
  kSoundVol,
  kMusicTrack,
  kRotateMusic,
  kPrintArticle,
  kMouseSupport,
  kBrightness,
  kTextFont,
  kBackToMenu,
};
constexpr int kItemCount = 9;
constexpr int ItemRow(int item) {
  return 8 + item;
}

constexpr int kDigitColumn = 26;  // the item's number, between two triple bars
constexpr int kLabelColumn = 30;
constexpr int kHighlightColumn = 24;
constexpr int kHighlightWidth = 5;

// A value field: `width` cells from `column`.
struct Field {
  int column;
  int width;
};
constexpr Field kMusicVolField{41, 16};
constexpr Field kSoundVolField{41, 16};
constexpr Field kRotateField{44, 6};
constexpr Field kMouseField{45, 6};
constexpr Field kBrightnessField{42, 15};
constexpr Field kFontField{42, 8};
constexpr int kNowPlayingRow = 20;
constexpr Field kNowPlayingField{26, 30};

// A greyed item's row is greyed from the label up to this column.
constexpr int kSoundVolGreyEnd = 57;
constexpr int kPrintGreyEnd = 42;

// A left click counts inside this area: on the numbers and labels of the nine item rows.
constexpr int kClickFirstColumn = 24;
constexpr int kClickLastColumn = 54;

}  // namespace skarnvale::panel
