/*
 * Runs a menu: shows its screen from the archive, moves a highlight by arrow keys, digits, letters
 * or mouse clicks, and opens the chosen item according to its type. RunMenu makes one MenuLoop.
 * Each pass of Run redraws and fades in the screen, waits in KeyLoopPass, fades out and calls
 * OpenItem. Submenus and locked sections run nested menus through RunMenu. The WorkBuffer holds
 * the clean screen that RestoreRow uses to remove a highlight, and item reads overwrite it, so
 * every pass reads the screen again.
 */
#include "shell/menus.h"

#include <algorithm>
#include <cstring>

#include "display/display_driver.h"
#include "display/mouse_support.h"
#include "forms/application_form.h"
#include "forms/member_form.h"
#include "forms/quiz.h"
#include "forms/voting_form.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "reader/article_viewer.h"
#include "reader/text_search.h"
#include "shell/archive.h"
#include "shell/keys.h"
#include "shell/issue_data.h"
#include "shell/launched_programs.h"
#include "shell/locked_sections.h"
#include "shell/pictures.h"
#include "shell/startup.h"
#include "sound/options_panel.h"
#include "sound/settings.h"
#include "sound/sound_effects.h"

namespace skarnvale {

// Padded to 78 characters; ShowScreen writes it over the start of row 1.
const std::string MenuStatusLine = [] {
  std::string s = "  Press F1 for Options";
  s.resize(78, ' ');
  return s;
}();

// While set, KeyLoopPass acts as if Enter was pressed on the highlighted item. Run clears it after
// the first key, so only one item opens this way.
bool AutoOpenFirst = true;

namespace {

constexpr uint8_t kHighlight = 0x4F;
constexpr int kIdleSoundTicks = 250;  // 5 s at 50 Hz

// The key the loop acts on: a character, or 0 and an extended code.
struct Key {
  uint8_t character = 0;
  uint8_t extended = 0;
};

bool IsEnter(Key k) { return k.character == kKeyEnter; }
bool IsEsc(Key k) { return k.character == kKeyEsc; }
bool IsF1(Key k) { return k.character == 0 && k.extended == kExtF1; }

// Repeats ApplyFadeLevel until the running fade ends.
void FinishFade(int8_t step) {
  FadeStep = step;
  while (FadeStep != 0) ApplyFadeLevel(FadeLevel);
}

void FadeOut() {
  FinishFade(-2);
  BlankPalette();
}

// Per showing of a menu: waits for a key or a click and moves the highlight.
class MenuLoop {
 public:
  MenuLoop(const MenuRecord& record, bool inLockedSection)
      : record_(record), inLockedSection_(inLockedSection) {}

  void Run() {
    for (;;) {
      ClearMouseState();
      if (redraw_) {
        // The old screen fades out and text memory is cleared, so the new screen fades in from
        // black.
        FadeOut();
        std::memset(platform::TextMemory(), 0, kMaxScreenBytes);
      }
      ShowScreen();
      if (redraw_) {
        BuildTextPalette();
        FadeStep = 2;
        // Any level below 64 makes WaitingLoopPass step the fade-in while the loop waits for a
        // key.
        lastApplied_ = 2;
      } else {
        // A search that returned false skips the fade once; the next pass fades again.
        redraw_ = true;
      }
      // prev_ persists between passes, so the menu comes back with the item last opened
      // highlighted.
      HighlightItem(record_, prev_);
      idleSoundPlayed_ = false;
      Key key;
      bool opensByItself = false;
      do {
        key = KeyLoopPass(opensByItself);
      } while (!IsEnter(key) && !IsEsc(key) && !IsF1(key));
      // Sound 6 plays only for a real Enter, not for the automatic opening of the first item.
      if (IsEnter(key) && !opensByItself) PlaySoundEffect(6);
      AutoOpenFirst = false;
      if (IsEnter(key) && ItemTypeOf(prev_) == kItemSearch) {
        // A search item leaves the menu fully faded in with its palette loaded, instead of fading
        // it out.
        FinishFade(2);
        LoadPalette();
      } else {
        FadeOut();
      }
      if (IsF1(key)) OptionsPanel(PrintContext{});
      if (IsEnter(key)) FlashItemPicture(prev_);
      // Item types whose parts are not built yet show the menu again.
      if (IsEnter(key) && !OpenItem(prev_)) return;
      if (IsEsc(key)) return;
    }
  }

 private:
  int16_t ItemTypeOf(int item) const { return record_.ItemType[static_cast<size_t>(item)]; }

