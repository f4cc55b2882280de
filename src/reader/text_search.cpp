#include "reader/text_search.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "display/display_driver.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/vga.h"
#include "reader/article_viewer.h"
#include "shell/archive.h"
#include "shell/keys.h"
#include "shell/issue_data.h"
#include "shell/startup.h"

namespace skarnvale {

namespace {

constexpr uint8_t kHorizontalLine = 0xC4;
constexpr uint8_t kNormal = 0x07;
constexpr uint8_t kBright = 0x0F;
constexpr uint8_t kMatch = 0x1F;

constexpr uint32_t kRowCells = 80;
constexpr uint32_t kRowBytes = 160;
constexpr uint32_t kScreenRows = 25;
constexpr uint32_t kScreenBytes = kScreenRows * kRowBytes;
constexpr uint32_t kPageRows = 200;
constexpr uint32_t kTextRowsShown = 23;  // a match screen's text rows; then a line and the label
constexpr uint32_t kMatchRowCell = 880;  // row 11: from there on a match is shown on screen row 12
constexpr int kLabelColumn = 23;
constexpr size_t kLabelLimit = 12;


uint8_t* PageRow(uint32_t row) { return platform::TextMemory() + row * kRowBytes; }

void FillRow(uint32_t row, uint8_t character, uint8_t attribute) {
  uint8_t* cell = PageRow(row);
  for (uint32_t c = 0; c < kRowCells; ++c) {
    cell[c * 2] = character;
    cell[c * 2 + 1] = attribute;
  }
}

// The search prompt over screen rows 12 to 14 of the screen whose first row is page row `top`;
// the cursor is left after "Search: " and typed text comes out bright.
void DrawPrompt(uint32_t top) {
  FillRow(top + 11, kHorizontalLine, kNormal);
  FillRow(top + 12, ' ', kNormal);
  FillRow(top + 13, kHorizontalLine, kNormal);
  platform::console::GotoXY(1, static_cast<int>(top + 13));
  platform::console::SetTextAttr(kBright);
  platform::console::Write("Search: ");
}

// Section table entries are numbered 1..8.
const uint8_t* Entry(const uint8_t* table, int k) {
  return table + (k - 1) * kSectionEntryBytes;
}

uint32_t EntryOffset(const uint8_t* table, int k) {
  const uint8_t* entry = Entry(table, k);
  return static_cast<uint32_t>(entry[13] | entry[14] << 8);
}

std::string EntryLabel(const uint8_t* table, int k) {
  const uint8_t* entry = Entry(table, k);
  return std::string(reinterpret_cast<const char*>(entry + 1), std::min<size_t>(entry[0], kLabelLimit));
}

// The section a match starting at byte `offset` lies in. A match on a section's first byte
// counts to the section before it.
int SectionOf(const uint8_t* table, uint32_t offset) {
  int k = 1;
  while (k < kSectionEntries && offset > EntryOffset(table, k + 1)) ++k;
  return k;
}

bool MatchesAt(const std::string& wanted, const uint8_t* cells, uint32_t count, uint32_t i) {
  if (wanted.size() > count - i) return false;
  for (size_t j = 0; j < wanted.size(); ++j) {
    if (UpperCase(cells[(i + j) * 2]) != static_cast<uint8_t>(wanted[j])) return false;
  }
  return true;
}

// Shows the match at cell `i` on screen rows 1..25 (page rows 0..24, where the display starts)
// and waits for "N" or Esc; returns the key.
uint8_t ShowMatch(const std::string& wanted, const uint8_t* cells, uint32_t size,
                  const uint8_t* table, uint32_t i) {
  const uint32_t count = size / 2;
  std::vector<uint8_t> match(cells + i * 2, cells + (i + wanted.size()) * 2);
  for (size_t c = 1; c < match.size(); c += 2) match[c] = kMatch;

  BlankPalette();
  RenderAndPoll(cells, size, 0, 0);

  const uint32_t s = i <= kMatchRowCell ? 0 : i / kRowCells * kRowCells - kMatchRowCell;
  uint8_t* screen = PageRow(0);
  const uint32_t textBytes = kTextRowsShown * kRowBytes;
  const uint32_t copied = std::min(textBytes, (count - s) * 2);
  std::memcpy(screen, cells + s * 2, copied);
  std::memset(screen + copied, 0, textBytes - copied);
  FillRow(23, kHorizontalLine, kNormal);
  std::memset(PageRow(24), 0, kRowBytes);
  const size_t at = (i - s) * 2;
  std::memcpy(screen + at, match.data(), std::min(match.size(), kScreenBytes - at));

  const std::string status = EntryLabel(table, SectionOf(table, i * 2)) + ":   N - Next   Esc - Abort";
  uint8_t* cell = PageRow(24) + (kLabelColumn - 1) * 2;
  for (size_t c = 0; c < status.size(); ++c) {
    cell[c * 2] = static_cast<uint8_t>(status[c]);
    cell[c * 2 + 1] = kBright;
  }
  LoadPalette();

  for (;;) {
    uint8_t key = UpperCase(platform::ReadKey());
    if (key == 0) {
      platform::ReadKey();
    } else if (key == 'N' || key == kKeyEsc) {
      return key;
    }
  }
}

}  // namespace

std::string LineInput(int maximum) {
  std::string typed;
  for (;;) {
    const uint8_t key = UpperCase(platform::ReadKey());
    if (key == 0) {
      platform::ReadKey();
    } else if (key == kKeyBackspace) {
      if (!typed.empty()) {
        typed.pop_back();
        platform::console::Write("\b \b");
      }
    } else if (key == kKeyEnter) {
      return typed;
    } else if (key == kKeyEsc) {
      if (typed.empty()) return typed;
      for (size_t n = typed.size(); n > 0; --n) platform::console::Write("\b \b");
      typed.clear();
    } else if (key >= 32 && static_cast<int>(typed.size()) < maximum) {
      typed.push_back(static_cast<char>(key));
      platform::console::Write(typed.substr(typed.size() - 1));
    }
  }
}

uint8_t FindInText(const std::string& text, const uint8_t* cells, uint32_t size,
                   const uint8_t* table) {
  uint8_t result = kNothingFound;
  HideTextCursor();
  if (text.empty()) return result;
  std::string wanted = text;
  for (char& c : wanted) c = static_cast<char>(UpperCase(static_cast<uint8_t>(c)));

  const uint32_t count = size / 2;
  uint32_t i = 0;
  while (i < count) {
    if (!MatchesAt(wanted, cells, count, i)) {
      ++i;
      continue;
    }
    result = kFoundToTheEnd;
    if (ShowMatch(wanted, cells, size, table, i) == kKeyEsc) return kSearchAborted;
    i = (i / kRowCells + 1) * kRowCells;
  }
  return result;
}

bool MenuSearch() {
  DrawPrompt(0);
  ShowTextCursor();
  const std::string text = LineInput(kSearchTextLimit);
  HideTextCursor();
  bool redraw = false;
  if (text.empty()) return redraw;
  for (int n = 0; n < 4; ++n) {
    const uint8_t* table = SectionTables[n];
    const uint32_t length = EntryOffset(table, kSectionEntries);
    ReadArchiveBlock(LayoutOffsets[kLayoutSearchArticle1 + n], length);
    const uint8_t result = FindInText(text, WorkBuffer, length, table);
    if (result != kNothingFound) redraw = true;
    if (result == kSearchAborted) break;
  }
  return redraw;
}

void ViewerSearch(const uint8_t* article, uint32_t size, const uint8_t* table) {
  // The viewer keeps its display within the page; the clamp keeps the saved rows there too.
  const auto top = static_cast<uint32_t>(
      std::clamp<int32_t>(ScrollPos / 80 - WindowTop, 0, static_cast<int32_t>(kPageRows - kScreenRows)));
  std::array<uint8_t, kScreenBytes> saved;
  std::memcpy(saved.data(), PageRow(top), kScreenBytes);

  DrawPrompt(top);
  ShowTextCursor();
  const std::string text = LineInput(kSearchTextLimit);
  HideTextCursor();
  // Only what the WorkBuffer holds is searched, whatever the article's length.
  const bool found = !text.empty() &&
                     FindInText(text, article, std::min(size, kLargeItemLimit), table) != kNothingFound;
  if (found) {
    BlankPalette();
    RenderAndPoll(article, size, FineScroll, ScrollPos);
  }
  std::memcpy(PageRow(top), saved.data(), kScreenBytes);
  if (found) LoadPalette();
}

}  // namespace skarnvale
