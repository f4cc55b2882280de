/*
 * Runs the article viewer. The article's 160-byte rows are copied into a 200-row text page and
 * scrolled by moving the display start; WindowTop names the article row held in page row 0.
 * RenderAndPoll refills a 100-row half of the page whenever the position leaves that window.
 * Articles over kLargeItemLimit bytes are loaded once into an extended-memory block by
 * LoadLargeItem and paged through the WorkBuffer by FetchRows; InitArticleReader must run first so
 * that an exit step frees the block. ScrollPos, FineScroll, WindowTop and the last key are globals
 * also read by the search and options code.
 */
#include "reader/article_viewer.h"

#include <algorithm>
#include <cstring>

#include "display/display_driver.h"
#include "display/mouse_support.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/vga.h"
#include "platform/xms.h"
#include "reader/text_search.h"
#include "shell/archive.h"
#include "shell/keys.h"
#include "shell/menus.h"
#include "shell/startup.h"
#include "sound/options_panel.h"

namespace skarnvale {

uint16_t XmsBlock = kNoXmsHandle;

// Padded to 59 characters, so the search hint starts at column 60 and the whole line is 78
// characters.
const std::string SearchStatusLine = [] {
  std::string s = "  Press F1 for Options";
  s.resize(59, ' ');
  return s + "Press \"S\" to Search";
}();

int32_t WindowTop = 0;
int32_t ScrollPos = 0;
int FineScroll = 0;
int32_t TotalCells = 0;
uint8_t ViewerKey = 0;
uint8_t ViewerExtended = 0;

namespace {

constexpr uint32_t kRowBytes = 160;
constexpr uint32_t kHalfWindowBytes = 100 * kRowBytes;
// Each display-start change waits this many horizontal retraces first.
constexpr int kPauseLines = 31;

platform::dos::ExitStep savedExitStep = nullptr;
// Chosen per article in ArticleViewer; PaintStatusLine writes whichever line this points to.
const std::string* statusLine = &MenuStatusLine;

// Puts the previous exit step back, then frees the block and clears XmsBlock, so a second call
// frees nothing.
void ReleaseXmsBlock() {
  platform::dos::SetExitProc(savedExitStep);
  if (XmsBlock != kNoXmsHandle) {
    platform::xms::Free(XmsBlock);
    XmsBlock = kNoXmsHandle;
  }
}

// Moves `count` bytes (even) between the WorkBuffer's start and the XmsBlock at `offset`.
// Every move lies within the block, which holds the whole article: a move the driver refuses
// means the article cannot be read, and the program ends as on a failed read of the archive.
void MoveXms(uint32_t offset, uint32_t count, bool toXms) {
  platform::xms::Move move;
  move.length = count;
  // The conventional end is WorkBufferSegment:0, with the segment in the high word as Move expects
  // for handle 0; the other handle field keeps its default 0.
  uint32_t conventional = static_cast<uint32_t>(WorkBufferSegment) << 16;
  if (toXms) {
    move.sourceOffset = conventional;
    move.destHandle = XmsBlock;
    move.destOffset = offset;
  } else {
    move.sourceHandle = XmsBlock;
    move.sourceOffset = offset;
    move.destOffset = conventional;
  }
  if (!platform::xms::MoveMemory(move)) EndProgram(1);
}

// Cells past the line's length keep whatever they held; every painted cell gets attribute 0x07.
void PaintStatusLine(uint8_t* row) {
  for (size_t i = 0; i < statusLine->size(); ++i) {
    row[i * 2] = static_cast<uint8_t>((*statusLine)[i]);
    row[i * 2 + 1] = 0x07;
  }
}

uint8_t* PageRow(int row) { return platform::TextMemory() + static_cast<size_t>(row) * kRowBytes; }

void PauseThenSetDisplayStart(int32_t scrollPos, int fineScroll) {
  for (int i = 0; i < kPauseLines; ++i) WaitHorizontalRetrace();
  // The page row is the article row minus WindowTop; for example ScrollPos 8800 (row 110) with
  // WindowTop 100 starts the display at page row 10.
  SetDisplayStart(scrollPos / 80 - WindowTop, fineScroll);
}

void WaitLines(int n) {
  for (int i = 0; i < n; ++i) WaitHorizontalRetrace();
}

// Scan lines above the view, and below it down to the last possible view.
int32_t LinesUp() { return ScrollPos / 5 + FineScroll; }
// ScrollPos / 5 is 16 scan lines per row because ScrollPos is the row times 80. For example row 10
// with FineScroll 3 gives 163 lines up; TotalCells - 2000 is the top cell of the last 25-row view.
int32_t LinesDown() { return (TotalCells - 2000 - ScrollPos) / 5 - FineScroll; }

bool StepUpPossible() { return FineScroll > 0 || ScrollPos > 0; }
// The last view is reached at FineScroll 0: DownOne moves from FineScroll 15 of the row above into
// it and then stops.
bool StepDownPossible() { return ScrollPos < TotalCells - 2000; }

// FadeStep -2 makes the fade run downward; the loop never changes FadeLevel itself, applying each
// level it reads and dropping keys until FadeLevel reaches 2.
void FadeOutAndDiscardKeys() {
  FadeStep = -2;
  while (FadeLevel != 2) {
    ApplyFadeLevel(FadeLevel);
    DiscardKeys();
  }
}

void FadeInFully() {
  // Starts at 2 so the loop body runs at least once; it ends after a level of 64 or more has been
  // applied.
  uint8_t applied = 2;
  while (applied < 64) {
    applied = FadeLevel;
    ApplyFadeLevel(applied);
  }
}

}  // namespace

void InitArticleReader() {
  XmsBlock = kNoXmsHandle;
  savedExitStep = platform::dos::GetExitProc();
  // ReleaseXmsBlock restores the saved step, so the exit chain goes on past it.
  platform::dos::SetExitProc(ReleaseXmsBlock);
}

bool AllocateXmsBlock() {
  uint16_t handle = kNoXmsHandle;
  // On failure XmsBlock stays as it was.
  if (!platform::xms::Allocate(kXmsBlockKb, handle)) return false;
  XmsBlock = handle;
  return true;
}

void LoadLargeItem(uint32_t size) {
  uint32_t offset = 0;
  // At most the block's 157 * 1024 = 160768 bytes are loaded; any longer item is cut there.
  uint32_t remaining = std::min<uint32_t>(size, kXmsBlockKb * 1024u);
  while (remaining > 0) {
    uint32_t chunk = std::min(remaining, kLargeItemLimit);
    if (!ReadArchiveBytes(WorkBuffer, chunk)) EndProgram(1);
    Descramble(WorkBuffer, chunk);
    // An odd chunk is rounded up by one because the driver refuses odd lengths, and the extra byte
    // is whatever the WorkBuffer held next. For example a last chunk of 32769 bytes moves 32770;
    // since the block size is even, the rounded total still fits.
    uint32_t even = chunk + (chunk & 1);
    MoveXms(offset, even, true);
    offset += even;
    // Subtracting the smaller value keeps remaining from wrapping below zero after a rounded-up
    // chunk.
    remaining -= std::min(remaining, even);
  }
  // Brings the first 64000 bytes back into the WorkBuffer, which ArticleViewer shows first.
  MoveXms(0, kLargeItemLimit, false);
}

void FetchRows(const uint8_t* text, uint32_t size, uint32_t offset, uint8_t* destination,
               uint32_t count) {
  // Rows past the article's end leave the destination untouched.
  if (offset >= size) return;
  uint32_t inArticle = std::min(count, size - offset);
  if (size <= kLargeItemLimit) {
    std::memcpy(destination, text + offset, inArticle);
    return;
  }
  // Only what is left of the article is moved (rounded up to even): the last rows of the
  // longest articles lie less than a staging area's length before the end of the XmsBlock.
  uint32_t even = std::min(inArticle + (inArticle & 1), kLargeItemLimit);
  MoveXms(offset, even, false);
  // The move just overwrote the WorkBuffer's first row, so the status line is painted again
  // whenever the article's start is fetched.
  if (offset == 0) PaintStatusLine(WorkBuffer);
  // Copies only the article's bytes, never the padding byte added to make the move even.
  std::memcpy(destination, WorkBuffer, std::min(inArticle, even));
}

void RenderAndPoll(const uint8_t* text, uint32_t size, int fineScroll, int32_t scrollPos) {
  // Each check moves the window by one 100-row step per call. Going up, the rows at the old
  // WindowTop go into page rows 100..199, the display start follows, and page rows 0..99 are
  // refilled after a vertical retrace.
  if (scrollPos / 80 < WindowTop) {
    FetchRows(text, size, static_cast<uint32_t>(WindowTop) * kRowBytes, PageRow(100),
              kHalfWindowBytes);
    WindowTop -= 100;
    PauseThenSetDisplayStart(scrollPos, fineScroll);
    WaitVerticalRetrace();
    FetchRows(text, size, static_cast<uint32_t>(WindowTop) * kRowBytes, PageRow(0),
              kHalfWindowBytes);
  }
  // Going down, for example from WindowTop 0 to article row 100: page rows 0..99 get rows
  // 100..199, the display start moves, then page rows 100..199 get rows 200..299.
  if (WindowTop + 100 <= scrollPos / 80) {
    WindowTop += 100;
    FetchRows(text, size, static_cast<uint32_t>(WindowTop) * kRowBytes, PageRow(0),
              kHalfWindowBytes);
    PauseThenSetDisplayStart(scrollPos, fineScroll);
    WaitVerticalRetrace();
    FetchRows(text, size, static_cast<uint32_t>(WindowTop + 100) * kRowBytes, PageRow(100),
              kHalfWindowBytes);
  }
  // The display start is set on every call, even when the window did not move.
  PauseThenSetDisplayStart(scrollPos, fineScroll);
  // The extended code is read only when the first byte is 0, and DiscardKeys drops the rest, so at
  // most one key counts per call.
  if (platform::KeyPressed()) {
    ViewerKey = platform::ReadKey();
    ViewerKey = UpperCase(ViewerKey);
    ViewerExtended = ViewerKey == 0 ? platform::ReadKey() : 0;
    DiscardKeys();
  } else {
    // Mouse buttons count only when no key was pressed: a left click acts as Enter, a right click
    // as F1. With both clicks, the right click wins because it overwrites ViewerKey.
    if (LeftClick) {
      ViewerKey = kKeyEnter;
      LeftClick = false;
    }
    if (RightClick) {
      ViewerKey = 0;
      ViewerExtended = kExtF1;
      RightClick = false;
    }
  }
}

// For example ScrollPos 160 at FineScroll 0 becomes ScrollPos 80 at FineScroll 15; at the very top
// nothing changes.
void UpOne() {
  if (FineScroll > 0) {
    --FineScroll;
  } else if (ScrollPos > 0) {
    ScrollPos -= 80;
    FineScroll = 15;
  }
}

void DownOne() {
  if (!StepDownPossible()) return;
  if (FineScroll < 15) {
    ++FineScroll;
  } else {
    ScrollPos += 80;
    FineScroll = 0;
  }
}

void ArticleViewer(uint8_t* text, uint32_t size, const uint8_t* sectionTable) {
  platform::console::Window(1, 1, 81, 201);
  WindowTop = 0;
  // A trailing partial row is not counted.
  const uint32_t rows = size / kRowBytes;
  statusLine = sectionTable ? &SearchStatusLine : &MenuStatusLine;
  PaintStatusLine(WorkBuffer);
  // Large articles start from the WorkBuffer, where LoadLargeItem left their first 64000 bytes.
  const uint8_t* first = size <= kLargeItemLimit ? text : WorkBuffer;
  // Fills at most 125 page rows (20000 bytes), well inside the WorkBuffer.
  std::memcpy(PageRow(0), first, std::min<uint32_t>(size, 125 * kRowBytes));
  // Shorter articles get the rest of the first screen blanked; for example 10 rows zeroes page
  // rows 10..24.
  if (rows < 25) std::memset(PageRow(static_cast<int>(rows)), 0, (25 - rows) * kRowBytes);
  FineScroll = 0;
  ScrollPos = 0;
  TotalCells = static_cast<int32_t>(rows * 80);
  FadeLevel = 2;
  FadeStep = 2;
  FadeInFully();
  ViewerKey = 0;
  ViewerExtended = 0;
  ClearMouseState();

  for (;;) {
    RenderAndPoll(text, size, FineScroll, ScrollPos);
    // Every held key in turn, so that two opposite keys held together cancel out.
    if (KeyHeld[kHeldHome]) {
      // Home scrolls one scan line at a time all the way to the top, rendering each step.
      for (int32_t n = LinesUp(); n > 0; --n) {
        UpOne();
        RenderAndPoll(text, size, FineScroll, ScrollPos);
      }
    }
    if (KeyHeld[kHeldUp]) {
      UpOne();
      WaitLines(64);
    }
    if (KeyHeld[kHeldPgUp]) {
      // PgUp goes up at most 400 scan lines (25 rows); once the top is reached, the remaining
      // iterations do nothing.
      for (int32_t n = std::min<int32_t>(400, LinesUp()); n > 0; --n) {
        if (!StepUpPossible()) continue;
        UpOne();
        RenderAndPoll(text, size, FineScroll, ScrollPos);
        WaitLines(16);
      }
    }
    if (KeyHeld[kHeldEnd]) {
      for (int32_t n = LinesDown(); n > 0; --n) {
        DownOne();
        RenderAndPoll(text, size, FineScroll, ScrollPos);
      }
    }
    if (KeyHeld[kHeldDown]) {
      DownOne();
      WaitLines(64);
    }
    if (KeyHeld[kHeldPgDn]) {
      // PgDn mirrors PgUp: at most 25 rows, and it stops moving at the last view.
      for (int32_t n = std::min<int32_t>(400, LinesDown()); n > 0; --n) {
        if (!StepDownPossible()) continue;
        DownOne();
        RenderAndPoll(text, size, FineScroll, ScrollPos);
        WaitLines(16);
      }
    }
    if (MickeyY < 0) {
      // Mouse movement is clamped to 16 and eased one step toward 0 per pass, one scan line each;
      // for example -40 becomes -16, and 5 becomes 4.
      MickeyY = static_cast<int16_t>(MickeyY < -16 ? -16 : MickeyY + 1);
      UpOne();
      WaitLines(16);
    }
    if (MickeyY > 0) {
      MickeyY = static_cast<int16_t>(MickeyY > 16 ? 16 : MickeyY - 1);
      DownOne();
      WaitLines(16);
    }
    // Search runs only for articles that have a section table.
    if (ViewerKey == 'S' && sectionTable) {
      ViewerSearch(text, size, sectionTable);
      ViewerKey = 0;
      ViewerExtended = 0;
    }
    if (ViewerKey == 0 && ViewerExtended == kExtF1) {
      // The panel is drawn over the first rows of the text page, from the top.
      uint8_t saved[25 * kRowBytes];
      std::memcpy(saved, PageRow(0), sizeof saved);
      FadeOutAndDiscardKeys();
      SetDisplayStart(0, 0);
      CentreMouse();
      OptionsPanel(PrintContext{text, rows, size});
      // The display returns to the reader's position before the saved rows go back into page rows
      // 0..24.
      RenderAndPoll(text, size, FineScroll, ScrollPos);
      std::memcpy(PageRow(0), saved, sizeof saved);
      FadeStep = 2;
      FadeInFully();
      ViewerKey = 0;
      ViewerExtended = 0;
    }
    // Enter, Esc or a left click closes the viewer; the window and position are reset to the top
    // before returning.
    if (ViewerKey == kKeyEnter || ViewerKey == kKeyEsc) {
      FadeOutAndDiscardKeys();
      WindowTop = 0;
      FineScroll = 0;
      ScrollPos = 0;
      RenderAndPoll(text, size, FineScroll, ScrollPos);
      CentreMouse();
      return;
    }
  }
}

}  // namespace skarnvale