  // Reads the screen into the WorkBuffer (kept as the clean copy), paints the status line and
  // shows it.
  void ShowScreen() {
    // A negative screen size reads nothing, and a size above 4000 is cut to one full screen.
    auto size = static_cast<uint32_t>(std::clamp(record_.ItemSize[0], 0, kMaxScreenBytes));
    ReadArchiveBlock(record_.ItemOffset[0], size);
    // The status line goes in only as far as the screen bytes reach: with a 100-byte screen, 50
    // characters are written.
    for (size_t i = 0; i < MenuStatusLine.size() && i * 2 + 1 < size; ++i) {
      WorkBuffer[i * 2] = static_cast<uint8_t>(MenuStatusLine[i]);
      WorkBuffer[i * 2 + 1] = 0x07;
    }
    std::memcpy(platform::TextMemory(), WorkBuffer, size);
  }

  void RestoreRow(int item) {
    // Item k of the left column, or item L + k of the right column, is on row TopRow + k - 1. With
    // L = 5 and TopRow 4, item 7 is on row 5.
    int row = item <= record_.LeftCount ? record_.TopRow + item - 1
                                        : record_.TopRow + item - record_.LeftCount - 1;
    size_t offset = static_cast<size_t>(row - 1) * kScreenRowBytes;
    // The row is copied from the clean screen in the WorkBuffer, so this relies on the WorkBuffer
    // still holding it.
    if (row >= 1 && offset + kScreenRowBytes <= static_cast<size_t>(kMaxScreenBytes)) {
      std::memcpy(platform::TextMemory() + offset, WorkBuffer + offset, kScreenRowBytes);
    }
  }

  Key KeyLoopPass(bool& opensByItself) {
    TickCount = 0;
    for (;;) {
      // Plays sound 9 once per showing, after 250 ticks without input.
      if (!idleSoundPlayed_ && TickCount >= kIdleSoundTicks) {
        PlaySoundEffect(9);
        TickCount = 0;
        idleSoundPlayed_ = true;
      }
      bool waited = WaitingLoopPass(lastApplied_);
      if (platform::KeyPressed() || LeftClick || RightClick || AutoOpenFirst) break;
      // The loop idles only when no fade step was applied, so a fade-in runs at full speed.
      if (!waited) platform::Idle();
    }
    HideMouseCursor();
    Key key;
    if (AutoOpenFirst) {
      key.character = kKeyEnter;
      opensByItself = true;
    } else if (platform::KeyPressed()) {
      key.character = platform::ReadKey();
      key.character = UpperCase(key.character);
      if (key.character == 0) key.extended = platform::ReadKey();
    } else if (LeftClick) {
      // A click on an item selects it and acts as Enter. A click anywhere else leaves the key as
      // 0, and NavigateMenu keeps cur_.
      int item = MouseSelectItem(record_);
      if (item != 0) {
        cur_ = item;
        key.character = kKeyEnter;
      }
      LeftClick = false;
      CursorWanted = true;
    } else if (RightClick) {
      key.character = kKeyEsc;
      RightClick = false;
      CursorWanted = true;
    }
    // Enter, Esc and other characters return cur unchanged, so a cur_ set by the mouse is kept.
    cur_ = NavigateMenu(record_, cur_, key.character, key.extended);
    if (cur_ != prev_) {
      PlaySoundEffect(5);
      // The old row is restored before the new highlight is drawn, so only one item is ever
      // highlighted.
      RestoreRow(prev_);
      prev_ = cur_;
      HighlightItem(record_, prev_);
    }
    return key;
  }

  // An item's picture is flashed before it opens; a locked section flashes its own once the
  // password has been given.
  void FlashItemPicture(int item) {
    const int32_t picture = record_.ItemPicture[static_cast<size_t>(item)];
    if (picture == 0 || ItemTypeOf(item) == kItemLockedSection) return;
    FlashPicture(picture);
    SetTextMode();
    ResetTextScreen();
    BlankPalette();
  }

  // Reads item i's data into the WorkBuffer, or into the XmsBlock when it is longer; returns
  // its size.
  uint32_t ReadItem(size_t i) {
    // A negative size counts as 0.
    auto size = static_cast<uint32_t>(std::max(record_.ItemSize[i], 0));
    if (size > kLargeItemLimit) {
      SeekArchive(record_.ItemOffset[i]);
      LoadLargeItem(size);
      // The size returned is capped at what the XmsBlock holds.
      return std::min<uint32_t>(size, kXmsBlockKb * 1024u);
    }
    ReadArchiveBlock(record_.ItemOffset[i], size);
    return size;
  }

