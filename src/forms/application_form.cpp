#include "forms/application_form.h"

#include <algorithm>
#include <cstring>

#include "forms/form_engine.h"
#include "platform/vga.h"

namespace skarnvale {

namespace {

enum class Kind { kText, kDigits, kCheckBox };

struct Field {
  int column;
  int row;
  Kind kind;
  int width;
};

constexpr int kFirstGridField = 7;  // fields 7..30: six grid rows of four
constexpr int kLastGridField = 30;
constexpr int kFirstGridRow = 16;
constexpr int kFirstLine = 33;  // fields 33..100: the text area's lines
constexpr int kLastLine = 100;
constexpr int kLineColumn = 22;
constexpr int kFirstLineRow = 41;
constexpr int kLineWidth = 52;
constexpr int kBorderColumn = 18;
constexpr int kAreaDisplayRow = 12;
constexpr size_t kRowBytes = 160;

constexpr uint8_t kNormal = 0x07;
constexpr uint8_t kBorder = 0x08;
constexpr uint8_t kVerticalLine = 179;

// Fields 1..32 at their fixed places; the lines of the text area follow from field 33.
// clang-format off
constexpr Field kFields[] = {
    {0, 0, Kind::kText, 0},  // fields count from 1
    {21, 3, Kind::kText, 54},     {21, 7, Kind::kText, 54},
    {22, 11, Kind::kCheckBox, 0}, {37, 11, Kind::kCheckBox, 0},
    {22, 12, Kind::kDigits, 2},   {37, 12, Kind::kDigits, 3},
    {22, 16, Kind::kCheckBox, 0}, {35, 16, Kind::kCheckBox, 0}, {49, 16, Kind::kCheckBox, 0},
    {62, 16, Kind::kCheckBox, 0}, {22, 17, Kind::kCheckBox, 0}, {35, 17, Kind::kCheckBox, 0},
    {49, 17, Kind::kCheckBox, 0}, {62, 17, Kind::kCheckBox, 0}, {22, 18, Kind::kCheckBox, 0},
    {35, 18, Kind::kCheckBox, 0}, {49, 18, Kind::kCheckBox, 0}, {62, 18, Kind::kCheckBox, 0},
    {22, 19, Kind::kCheckBox, 0}, {35, 19, Kind::kCheckBox, 0}, {49, 19, Kind::kCheckBox, 0},
    {62, 19, Kind::kCheckBox, 0}, {22, 20, Kind::kCheckBox, 0}, {35, 20, Kind::kCheckBox, 0},
    {49, 20, Kind::kCheckBox, 0}, {62, 20, Kind::kCheckBox, 0}, {22, 21, Kind::kCheckBox, 0},
    {35, 21, Kind::kDigits, 2},   {49, 21, Kind::kDigits, 2},   {62, 21, Kind::kDigits, 3},
    {21, 25, Kind::kText, 57},    {21, 29, Kind::kText, 57},
};
// clang-format on

Field FieldOf(int f) {
  if (f >= kFirstLine)
    return {kLineColumn, kFirstLineRow + f - kFirstLine, Kind::kText, kLineWidth};
  return kFields[f];
}

int Edit(const Field& field) {
  switch (field.kind) {
    case Kind::kCheckBox:
      return EditCheckBox();
    case Kind::kDigits:
      return EditTextField(field.width, true);
    default:
      return EditTextField(field.width, false);
  }
}

bool Marked(int column, int row) {
  return FormCell(column, row)[0] == kCheckMark;
}

bool IsGridEntry(int f) {
  return f >= kFirstGridField && f <= kLastGridField && (f - kFirstGridField) % 4 != 0;
}
int GridRow(int f) {
  return kFirstGridRow + (f - kFirstGridField) / 4;
}

bool LineEmpty(int f) {
  const int row = FieldOf(f).row;
  for (int c = kLineColumn; c < kLineColumn + kLineWidth; ++c) {
    const uint8_t ch = FormCell(c, row)[0];
    if (ch != 0 && ch != ' ') return false;
  }
  return true;
}

uint8_t* PageRow(int row) {
  return platform::TextMemory() + static_cast<size_t>(row - 1) * kRowBytes;
}

// Line f goes: the four rows below it move up one row.
void RemoveLine(int f) {
  const int row = FieldOf(f).row;
  std::memmove(PageRow(row), PageRow(row + 1), 4 * kRowBytes);
}

// Line f comes: the three rows from its row move down one row, and it starts empty with the
// area's border on its left.
void AddLine(int f) {
  const int row = FieldOf(f).row;
  std::memmove(PageRow(row + 1), PageRow(row), 3 * kRowBytes);
  for (int c = 1; c <= 80; ++c) {
    FormCell(c, row)[0] = 0;
    FormCell(c, row)[1] = kNormal;
  }
  FormCell(kBorderColumn, row)[0] = kVerticalLine;
  FormCell(kBorderColumn, row)[1] = kBorder;
}

}  // namespace

void RunApplicationForm(const uint8_t* item, int rowCount) {
  ShowForm(item, rowCount, false);
  int f = 1;
  int lastLine = kFirstLine;
  for (;;) {
    if (CursorParked()) PutCursor(FieldOf(f).column, FieldOf(f).row);
    ScrollIntoView();
    int r = Edit(FieldOf(f));

    // Fields 3 and 4 are a pair: marking one clears the other, and the move from a marked
    // field 3 passes over field 4.
    if ((f == 3 || f == 4) && r == 1 && Marked(kFields[f].column, kFields[f].row)) {
      FormCell(kFields[7 - f].column, kFields[7 - f].row)[0] = 0;
      if (f == 3) r = 2;
    }

    // The text area: an empty last line goes when the reader moves up from it (never the
    // first), and a line comes when the reader moves down past the last one (up to line 100).
    if (f >= kFirstLine) {
      if (r == -1 && f > kFirstLine && f == lastLine && LineEmpty(f)) {
        RemoveLine(f);
        lastLine = f - 1;
      }
      if (f + r > lastLine && f + r <= kLastLine) {
        AddLine(f + r);
        lastLine = f + r;
      }
    }

    // A grid row whose first box is not marked holds no entries.
    if (f >= kFirstGridField && f <= kLastGridField && !Marked(kLineColumn, GridRow(f))) {
      const int row = GridRow(f);
      for (int c : {35, 49, 62}) FormCell(c, row)[0] = 0;
      if (f >= 27) {
        for (int c : {36, 50, 63, 64}) FormCell(c, row)[0] = 0;
      }
    }

    // Up from a grid row's first box (or from field 31) lands on the first box of the row
    // above; the entries of rows whose first box is not marked are passed over.
    if (r == -1 && f >= kFirstGridField && f <= 31 && (f - kFirstGridField) % 4 == 0) f -= 3;
    f += r;
    while (r != 0 && IsGridEntry(f) && !Marked(kLineColumn, GridRow(f))) f += r;
    f = std::clamp(f, 1, kLastLine);

    if (r != 0) {
      ParkCursor();
      continue;
    }
    switch (RunCommandArea(CommandLook::kBar, kAreaDisplayRow)) {
      case CommandChoice::kResume:
        ParkCursor();
        continue;
      case CommandChoice::kAbort:
        return;
      case CommandChoice::kSave:
        RunSaveDialog(kApplicationNameRule, kAreaDisplayRow, rowCount + lastLine - kFirstLine);
        return;
    }
  }
}

}  // namespace skarnvale
