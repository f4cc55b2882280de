#include "sound/options_panel.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "display/display_driver.h"
#include "display/mouse_support.h"
#include "display/text_fonts.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "reader/printing.h"
#include "shell/keys.h"
#include "shell/menus.h"
#include "sound/music_control.h"
#include "sound/panel_layout.h"
#include "sound/settings.h"
#include "sound/settings_record.h"
#include "sound/sound_effects.h"

namespace skarnvale {

uint16_t PanelItem = 1;

namespace {

using namespace panel;

constexpr uint8_t kHighlight = 0x4F;
constexpr uint8_t kGreyed = 0x08;
constexpr uint8_t kDot = 0xFA;
constexpr uint8_t kFullBlock = 0xDB;
constexpr uint8_t kValue = 0x07;
constexpr uint8_t kValueChosen = 0x0F;
constexpr uint8_t kMaxLevel = 16;
constexpr uint16_t kMaxBrightness = 15;
constexpr int kItemChangeEffect = 5;
constexpr int kSoundLevelEffect = 8;

void SetAttributes(int firstColumn, int lastColumn, int row, uint8_t attribute) {
  for (int c = firstColumn; c <= lastColumn; ++c) TextCell(c, row)[1] = attribute;
}

// Cell k (1..width) of the field shows a full block when k <= level, else a dot.
void DrawLevel(Field field, int row, int level) {
  for (int k = 1; k <= field.width; ++k) {
    TextCell(field.column + k - 1, row)[0] = k <= level ? kFullBlock : kDot;
  }
}

// "OFF/on" or "off/ON", the word in force brighter.
void DrawSwitch(Field field, int row, bool on) {
  const char* text = on ? "off/ON" : "OFF/on";
  for (int k = 0; k < field.width; ++k) {
    const bool chosen = on ? k >= 4 : k < 3;
    uint8_t* cell = TextCell(field.column + k, row);
    cell[0] = static_cast<uint8_t>(text[k]);
    cell[1] = chosen ? kValueChosen : kValue;
  }
}

// A name centred in a field of dots.
void DrawName(Field field, int row, std::string_view name) {
  for (int k = 0; k < field.width; ++k) {
    uint8_t* cell = TextCell(field.column + k, row);
    cell[0] = kDot;
    cell[1] = kGreyed;
  }
  const int length = std::min(static_cast<int>(name.size()), field.width);
  const int first = field.column + ((field.width - length) >> 1);
  for (int i = 0; i < length; ++i) {
    uint8_t* cell = TextCell(first + i, row);
    cell[0] = static_cast<uint8_t>(name[static_cast<size_t>(i)]);
    cell[1] = kValue;
  }
}

// The name of font TextFontIndex, from its length-prefixed entry.
std::string_view FontName() {
  const uint8_t* entry = FontNames[std::min<int>(TextFontIndex, kTextFontCount - 1)];
  const size_t length = std::min<size_t>(entry[0], sizeof FontNames[0] - 1);
  return {reinterpret_cast<const char*>(entry + 1), length};
}

struct Key {
  uint8_t character = 0;
  uint8_t extended = 0;
};

// One opening of the panel, from the first fade-in to the closing fade-out.
class Panel {
 public:
  explicit Panel(const PrintContext& article) : article_(article) {}

  void Run() {
    Open();
    for (;;) {
      DrawValues();
      const Key key = WaitForKey();
      if (key.character == kKeyEsc || (key.character == kKeyEnter && PanelItem == kBackToMenu)) {
        break;
      }
      Act(key);
    }
    Close();
  }

 private:
  bool ArticleOpen() const { return article_.text != nullptr; }

  // Items whose hardware or article is missing are greyed, skipped by Up and Down, and do
  // nothing.
  bool Available(int item) const {
    if (item == kSoundVol) return SoundCardReady;
    if (item == kPrintArticle) return ArticleOpen();
    return true;
  }

  // Draws the panel and starts its fade-in; done again after printing.
  void Open() {
    ClearMouseState();
    BlankPalette();
    std::memcpy(platform::TextMemory(), PanelImage.data(), PanelImage.size());
    if (!Available(kSoundVol)) Grey(kSoundVol, kSoundVolGreyEnd);
    if (!Available(kPrintArticle)) Grey(kPrintArticle, kPrintGreyEnd);
    BuildTextPalette();
    FadeStep = 2;
    lastApplied_ = 2;
    Highlight();
  }

  static void Grey(int item, int lastColumn) {
    const int row = ItemRow(item);
    TextCell(kDigitColumn, row)[1] = kGreyed;
    SetAttributes(kLabelColumn, lastColumn, row, kGreyed);
  }

  static void Highlight() {
    const int row = ItemRow(PanelItem);
    SetAttributes(kHighlightColumn, kHighlightColumn + kHighlightWidth - 1, row, kHighlight);
  }

  // Puts the item's highlighted cells back as the image has them.
  static void Unhighlight() {
    const auto offset =
        static_cast<size_t>(((ItemRow(PanelItem) - 1) * 80 + kHighlightColumn - 1) * 2);
    std::memcpy(platform::TextMemory() + offset, PanelImage.data() + offset, kHighlightWidth * 2);
  }

  void DrawValues() {
    DrawLevel(kMusicVolField, ItemRow(kMusicVol), MusicLevel);
    if (SoundCardReady) DrawLevel(kSoundVolField, ItemRow(kSoundVol), SoundLevel);
    DrawSwitch(kRotateField, ItemRow(kRotateMusic), RotateMusic);
    DrawSwitch(kMouseField, ItemRow(kMouseSupport), MouseSupport);
    DrawLevel(kBrightnessField, ItemRow(kBrightness), BrightnessLevel);
    DrawName(kFontField, ItemRow(kTextFont), FontName());
    DrawNowPlaying();
  }

