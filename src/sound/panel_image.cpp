// The options panel's screen: a double-lined box with the nine items, their value fields
// (rows of small dots until the values are drawn) and the Now Playing field.
#include <string_view>

#include "sound/options_panel.h"
#include "sound/panel_layout.h"

namespace skarnvale {
namespace {

using namespace panel;

constexpr int kBoxLeft = 22;
constexpr int kBoxRight = 59;
constexpr int kBoxTop = 4;
constexpr int kBoxBottom = 23;

constexpr uint8_t kFrame = 0x08;
constexpr uint8_t kTitle = 0x4F;
constexpr uint8_t kText = 0x06;
constexpr uint8_t kDigit = 0x0C;
constexpr uint8_t kDot = 0xFA;
constexpr uint8_t kTripleBar = 0xF0;

// Box-drawing characters of code page 437.
constexpr uint8_t kDoubleHorizontal = 0xCD;
constexpr uint8_t kDoubleVertical = 0xBA;
constexpr uint8_t kDoubleTopLeft = 0xC9;
constexpr uint8_t kDoubleTopRight = 0xBB;
constexpr uint8_t kDoubleBottomLeft = 0xC8;
constexpr uint8_t kDoubleBottomRight = 0xBC;
constexpr uint8_t kSingleHorizontal = 0xC4;
constexpr uint8_t kTeeRightOfDouble = 0xC7;  // a single line leaving a double side
constexpr uint8_t kTeeLeftOfDouble = 0xB6;

class Screen {
 public:
  constexpr Screen() {
    for (int i = 0; i < kPanelImageBytes; i += 2) {
      cells_[static_cast<size_t>(i)] = ' ';
      cells_[static_cast<size_t>(i) + 1] = 0x07;
    }
  }

  constexpr void Put(int column, int row, uint8_t character, uint8_t attribute) {
    const auto at = static_cast<size_t>(((row - 1) * 80 + column - 1) * 2);
    cells_.at(at) = character;
    cells_.at(at + 1) = attribute;
  }
  constexpr void Text(int column, int row, std::string_view text, uint8_t attribute) {
    for (char c : text) Put(column++, row, static_cast<uint8_t>(c), attribute);
  }
  constexpr void Repeat(int column, int row, int count, uint8_t character, uint8_t attribute) {
    for (int i = 0; i < count; ++i) Put(column + i, row, character, attribute);
  }
  // A horizontal edge of the box: `line` between the two end characters.
  constexpr void Edge(int row, uint8_t left, uint8_t line, uint8_t right) {
    Put(kBoxLeft, row, left, kFrame);
    Repeat(kBoxLeft + 1, row, kBoxRight - kBoxLeft - 1, line, kFrame);
    Put(kBoxRight, row, right, kFrame);
  }
  // A value field of dots between two brackets.
  constexpr void Field(panel::Field field, int row) {
    Put(field.column - 1, row, '[', kText);
    Repeat(field.column, row, field.width, kDot, kFrame);
    Put(field.column + field.width, row, ']', kText);
  }

  constexpr const std::array<uint8_t, kPanelImageBytes>& Cells() const { return cells_; }

 private:
  std::array<uint8_t, kPanelImageBytes> cells_{};
};

constexpr std::array<uint8_t, kPanelImageBytes> DrawPanel() {
  Screen s;
  // The frame: a double top edge carrying the title, single lines under the title and above
  // the double bottom edge.
  s.Edge(kBoxTop, kDoubleTopLeft, kDoubleHorizontal, kDoubleTopRight);
  s.Text(33, kBoxTop, "[  OPTIONS  ]", kFrame);
  s.Text(35, kBoxTop, " OPTIONS ", kTitle);
  s.Edge(kBoxTop + 1, kTeeRightOfDouble, kSingleHorizontal, kTeeLeftOfDouble);
  for (int row = kBoxTop + 2; row < kBoxBottom - 1; ++row) {
    s.Put(kBoxLeft, row, kDoubleVertical, kFrame);
    s.Put(kBoxRight, row, kDoubleVertical, kFrame);
  }
  s.Edge(kBoxBottom - 1, kTeeRightOfDouble, kSingleHorizontal, kTeeLeftOfDouble);
  s.Edge(kBoxBottom, kDoubleBottomLeft, kDoubleHorizontal, kDoubleBottomRight);

  s.Text(26, 7, "Use Left and Right Arrow Keys", kText);

  constexpr std::string_view kLabels[kItemCount] = {
      "Music Vol",       "Sound Vol",  "Music Track", "Rotate Music [",   "Print Article",
      "Mouse Support [", "Brightness", "Text Font",   "Back to Main Menu"};
  for (int item = 1; item <= kItemCount; ++item) {
    const int row = ItemRow(item);
    s.Put(kDigitColumn - 1, row, kTripleBar, kFrame);
    s.Put(kDigitColumn, row, static_cast<uint8_t>('0' + item), kDigit);
    s.Put(kDigitColumn + 1, row, kTripleBar, kFrame);
    s.Text(kLabelColumn, row, kLabels[item - 1], kText);
  }
  s.Field(kMusicVolField, ItemRow(kMusicVol));
  s.Field(kSoundVolField, ItemRow(kSoundVol));
  s.Field(kRotateField, ItemRow(kRotateMusic));  // its bracket is the label's own
  s.Field(kMouseField, ItemRow(kMouseSupport));
  s.Field(kBrightnessField, ItemRow(kBrightness));
  s.Field(kFontField, ItemRow(kTextFont));

  s.Text(35, kNowPlayingRow - 1, "Now Playing", kText);
  s.Field(kNowPlayingField, kNowPlayingRow);
  return s.Cells();
}

}  // namespace

constinit const std::array<uint8_t, kPanelImageBytes> PanelImage = DrawPanel();

}  // namespace skarnvale