  // Opens item `item`; false when the menu is to return as on Esc.
  bool OpenItem(int item) {
    const auto i = static_cast<size_t>(item);
    switch (ItemTypeOf(item)) {
      case kItemSubmenu: {
        // ReadMenuRecord takes a file position, so ArchiveBase is added to the archive offset.
        MenuRecord submenu = ReadMenuRecord(int64_t{ArchiveBase} + record_.ItemOffset[i]);
        RunMenu(submenu, false);
        return true;
      }
      case kItemArticle:
        ArticleViewer(WorkBuffer, ReadItem(i), nullptr);
        // Sound 1 plays after the first article of a locked section.
        if (inLockedSection_ && item == 1) PlaySoundEffect(1);
        return true;
      case kItemPlainText: {
        // Plain text is held as characters and shown as cells: at most half the buffer.
        uint32_t characters = std::min(ReadItem(i), kWorkBufferBytes / 2);
        // The 0x06 attribute is set on every cell, so plain text shows in one colour.
        ExpandToCells(WorkBuffer, characters, 0x06);
        ArticleViewer(WorkBuffer, 2 * characters, nullptr);
        return true;
      }
      case kItemSectionedArticle: {
        // A sectioned article is held in the WorkBuffer: one over 64000 bytes is a failed read.
        auto size = static_cast<uint32_t>(std::max(record_.ItemSize[i], 0));
        ReadArchiveBlock(record_.ItemOffset[i], size);
        if (size == 0) return true;
        // The last byte names the section table and is not part of the text: for example, 2
        // selects SectionTables[1] and the viewer gets size - 1 bytes.
        uint8_t table = WorkBuffer[size - 1];
        // Only tables 1 to 4 exist; any other byte opens the article without search.
        const uint8_t* sections = table >= 1 && table <= 4 ? SectionTables[table - 1] : nullptr;
        ArticleViewer(WorkBuffer, size - 1, sections);
        return true;
      }
      case kItemSearch:
        // The search's result decides whether the next pass fades the menu in.
        redraw_ = MenuSearch();
        return true;
      case kItemVotingForm:
        ReadItem(i);
        ShowTextCursor();
        RunVotingForm(WorkBuffer);
        // The level is set to full first, so the fade-out starts from a fully visible screen.
        FadeLevel = 64;
        FinishFade(-2);
        ResetTextScreen();
        return true;
      case kItemApplicationForm: {
        const uint32_t size = ReadItem(i);
        ShowTextCursor();
        // The number of rows the form spans is its size in whole 160-byte rows.
        RunApplicationForm(WorkBuffer, static_cast<int>(size / kScreenRowBytes));
        FadeLevel = 64;
        FinishFade(-2);
        ResetTextScreen();
        return true;
      }
      case kItemMemberForm: {
        const uint32_t size = ReadItem(i);
        ShowTextCursor();
        RunMemberForm(WorkBuffer, static_cast<int>(size / kScreenRowBytes));
        FadeLevel = 64;
        FinishFade(-2);
        ShowPictureAndWait(LayoutOffsets[kLayoutMemberFormPicture]);
        SetTextMode();
        ResetTextScreen();
        return true;
      }
      case kItemProgram: {
        // A program is held in the WorkBuffer: one over 64000 bytes is a failed read.
        auto size = static_cast<uint32_t>(std::max(record_.ItemSize[i], 0));
        ReadArchiveBlock(record_.ItemOffset[i], size);
        RunEmbeddedProgram(size);
        return true;
      }
      case kItemGame:
        OpenGame(record_, item);
        return true;
      case kItemLockedSection:
        OpenLockedSection(record_, item);
        return true;
      case kItemQuiz:
        ReadItem(i);
        ShowTextCursor();
        Quiz(WorkBuffer);
        FadeLevel = 64;
        FinishFade(-2);
        ResetTextScreen();
        return true;
      case kItemExitWithMessage:
        SuppressFarewell = true;
        ExitMessage = "Vexmoor will release a fix.";
        // Both values are set before EndProgram(0) is called.
        EndProgram(0);
      case kItemBack:
      case kItemBackToo:
        return false;
      // Unknown item types show the menu again.
      default:
        return true;
    }
  }