  // The title of the track that plays; a rotation changes the track from the timer interrupt.
  void DrawNowPlaying() {
    shownTrack_ = CurrentTrack;
    DrawName(kNowPlayingField, kNowPlayingRow, TrackTitle(shownTrack_));
  }

  // Waits for a key or a click; a left click on an item moves there and counts as Enter, a
  // right click as Esc.
  Key WaitForKey() {
    for (;;) {
      if (CurrentTrack != shownTrack_) DrawNowPlaying();
      bool waited = WaitingLoopPass(lastApplied_);
      if (platform::KeyPressed() || LeftClick || RightClick) break;
      if (!waited) platform::Idle();
    }
    HideMouseCursor();
    Key key;
    if (platform::KeyPressed()) {
      key.character = platform::ReadKey();
      if (key.character == 0) key.extended = platform::ReadKey();
      MoveTo(ItemFor(key));
    } else if (LeftClick) {
      if (const int item = ClickedItem(); item != 0) {
        MoveTo(item);
        key.character = kKeyEnter;
      }
      LeftClick = false;
      CursorWanted = true;
    } else if (RightClick) {
      key.character = kKeyEsc;
      RightClick = false;
      CursorWanted = true;
    }
    return key;
  }

  // The item on the clicked cell, or 0. Greyed items take no clicks.
  int ClickedItem() const {
    const int column = ClickX / 8 + 1, row = ClickY / 8 + 1;
    if (column < kClickFirstColumn || column > kClickLastColumn) return 0;
    const int item = row - ItemRow(0);
    if (item < 1 || item > kItemCount || !Available(item)) return 0;
    return item;
  }

  // The item a key moves to: a digit selects its item even when greyed; Up and Down skip
  // greyed items.
  int ItemFor(Key key) const {
    if (key.character >= '1' && key.character <= '9') return key.character - '0';
    if (key.character != 0) return PanelItem;
    switch (key.extended) {
      case kExtUp: {
        int item = PanelItem == 1 ? kItemCount : PanelItem - 1;
        if (item == kSoundVol && !Available(kSoundVol)) --item;
        if (item == kPrintArticle && !Available(kPrintArticle)) --item;
        return item;
      }
      case kExtDown: {
        int item = PanelItem == kItemCount ? 1 : PanelItem + 1;
        if (item == kSoundVol && !Available(kSoundVol)) ++item;
        if (item == kPrintArticle && !Available(kPrintArticle)) ++item;
        return item;
      }
      case kExtPgUp:
        return 1;
      case kExtPgDn:
        return kItemCount;
      default:
        return PanelItem;
    }
  }

  static void MoveTo(int item) {
    if (item == PanelItem) return;
    PlaySoundEffect(kItemChangeEffect);
    Unhighlight();
    PanelItem = static_cast<uint16_t>(item);
    Highlight();
  }

  // Left lowers or steps back, Right raises or steps on, Enter steps on (levels wrap to 0).
  void Act(Key key) {
    enum { kNone, kLower, kRaise, kStep } change = kNone;
    if (key.character == kKeyEnter) change = kStep;
    if (key.character == 0 && key.extended == kExtLeft) change = kLower;
    if (key.character == 0 && key.extended == kExtRight) change = kRaise;
    if (change == kNone) return;
    switch (PanelItem) {
      case kMusicVol:
        if (ChangeLevel(MusicLevel, kMaxLevel, change == kLower, change == kStep)) {
          ApplyVolumeLevels();
        }
        break;
      case kSoundVol:
        if (SoundCardReady &&
            ChangeLevel(SoundLevel, kMaxLevel, change == kLower, change == kStep)) {
          ApplyVolumeLevels();
          PlaySoundEffect(kSoundLevelEffect);
        }
        break;
      case kMusicTrack:
        CurrentTrack = static_cast<uint16_t>((CurrentTrack + (change == kLower ? 11 : 1)) % 12);
        PlayTrack(CurrentTrack);
        break;
      case kRotateMusic:
        RotateMusic = !RotateMusic;
        break;
      case kPrintArticle:
        if (change != kStep) break;
        if (ArticleOpen()) PrintArticle(article_.text, article_.rows, article_.size);
        Open();
        break;
      case kMouseSupport:
        MouseSupport = !MouseSupport;
        break;
      case kBrightness:
        if (ChangeLevel(BrightnessLevel, kMaxBrightness, change == kLower, change == kStep)) {
          BuildTextPalette();
          LoadPalette();
        }
        break;
      case kTextFont:
        TextFontIndex = static_cast<uint16_t>((TextFontIndex + (change == kLower ? 11 : 1)) % 12);
        LoadTextFont();
        break;
      default:
        break;
    }
  }

  // Lowers the level down to 0 or raises it up to `top`; a step raises it and wraps from
  // `top` to 0. Returns whether the level changed.
  template <typename Level>
  static bool ChangeLevel(Level& level, Level top, bool lower, bool step) {
    if (step) {
      level = static_cast<Level>(level >= top ? 0 : level + 1);
      return true;
    }
    if (lower ? level == 0 : level >= top) return false;
    level = static_cast<Level>(lower ? level - 1 : level + 1);
    return true;
  }

  // Fades the panel out and keeps the settings.
  static void Close() {
    FadeStep = -2;
    while (FadeStep != 0) ApplyFadeLevel(FadeLevel);
    SaveSettings();
  }

  const PrintContext article_;
  uint8_t lastApplied_ = 2;
  uint16_t shownTrack_ = 0;
};

}  // namespace

void OptionsPanel(const PrintContext& article) {
  Panel(article).Run();
}

}  // namespace skarnvale
