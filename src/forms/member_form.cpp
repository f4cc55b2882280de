#include "forms/member_form.h"

#include "forms/form_engine.h"

namespace skarnvale {

namespace {

enum class Kind { kAnchor, kCheckBox, kText, kEnd };

struct Field {
  int column;
  int row;
  Kind kind;
  int width;
};

// Fields 1..10; field 10 is where the view goes at the end, never edited.
// clang-format off
constexpr Field kFields[] = {
    {0, 0, Kind::kEnd, 0},  // fields count from 1
    {1, 1, Kind::kAnchor, 0},     {10, 34, Kind::kCheckBox, 0}, {10, 36, Kind::kCheckBox, 0},
    {10, 38, Kind::kCheckBox, 0}, {10, 40, Kind::kCheckBox, 0}, {27, 42, Kind::kText, 6},
    {30, 44, Kind::kText, 44},    {30, 46, Kind::kText, 44},    {30, 48, Kind::kText, 44},
    {1, 53, Kind::kEnd, 0},
};
// clang-format on
constexpr int kEndField = 10;
constexpr int kAreaDisplayRow = 23;

int Edit(const Field& field) {
  switch (field.kind) {
    case Kind::kAnchor:
      return EditAnchor();
    case Kind::kCheckBox:
      return EditCheckBox();
    default:
      return EditTextField(field.width, false);
  }
}

bool Marked(int f) {
  return FormCell(kFields[f].column, kFields[f].row)[0] == kCheckMark;
}

}  // namespace

void RunMemberForm(const uint8_t* item, int rowCount) {
  ShowForm(item, rowCount, true);
  int f = 1;
  for (;;) {
    if (CursorParked()) PutCursor(kFields[f].column, kFields[f].row);
    ScrollIntoView();
    int r = Edit(kFields[f]);
    // Fields 2 and 3 are a pair: marking one clears the other, and the move from a marked
    // field 2 passes over field 3.
    if ((f == 2 || f == 3) && r == 1 && Marked(f)) {
      FormCell(kFields[5 - f].column, kFields[5 - f].row)[0] = 0;
      if (f == 2) r = 2;
    }
    f += r;
    if (f < 1) f = 1;
    if (f >= kEndField) {
      ParkCursor();
      PutCursor(kFields[kEndField].column, kFields[kEndField].row);
      ScrollIntoView();
      r = 0;
      f = kEndField - 1;
    }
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
        RunSaveDialog(kMemberNameRule, kAreaDisplayRow, rowCount);
        return;
    }
  }
}

}  // namespace skarnvale