  // A reference: the record must outlive the loop, as it does in RunMenu.
  const MenuRecord& record_;
  bool inLockedSection_;
  // cur_ is the item navigation chose; prev_ is the one drawn highlighted. Both start at item 1.
  int cur_ = 1;
  int prev_ = 1;
  bool redraw_ = true;
  bool idleSoundPlayed_ = false;
  // A value of 64 means no fade-in is pending, so WaitingLoopPass does nothing until Run sets it
  // to 2.
  uint8_t lastApplied_ = 64;
};

}  // namespace

void RunMenu(const MenuRecord& record, bool inLockedSection) {
  MenuLoop(record, inLockedSection).Run();
}

// Digits 1 to 9 pick left items and letters A to W pick right items, as L + k. With L = 5 and R =
// 3, '7' keeps cur and 'B' gives 7. Up and Down wrap, so with n = 8, Up from 1 gives ((1 + 6) % 8)
// + 1 = 8. A usable record has n of at least 1, which the modulo needs.
int NavigateMenu(const MenuRecord& record, int cur, uint8_t character, uint8_t extended) {
  const int l = record.LeftCount, r = record.RightCount, n = l + r;
  if (character >= '1' && character <= '9') {
    int d = character - '0';
    return d <= l ? d : cur;
  }
  if (character >= 'A' && character <= 'W') {
    int k = character - 'A' + 1;
    return k <= r ? l + k : cur;
  }
  if (character != 0) return cur;
  switch (extended) {
    case kExtHome: return 1;
    case kExtEnd: return l > r ? l : n;
    case kExtUp: return ((cur + n - 2) % n) + 1;
    case kExtDown: return (cur % n) + 1;
    // PgUp goes to the top of the right column from below it, and otherwise to item 1. PgDn goes
    // to the last left item from above it, and otherwise to the last item.
    case kExtPgUp: return cur > l + 1 ? l + 1 : 1;
    case kExtPgDn: return cur < l ? l : n;
    case kExtLeft:
      if (r == 0) return cur;
      if (cur <= l) {
        if (cur == 1) return l > r ? l : n;
        // Left from the left column goes to the right item one row up: with L = 5 and R = 3, item
        // 3 gives 7. A row with no right item goes to the last item.
        return cur > r ? n : cur + l - 1;
      }
      // From the right column, Left goes to the left item on the same row: item 7 gives 2.
      return cur <= 2 * l ? cur - l : l;
    case kExtRight:
      if (r == 0) return cur;
      if (cur <= l) return cur <= r ? cur + l : 1;
      // Right from the right column goes to the next row's left item: with L = 5, item 7 gives 3.
      // The last row wraps to item 1.
      return cur < 2 * l ? cur - l + 1 : 1;
    default: return cur;
  }
}

int MouseSelectItem(const MenuRecord& record) {
  // Click coordinates are pixels, 8 per cell: x = 100 gives column 13.
  int column = ClickX / 8 + 1, row = ClickY / 8 + 1;
  if (column >= record.LeftColumn && column < record.LeftColumn + record.LeftWidth &&
      row >= record.TopRow && row < record.TopRow + record.LeftCount) {
    return row - record.TopRow + 1;
  }
  if (column >= record.RightColumn && column < record.RightColumn + record.RightWidth &&
      row >= record.TopRow && row < record.TopRow + record.RightCount) {
    return row - record.TopRow + 1 + record.LeftCount;
  }
  return 0;
}

void HighlightItem(const MenuRecord& record, int item) {
  if (record.RightCount == 0) {
    int row = record.TopRow + item - 1;
    // A single-column menu highlights its second part by attribute only; its characters are not
    // upper-cased.
    HighlightCells(record.LeftColumn, row, record.LeftWidth, kHighlight);
    SetAttribute(record.RightColumn, row, record.RightWidth, kHighlight);
  } else if (item <= record.LeftCount) {
    HighlightCells(record.LeftColumn, record.TopRow + item - 1, record.LeftWidth, kHighlight);
  } else {
    HighlightCells(record.RightColumn, record.TopRow + item - record.LeftCount - 1,
                   record.RightWidth, kHighlight);
  }
}

// Returns whether a fade step was applied, so the caller idles only when none was.
bool WaitingLoopPass(uint8_t& lastAppliedLevel) {
  if (CursorWanted || MouseSupport) {
    ShowMouseCursor();
    CursorWanted = false;
  }
  if (lastAppliedLevel >= 64) return false;
  lastAppliedLevel = FadeLevel;
  ApplyFadeLevel(lastAppliedLevel);
  return true;
}

void ExpandToCells(uint8_t* block, uint32_t n, uint8_t attribute) {
  // Works from the end backwards, so each character is read before its byte is overwritten. n
  // characters become 2n bytes in place.
  for (uint32_t i = n; i-- > 0;) {
    block[i * 2] = block[i];
    block[i * 2 + 1] = attribute;
  }
}

// Cells outside the 80x25 screen are left alone.
void SetAttribute(int column, int row, int n, uint8_t attribute) {
  for (int c = column; c < column + n; ++c) {
    if (c >= 1 && c <= 80 && row >= 1 && row <= 25) TextCell(c, row)[1] = attribute;
  }
}

void HighlightCells(int column, int row, int n, uint8_t attribute) {
  for (int c = column; c < column + n; ++c) {
    if (c < 1 || c > 80 || row < 1 || row > 25) continue;
    uint8_t* cell = TextCell(c, row);
    // Letters a to z in the highlight are shown in upper case. RestoreRow brings back the
    // originals.
    cell[0] = UpperCase(cell[0]);
    cell[1] = attribute;
  }
}

}  // namespace skarnvale
