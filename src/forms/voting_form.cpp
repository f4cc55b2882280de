#include "forms/voting_form.h"

#include <algorithm>

#include "forms/form_engine.h"
#include "shell/keys.h"

namespace skarnvale {

namespace {

constexpr int kLastFormRow = 197;  // rows 198..200 are the SaveArea
constexpr int kAreaDisplayRow = 12;
constexpr uint8_t kBright = 0x0F;

// The header as the form uses it. What the archive holds is kept within the page: at most
// 197 rows, ten groups, 100 boxes in ascending groups, every box on a cell of the page.
struct Vote {
  int rows = 0;
  int column = 1;
  int groups = 0;
  std::array<int, kVoteBoxes + 1> boxRow{};  // [1..100]
  std::array<int, kVoteGroups + 1> groupEnd{};

  explicit Vote(const VoteHeader& h)
      : rows(std::min<int>(h.RowCount, kLastFormRow)),
        column(std::clamp<int>(h.BoxColumn, 1, 80)),
        groups(std::min<int>(h.GroupCount, kVoteGroups)) {
    for (int i = 1; i <= kVoteBoxes; ++i) boxRow[i] = std::clamp<int>(h.BoxRow[i - 1], 1, 200);
    for (int g = 1; g <= groups; ++g) {
      groupEnd[g] = std::clamp<int>(h.GroupEnd[g], groupEnd[g - 1], kVoteBoxes);
    }
  }

  int boxes() const { return groupEnd[groups]; }
  int GroupOf(int box) const {
    int g = 1;
    while (g < groups && box > groupEnd[g]) ++g;
    return g;
  }
  // Position 0 is the page's first cell; position i is box i.
  void PutCursorOn(int p) const {
    if (p == 0) {
      PutCursor(1, 1);
    } else {
      PutCursor(column, boxRow[p]);
    }
  }
};

// The top position takes the keys that move and Esc.
int TopPosition() {
  for (;;) {
    const FormKey key = ReadFormKey();
    if (key.character == 0 && key.extended == kExtUp) return -1;
    if ((key.character == 0 && key.extended == kExtDown) || key.character == kKeyEnter ||
        key.character == kKeySpace) {
      return 1;
    }
    if (key.character == kKeyEsc) return 0;
  }
}

}  // namespace

void RunVotingForm(const uint8_t* item) {
  const Vote vote(DecodeVoteHeader(item));
  const int n = vote.boxes();
  ShowForm(item + kVoteHeaderBytes, vote.rows, true, [&] {
    // The first cell is an empty black one, and every box is bright from the start.
    FormCell(1, 1)[0] = 0;
    FormCell(1, 1)[1] = 0;
    for (int i = 1; i <= n; ++i) FormCell(vote.column, vote.boxRow[i])[1] = kBright;
  });
  int p = 0;
  for (;;) {
    vote.PutCursorOn(p);
    ScrollIntoView();
    int r = 0;
    if (p >= 1) {
      bool chosen = false;
      r = EditVoteBox(chosen);
      if (chosen) {
        // One mark per group: the others are cleared and the move goes on to the next group.
        const int g = vote.GroupOf(p);
        for (int i = vote.groupEnd[g - 1] + 1; i <= vote.groupEnd[g]; ++i) {
          if (i != p) FormCell(vote.column, vote.boxRow[i])[0] = 0;
        }
        p = vote.groupEnd[g];
      }
    } else {
      r = TopPosition();
    }
    p = std::max(p + r, 0);
    if (p > n) {
      p = n;
      r = 0;
      vote.PutCursorOn(p);
      ScrollIntoView();
    }
    if (r != 0) {
      ParkCursor();
      continue;
    }
    switch (RunCommandArea(CommandLook::kBox, kAreaDisplayRow)) {
      case CommandChoice::kResume:
        continue;
      case CommandChoice::kAbort:
        return;
      case CommandChoice::kSave:
        RunSaveDialog(kVoteNameRule, kAreaDisplayRow, vote.rows);
        return;
    }
  }
}

}  // namespace skarnvale
