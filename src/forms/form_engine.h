// The form engine shared by the three forms: a form screen copied into the 200-row text page,
// fields edited in place on the page, a view that scrolls smoothly to the field being edited,
// the command area, the save dialog and the saved text file. A form keeps no field values of
// its own: what stands on the page is what gets saved.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace skarnvale {

// A chosen box holds this character; a cleared box holds 0.
constexpr uint8_t kCheckMark = 251;

// Page rows above the first displayed row; a multiple of 3 while a form runs.
extern int ViewTop;

// ---- Keys ----
// A key as the forms read it: a character, or 0 and the extended code.
struct FormKey {
  uint8_t character = 0;
  uint8_t extended = 0;
};
constexpr uint8_t kKeyTab = 9;
constexpr uint8_t kKeySpace = 32;
constexpr uint8_t kExtShiftTab = 0x0F;
constexpr uint8_t kExtF8 = 0x42;
constexpr uint8_t kExtF10 = 0x44;
constexpr uint8_t kExtDel = 0x53;
FormKey ReadFormKey();  // waits for a key

// ---- Showing the form and moving the view ----
// Sets the cursor window, blacks the screen out, copies `rowCount` rows of the form (160 bytes
// each, at most the 200 rows of the page) to the top of the page, clearing the page first when
// `clearFirst`, and hides the cursor; then the form's own `touches`, the fade-in, and ViewTop 0.
void ShowForm(const uint8_t* screen, int rowCount, bool clearFirst,
              const std::function<void()>& touches = {});
// Scrolls the display three rows at a time, a scan line per 128 line periods, until the
// cursor's page row is shown between display rows 10 and 16 where possible.
void ScrollIntoView();
// The cursor window that reaches every page row: columns 1..81, rows 1..201.
void SetFormCursorWindow();
// Hides the cursor on column 80 of row 200, which no form shows.
void ParkCursor();
bool CursorParked();
// Puts the cursor on a page cell (column 1..80, row 1..200).
void PutCursor(int column, int row);
// The character byte of a page cell (the attribute follows it); the cell must lie on the page.
uint8_t* FormCell(int column, int row);

// ---- Field editors ----
// Each starts with the cursor on the field's first cell and returns the move: -1 the previous
// field, +1 the next, 0 the command area.
int EditVoteBox(bool& chosen);
int EditCheckBox();
int EditTextField(int width, bool digitsOnly);
int EditAnchor();

// ---- Command area and saving ----
enum class CommandLook { kBox, kBar };
enum class CommandChoice { kSave, kAbort, kResume };
// Draws the command area over display rows firstDisplayRow..+2 and waits for F8, F10 or Esc.
CommandChoice RunCommandArea(CommandLook look, int firstDisplayRow);

// How a form names its file, and its save prompt.
struct NameRule {
  bool alias;     // an alias with an extension; else a free name with full stops
  int maxLength;  // 8 for an alias, 12 for a free name
  std::string_view initialName;
  std::string_view extension;  // added to an alias
  std::string_view prompt;
  int promptColumn;
  int nameColumn;
};
extern const NameRule kVoteNameRule;
extern const NameRule kMemberNameRule;
extern const NameRule kApplicationNameRule;

// The save dialog on display rows firstDisplayRow..+2; when it returns the form ends, saved,
// abandoned or after an I/O error.
void RunSaveDialog(const NameRule& rule, int firstDisplayRow, int rowsToWrite);
// Writes page rows 1..rowCount as lines of text; true when the whole file landed.
bool WriteFormFile(const std::string& fileName, int rowCount);

}  // namespace skarnvale
