/*
 * The form engine keeps a form's text page in text memory, scrolls the display so it follows the
 * cursor, edits fields cell by cell in place, and runs the command area and the save dialog. A
 * form calls ShowForm first. For each field it then places the cursor, calls ScrollIntoView and
 * calls an Edit function, whose result -1, 0 or 1 means up, stop or down. A 0 leads to
 * RunCommandArea, and its kSave answer leads to RunSaveDialog and WriteFormFile. The state they
 * share is ViewTop, the page itself, whose rows 198..200 also hold what a command area covers, and
 * the cursor position, which the edit functions take as the current field.
 */
#include "forms/form_engine.h"

#include <algorithm>
#include <cstring>

#include "display/display_driver.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/vga.h"
#include "shell/keys.h"
#include "shell/startup.h"

namespace skarnvale {

// The page row just above display row 1, so ShownRow(d) is ViewTop + d. ShowForm sets it to 0 and
// ScrollIntoView moves it three rows at a time.
int ViewTop = 0;

// Not an alias, so '.' may be typed and the name is saved as typed; Esc on an empty name gives up
// the entry.
const NameRule kVoteNameRule{
    .alias = false,
    .maxLength = 12,
    .initialName = "VOTING.KVD",
    .extension = "",
    .prompt = "Save              (Enter a file name)",
    .promptColumn = 22,
    .nameColumn = 27,
};
// nameColumn is promptColumn plus the five characters of "Save ", so the typed name overwrites the
// prompt's underscores.
const NameRule kMemberNameRule{
    .alias = true,
    .maxLength = 8,
    .initialName = "",
    .extension = ".FRM",
    .prompt = "Save ________.FRM (Please enter your alias)",
    .promptColumn = 19,
    .nameColumn = 24,
};
const NameRule kApplicationNameRule{
    .alias = true,
    .maxLength = 8,
    .initialName = "",
    .extension = ".APP",
    .prompt = "Save ________.APP (Please enter your alias)",
    .promptColumn = 19,
    .nameColumn = 24,
};

namespace {

// A page of 200 rows of 80 cells, each cell a character byte followed by an attribute byte (160
// bytes a row).
constexpr int kPageRows = 200;
constexpr int kRowCells = 80;
constexpr size_t kRowBytes = 160;
constexpr int kSaveAreaRow = 198;  // page rows 198..200 hold what an area covers
constexpr int kAreaRows = 3;
// The number of horizontal retraces waited before each scan-line step of a scroll.
constexpr int kPauseLines = 128;

constexpr uint8_t kNormal = 0x07;
constexpr uint8_t kBright = 0x0F;
constexpr uint8_t kPrompt = 0x0C;
// Black on black: the cell's character does not show.
constexpr uint8_t kHidden = 0x00;

constexpr uint8_t kHorizontalLine = 196;
constexpr uint8_t kVerticalLine = 179;
constexpr uint8_t kTopLeft = 218;
constexpr uint8_t kTopRight = 191;
constexpr uint8_t kBottomLeft = 192;
constexpr uint8_t kBottomRight = 217;

constexpr std::string_view kCommandText = "F8-Save  F10-Abort  Esc-Resume";
// The box runs from column 24 to 57; its 32 inside cells are a blank, the 30 characters of
// kCommandText and a blank.
constexpr int kBoxColumn = 24;
constexpr int kBoxInside = 32;
constexpr int kBarCommandColumn = 26;
constexpr int kMessageColumn = 35;

// An extended key arrives as character 0 together with a code; see ReadFormKey.
bool IsExtended(FormKey k, uint8_t code) {
  return k.character == 0 && k.extended == code;
}

// Rows count from 1: row 1 starts at byte 0 and row 200 at byte 31840.
uint8_t* PageRow(int row) {
  return platform::TextMemory() + static_cast<size_t>(row - 1) * kRowBytes;
}
bool OnPage(int row) {
  return row >= 1 && row <= kPageRows;
}

void PutCell(int column, int row, uint8_t character, uint8_t attribute) {
  uint8_t* cell = FormCell(column, row);
  cell[0] = character;
  cell[1] = attribute;
}

void PutText(int column, int row, std::string_view text, uint8_t attribute) {
  for (size_t i = 0; i < text.size(); ++i) {
    PutCell(column + static_cast<int>(i), row, static_cast<uint8_t>(text[i]), attribute);
  }
}

void FillRow(int row, uint8_t character, uint8_t attribute) {
  for (int c = 1; c <= kRowCells; ++c) PutCell(c, row, character, attribute);
}

// The page row shown at display row `displayRow`.
int ShownRow(int displayRow) {
  return ViewTop + displayRow;
}

// The three rows an area covers go into the SaveArea and come back from it. Rows past the
// page's end are not there to keep.
void KeepRows(int firstDisplayRow, bool back) {
  for (int i = 0; i < kAreaRows; ++i) {
    const int row = ShownRow(firstDisplayRow + i);
    // The same test holds in both directions, so a covered row past row 200 is neither kept nor
    // put back.
    if (!OnPage(row)) continue;
    uint8_t* kept = PageRow(kSaveAreaRow + i);
    if (back) {
      std::memmove(PageRow(row), kept, kRowBytes);
    } else {
      std::memmove(kept, PageRow(row), kRowBytes);
    }
  }
}

// Three full-width rows: a line, a blank row, a line, each drawn only where it is on the page.
void DrawBar(int firstDisplayRow) {
  const int top = ShownRow(firstDisplayRow);
  if (OnPage(top)) FillRow(top, kHorizontalLine, kNormal);
  if (OnPage(top + 1)) FillRow(top + 1, ' ', kNormal);
  if (OnPage(top + 2)) FillRow(top + 2, kHorizontalLine, kNormal);
}

void DrawBox(int firstDisplayRow) {
  const int top = ShownRow(firstDisplayRow);
  const std::string line(kBoxInside, static_cast<char>(kHorizontalLine));
  if (OnPage(top)) {
    PutCell(kBoxColumn, top, kTopLeft, kNormal);
    PutText(kBoxColumn + 1, top, line, kNormal);
    PutCell(kBoxColumn + kBoxInside + 1, top, kTopRight, kNormal);
  }
  if (OnPage(top + 1)) {
    PutCell(kBoxColumn, top + 1, kVerticalLine, kNormal);
    PutCell(kBoxColumn + 1, top + 1, ' ', kNormal);
    PutText(kBoxColumn + 2, top + 1, kCommandText, kPrompt);
    PutCell(kBoxColumn + kBoxInside, top + 1, ' ', kNormal);
    PutCell(kBoxColumn + kBoxInside + 1, top + 1, kVerticalLine, kNormal);
  }
  if (OnPage(top + 2)) {
    PutCell(kBoxColumn, top + 2, kBottomLeft, kNormal);
    PutText(kBoxColumn + 1, top + 2, line, kNormal);
    PutCell(kBoxColumn + kBoxInside + 1, top + 2, kBottomRight, kNormal);
  }
}

void PauseThenSetDisplayStart(int row, int scanLine) {
  // A three-row scroll is 48 steps, each paced by these 128 retraces.
  for (int i = 0; i < kPauseLines; ++i) WaitHorizontalRetrace();
  SetDisplayStart(row, scanLine);
}

// A prompt on the bar's middle row, then one black cell with the cursor on it, so that the
// cursor blinks just after the prompt.
void WritePrompt(int column, int row, std::string_view text) {
  PutText(column, row, text, kPrompt);
  const int after = column + static_cast<int>(text.size());
  // When the text ends at column 80 there is no cell after it, so the cursor stays on column 80.
  if (after <= kRowCells) PutCell(after, row, ' ', kHidden);
  PutCursor(std::min(after, kRowCells), row);
}

// Reads keys until one of the letters (either case) comes; returns it upper-cased.
uint8_t ReadChoice(std::string_view letters) {
  for (;;) {
    const FormKey key = ReadFormKey();
    const uint8_t c = UpperCase(key.character);
    // c != 0 passes over extended keys, whose character is 0.
    if (c != 0 && letters.find(static_cast<char>(c)) != std::string_view::npos) return c;
  }
}

// Callers upper-case the key first, so lower-case letters arrive here as capitals. An alias may
// not contain '.', since its extension is added on saving.
bool AllowedInName(uint8_t c, const NameRule& rule) {
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  if (c == '.' && !rule.alias) return true;
  return std::string_view("!#$%&'()-_{}~").find(static_cast<char>(c)) != std::string_view::npos;
}

// The name entry on the bar's middle row; returns the name typed, empty for none.
std::string EnterName(const NameRule& rule, int row) {
  std::string name(rule.initialName);
  for (;;) {
    std::string shown = name;
    // The unused places show as underscores: "AB" with a maximum of 8 is shown as "AB______".
    shown.resize(static_cast<size_t>(rule.maxLength), '_');
    PutText(rule.nameColumn, row, shown, kPrompt);
    PutCursor(rule.nameColumn + static_cast<int>(name.size()), row);
    const FormKey key = ReadFormKey();
    const uint8_t c = UpperCase(key.character);
    if (c == kKeyBackspace) {
      if (!name.empty()) name.pop_back();
    } else if (c == kKeyEsc) {
      // Esc clears a non-empty name. On an empty name it ends the entry only for a rule without an
      // alias; for an alias only Enter on an empty name does that.
      if (!rule.alias && name.empty()) return name;
      name.clear();
    } else if (c == kKeyEnter) {
      return name;
    } else if (c != 0 && AllowedInName(c, rule) &&
               name.size() < static_cast<size_t>(rule.maxLength)) {
      name.push_back(static_cast<char>(c));
    }
  }
}

// The line a page row is saved as: its characters without the trailing zeros and blanks.
std::string RowText(int row) {
  const uint8_t* cells = PageRow(row);
  int n = kRowCells;
  while (n > 0 && (cells[(n - 1) * 2] == 0 || cells[(n - 1) * 2] == ' ')) --n;
  std::string text(static_cast<size_t>(n), '\0');
  for (int c = 0; c < n; ++c) text[static_cast<size_t>(c)] = static_cast<char>(cells[c * 2]);
  return text;
}

}  // namespace

FormKey ReadFormKey() {
  FormKey key;
  key.character = platform::ReadKey();
  // A first byte of 0 means an extended key; the second read gives its code.
  if (key.character == 0) key.extended = platform::ReadKey();
  return key;
}

uint8_t* FormCell(int column, int row) {
  return TextCell(column, row);
}

void SetFormCursorWindow() {
  platform::console::Window(1, 1, 81, 201);
}
// Column 80 of row 200. CursorParked tests only the row, and the forms take a parked cursor to
// mean it must be put on the current field.
void ParkCursor() {
  platform::console::GotoXY(80, kPageRows);
}
bool CursorParked() {
  return platform::console::WhereY() == kPageRows;
}
void PutCursor(int column, int row) {
  platform::console::GotoXY(column, row);
}

void ShowForm(const uint8_t* screen, int rowCount, bool clearFirst,
              const std::function<void()>& touches) {
  SetFormCursorWindow();
  // The page is written while every colour is black, and FadeInPalette then brings it up.
  CurrentPalette.fill(0);
  LoadPalette();
  BuildTextPalette();
  if (clearFirst) std::memset(platform::TextMemory(), 0, kPageRows * kRowBytes);
  // The rows copied are held to 0..200; `screen` must hold that many rows of 160 bytes.
  const int rows = std::clamp(rowCount, 0, kPageRows);
  std::memcpy(platform::TextMemory(), screen, static_cast<size_t>(rows) * kRowBytes);
  ParkCursor();
  if (touches) touches();
  FadeInPalette();
  ViewTop = 0;
}

// Keeps the cursor row between ViewTop + 10 and ViewTop + 16, repeating until a pass moves
// nothing. With ViewTop 0 and the cursor on row 25, ViewTop goes 3, 6, 9, and then 25 > 25 fails
// and the loop stops.
void ScrollIntoView() {
  const int y = platform::console::WhereY();
  for (;;) {
    const int before = ViewTop;
    if (y < ViewTop + 10 && ViewTop > 0) {
      for (int i = 0; i < 3; ++i) {
        --ViewTop;
        for (int s = 15; s >= 0; --s) PauseThenSetDisplayStart(ViewTop, s);
      }
    }
    if (y > ViewTop + 16) {
      for (int i = 0; i < 3; ++i) {
        // j / 16 makes the last step land on the next row: j = 1..15 gives (ViewTop, j) and j = 16
        // gives (ViewTop + 1, 0).
        for (int j = 1; j <= 16; ++j) PauseThenSetDisplayStart(ViewTop + j / 16, j % 16);
        ++ViewTop;
      }
    }
    if (ViewTop == before) return;
  }
}

// Enter or Space marks the box, sets `chosen` and moves on. The box is never unmarked here, and
// keys other than Up, Down and Esc are ignored.
int EditVoteBox(bool& chosen) {
  chosen = false;
  platform::console::SetTextAttr(kBright);
  uint8_t* cell = FormCell(platform::console::WhereX(), platform::console::WhereY());
  for (;;) {
    cell[1] = kBright;
    const FormKey key = ReadFormKey();
    if (IsExtended(key, kExtUp)) return -1;
    if (IsExtended(key, kExtDown)) return 1;
    if (key.character == kKeyEsc) return 0;
    if (key.character == kKeyEnter || key.character == kKeySpace) {
      cell[0] = kCheckMark;
      chosen = true;
      return 1;
    }
  }
}

int EditCheckBox() {
  uint8_t* cell = FormCell(platform::console::WhereX(), platform::console::WhereY());
  for (;;) {
    cell[1] = kBright;
    const FormKey key = ReadFormKey();
    if (IsExtended(key, kExtShiftTab) || IsExtended(key, kExtUp)) return -1;
    if (IsExtended(key, kExtDown) || key.character == kKeyTab || key.character == kKeyEnter) {
      return 1;
    }
    if (key.character == kKeyEsc) return 0;
    if (key.character == kKeySpace) {
      // Space toggles the mark and then moves on, like Tab.
      cell[0] = cell[0] == kCheckMark ? 0 : kCheckMark;
      return 1;
    }
  }
}

// A stop that holds no value: its cell is hidden, and any moving key, Space included, leaves it.
int EditAnchor() {
  uint8_t* cell = FormCell(platform::console::WhereX(), platform::console::WhereY());
  for (;;) {
    cell[1] = kHidden;
    const FormKey key = ReadFormKey();
    if (IsExtended(key, kExtShiftTab) || IsExtended(key, kExtUp)) return -1;
    if (IsExtended(key, kExtDown) || key.character == kKeyTab || key.character == kKeyEnter ||
        key.character == kKeySpace) {
      return 1;
    }
    if (key.character == kKeyEsc) return 0;
  }
}

int EditTextField(int width, bool digitsOnly) {
  const int x0 = platform::console::WhereX();
  const int y0 = platform::console::WhereY();
  const int end = x0 + width;  // the cursor may stand one past the last cell
  auto blank = [](const uint8_t* cell) { return cell[0] == 0 || cell[0] == ' '; };
  // Pulls the cells right of `x` one cell left; the last cell becomes an empty one.
  auto pullLeft = [&](int x) {
    for (int c = x; c < end - 1; ++c) {
      std::memcpy(FormCell(c, y0), FormCell(c + 1, y0), 2);
    }
    PutCell(end - 1, y0, 0, kNormal);
  };
  platform::console::SetTextAttr(kNormal);
  int x = x0;
  for (;;) {
    PutCursor(x, y0);
    // Only a cell inside the field gets the normal attribute; at `end` the cursor stands past it.
    if (x < end) FormCell(x, y0)[1] = kNormal;
    const FormKey key = ReadFormKey();
    if (key.character == 0) {
      switch (key.extended) {
        case kExtShiftTab:
        case kExtUp:
          return -1;
        case kExtDown:
          return 1;
        case kExtHome:
          x = x0;
          break;
        case kExtLeft:
          if (x > x0) --x;
          break;
        case kExtRight:
          if (x < end) ++x;
          break;
        case kExtEnd: {
          // Stops just past the last non-blank cell: a width-5 field holding "AB" followed by
          // blanks puts x at x0 + 2.
          int n = width;
          while (n > 0 && blank(FormCell(x0 + n - 1, y0))) --n;
          x = x0 + n;
          break;
        }
        case kExtDel:
          if (x < end) pullLeft(x);
          break;
        default:
          break;
      }
      continue;
    }
    const uint8_t c = key.character;
    if (c == kKeyTab || c == kKeyEnter) return 1;
    if (c == kKeyEsc) return 0;
    if (c == kKeyBackspace) {
      if (x > x0) pullLeft(--x);
      continue;
    }
    // Control characters are ignored, and so are non-digits in a digit field.
    if (c < 32 || (digitsOnly && (c < '0' || c > '9'))) continue;
    // A character is inserted only while the last cell is blank, so nothing is pushed out of the
    // field. For example, "AB_" with x at x0 and C typed becomes "CAB".
    if (x < end && blank(FormCell(end - 1, y0))) {
      for (int k = end - 1; k > x; --k) std::memcpy(FormCell(k, y0), FormCell(k - 1, y0), 2);
      PutCell(x, y0, c, kNormal);
      ++x;
    }
  }
}

CommandChoice RunCommandArea(CommandLook look, int firstDisplayRow) {
  // The covered rows are kept first, so that Esc and F8 can put them back.
  KeepRows(firstDisplayRow, false);
  if (look == CommandLook::kBox) {
    DrawBox(firstDisplayRow);
  } else {
    DrawBar(firstDisplayRow);
    // The command text goes only on a middle row that is on the page; any key other than F10, F8
    // and Esc is ignored.
    if (OnPage(ShownRow(firstDisplayRow + 1))) {
      PutText(kBarCommandColumn, ShownRow(firstDisplayRow + 1), kCommandText, kPrompt);
    }
  }
  ParkCursor();
  for (;;) {
    const FormKey key = ReadFormKey();
    if (IsExtended(key, kExtF10)) return CommandChoice::kAbort;  // the area stays
    if (key.character == kKeyEsc || IsExtended(key, kExtF8)) {
      KeepRows(firstDisplayRow, true);
      return key.character == kKeyEsc ? CommandChoice::kResume : CommandChoice::kSave;
    }
  }
}

void RunSaveDialog(const NameRule& rule, int firstDisplayRow, int rowsToWrite) {
  platform::console::SetTextAttr(kPrompt);
  KeepRows(firstDisplayRow, false);
  DrawBar(firstDisplayRow);
  // The bar's rows are on the page: the forms run with their views well above its end.
  const int row = std::min(ShownRow(firstDisplayRow + 1), kPageRows);
  std::string fileName;
  for (;;) {
    FillRow(row, ' ', kNormal);
    PutText(rule.promptColumn, row, rule.prompt, kPrompt);
    const std::string name = EnterName(rule, row);
    if (name.empty()) {
      FillRow(row, ' ', kNormal);
      WritePrompt(kMessageColumn, row, "Abort? [Y/N]");
      if (ReadChoice("YN") == 'Y') return;  // nothing saved, the bar stays
      continue;
    }
    // An alias gets the rule's extension; other names are used exactly as typed.
    fileName = rule.alias ? name + std::string(rule.extension) : name;
    // A name that is not yet taken ends the loop; a taken one asks whether to overwrite it.
    if (!platform::dos::Exists(fileName)) break;
    FillRow(row, ' ', kNormal);
    const int length = static_cast<int>(fileName.size());
    // The prompt starts at 40 - (length + 18) / 2: a 12-character name puts it at column 25.
    WritePrompt(40 - (length + 18) / 2, row, "Overwrite " + fileName + "? [Y/N/Abort]");
    const uint8_t answer = ReadChoice("ANY");
    if (answer == 'A') return;
    if (answer == 'Y') break;
  }
  KeepRows(firstDisplayRow, true);  // the bar is not part of the saved text
  if (WriteFormFile(fileName, rowsToWrite)) return;
  // The rows were already put back, so the bar is drawn again to carry the error message until a
  // key is pressed.
  DrawBar(firstDisplayRow);
  PutText(kMessageColumn, row, "I/O Error !", kPrompt);
  ParkCursor();
  ReadFormKey();
  // Typed-ahead keys are dropped, so they do not run on into the form.
  DiscardKeys();
  // The copy kept at the start of the dialog is still in rows 198..200, so the covered rows can be
  // put back a second time.
  KeepRows(firstDisplayRow, true);
}

// The file is put in place whole: the lines go into a new file that replaces the name only
// once all of them are written, so a save that fails keeps an older file of that name as it
// was and leaves no part of the new one.
bool WriteFormFile(const std::string& fileName, int rowCount) {
  platform::dos::FormFile file;
  if (!platform::dos::CreateFormFile(file, fileName)) return false;
  // At most 200 rows are written; a count of zero or less writes no lines and still commits the
  // file.
  const int rows = std::min(rowCount, kPageRows);
  for (int row = 1; row <= rows; ++row) {
    if (!platform::dos::WriteFormLine(file, RowText(row))) {
      // The first line that fails to write abandons the new file, and nothing more is written.
      platform::dos::AbandonFormFile(file);
      return false;
    }
  }
  return platform::dos::CommitFormFile(file);
}

}  // namespace skarnvale
