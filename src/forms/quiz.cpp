#include "forms/quiz.h"

#include <cstring>
#include <string>
#include <string_view>

#include "display/display_driver.h"
#include "forms/form_engine.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/vga.h"
#include "shell/keys.h"
#include "shell/startup.h"

namespace skarnvale {
namespace {

namespace console = platform::console;

constexpr int kRowBytes = 160;
constexpr int kPageRows = 200;
constexpr int kPauseLines = 64;  // horizontal retraces before each scan-line step
constexpr int kCentreRow = 13;   // the display row a review puts its question's row on

// Save areas: 0-based page rows below the quiz text.
constexpr int kPromptSaveRow = 197;  // 3 rows
constexpr int kScoreSaveRow = 195;   // 5 rows
constexpr int kReviewSaveRow = 175;  // 25 rows

constexpr uint8_t kFrame = 0x07;
constexpr uint8_t kBright = 0x0F;
constexpr uint8_t kMessage = 0x0C;

const std::string kHorizontalLine(80, '\xC4');
const std::string kBlankRow(80, ' ');

QuizHeader header;
int QuizPos = 0;    // 0: the top of the text; 1..40: an answer box
int move = 0;       // -1, 0, +1
bool done = false;  // F10, or a move past box 40

bool IsExtended(FormKey key, uint8_t code) {
  return key.character == 0 && key.extended == code;
}

uint8_t* PageRow(int row) {
  return platform::TextMemory() + static_cast<size_t>(row) * kRowBytes;
}

// The character byte of a cell of the page (1-based), or null for a cell outside it: a header
// outside the data model may name any row or column.
uint8_t* PageCell(int column, int row) {
  if (column < 1 || column > 80 || row < 1 || row > kPageRows) return nullptr;
  return TextCell(column, row);
}

uint8_t* BoxCell(int box) {
  if (box < 1 || box > kQuizBoxes) return nullptr;
  return PageCell(header.BoxColumn, header.AnswerRow[static_cast<size_t>(box - 1)]);
}

bool IsTicked(int box) {
  const uint8_t* cell = BoxCell(box);
  return cell && *cell == kCheckMark;
}

void PutCursorOnBox(int box) {
  console::GotoXY(header.BoxColumn, header.AnswerRow[static_cast<size_t>(box - 1)]);
}

// Copies `count` displayed rows from display row `first` (1-based) to the save area at the
// 0-based page row `saveRow`, or back. Rows that would lie outside the page are left alone.
void CopyDisplayRows(int first, int count, int saveRow, bool toSaveArea) {
  for (int i = 0; i < count; ++i) {
    const int shown = ViewTop + first - 1 + i;
    const int saved = saveRow + i;
    if (shown < 0 || shown >= kPageRows) continue;
    if (toSaveArea) {
      std::memmove(PageRow(saved), PageRow(shown), kRowBytes);
    } else {
      std::memmove(PageRow(shown), PageRow(saved), kRowBytes);
    }
  }
}

// Writes at a column of a display row in the text attribute.
void WriteAt(int column, int displayRow, std::string_view text) {
  const int row = ViewTop + displayRow;
  if (row < 1 || row > kPageRows) return;
  console::GotoXY(column, row);
  console::Write(text);
}

// A single-line box in attribute 07h over display rows first..first + innerRows + 1.
void DrawBox(int column, int firstDisplayRow, int width, int innerRows) {
  console::SetTextAttr(kFrame);
  const auto inner = static_cast<size_t>(width - 2);
  WriteAt(column, firstDisplayRow, "\xDA" + std::string(inner, '\xC4') + "\xBF");
  for (int i = 1; i <= innerRows; ++i) {
    WriteAt(column, firstDisplayRow + i, "\xB3" + std::string(inner, ' ') + "\xB3");
  }
  WriteAt(column, firstDisplayRow + innerRows + 1, "\xC0" + std::string(inner, '\xC4') + "\xD9");
}

void WaitKeyAndDiscard() {
  ParkCursor();
  platform::ReadKey();
  DiscardKeys();
}

void PauseThenSetDisplayStart(int row, int scanLine) {
  for (int i = 0; i < kPauseLines; ++i) WaitHorizontalRetrace();
  SetDisplayStart(row, scanLine);
}

void Start(const uint8_t* item) {
  header = DecodeQuizHeader(item);
  SetFormCursorWindow();
  CurrentPalette.fill(0);
  LoadPalette();
  BuildTextPalette();
  std::memset(PageRow(0), 0, kPageRows * kRowBytes);
  // No more rows than the page holds, whatever the header says.
  const int rows = header.RowCount < kPageRows ? header.RowCount : kPageRows;
  std::memcpy(PageRow(0), item + kQuizHeaderBytes, static_cast<size_t>(rows) * kRowBytes);
  for (int row = 0; row < rows; ++row) {
    PageRow(row)[0] = 0;
    PageRow(row)[1] = 0;
  }
  for (int box = 1; box <= kQuizBoxes; ++box) {
    if (uint8_t* cell = BoxCell(box)) {
      cell[0] = 0;
      cell[1] = kBright;
    }
  }
  ParkCursor();
  FadeInPalette();
  ViewTop = 0;
  QuizPos = 0;
  done = false;
}

// At the top of the text there is no box: the keys only move or open a prompt.
void ReadTopKey() {
  for (;;) {
    FormKey key = ReadFormKey();
    if (IsExtended(key, kExtF10)) {
      move = 0;
      done = true;
      return;
    }
    if (IsExtended(key, kExtUp)) {
      move = -1;
      return;
    }
    if (IsExtended(key, kExtDown) || key.character == kKeyEnter || key.character == kKeySpace) {
      move = 1;
      return;
    }
    if (key.character == kKeyEsc) {
      move = 0;
      return;
    }
  }
}

// A question ticked: its other boxes are cleared, and the next move lands on the first box of
// the next question.
void KeepOneAnswer() {
  const int k = (QuizPos - 1) % 4 + 1;
  const int first = QuizPos - k + 1;
  for (int box = first; box < first + 4; ++box) {
    if (box == QuizPos) continue;
    if (uint8_t* cell = BoxCell(box)) cell[0] = 0;
  }
  QuizPos = QuizPos - k + 4;
}

// The yes/no box over display rows 12 to 14; the key that ended it: Esc, "N" or "Y".
uint8_t Prompt() {
  if (done) {
    DrawBox(28, 12, 25, 1);
    console::SetTextAttr(kMessage);
    WriteAt(30, 13, " Are you done? (Y/N) ");
  } else {
    DrawBox(24, 12, 33, 1);
    console::SetTextAttr(kMessage);
    WriteAt(26, 13, " Do you want to abort? (Y/N) ");
  }
  ParkCursor();
  for (;;) {
    uint8_t key = UpperCase(platform::ReadKey());
    if (key == 0) {
      platform::ReadKey();
      continue;
    }
    if (key == kKeyEsc || key == 'N' || key == 'Y') return key;
  }
}

char Letter(int answer) {
  return static_cast<char>('A' + answer - 1);
}

std::string Quoted(char letter) {
  return std::string("\"") + letter + "\"  ";
}

void Review(int q, int given) {
  const auto i = static_cast<size_t>(q - 1);
  const int lq = header.ReviewOffset[i];
  console::GotoXY(1, header.AnswerRow[static_cast<size_t>(4 * q - 4)] - lq + 2);
  CentreView();
  CopyDisplayRows(1, 25, kReviewSaveRow, true);

  console::SetTextAttr(kFrame);
  WriteAt(1, 6, kHorizontalLine);
  console::SetTextAttr(kMessage);
  WriteAt(1, 7, kBlankRow);
  WriteAt(26, 7, "        You missed #" + std::to_string(q) + ":       " + (q < 10 ? " " : ""));
  console::SetTextAttr(kFrame);
  WriteAt(1, 8, kHorizontalLine);

  WriteAt(1, 16 + lq, kHorizontalLine);
  console::SetTextAttr(kMessage);
  WriteAt(1, 17 + lq, kBlankRow);
  WriteAt(1, 18 + lq, kBlankRow);
  WriteAt(26, 17 + lq,
          given == 0 ? std::string("  You didn't give an answer. ")
                     : " The answer you gave was " + Quoted(Letter(given)));
  WriteAt(26, 18 + lq, "  The correct answer was " + Quoted(Letter(header.CorrectAnswer[i])));
  console::SetTextAttr(kFrame);
  WriteAt(1, 19 + lq, kHorizontalLine);

  WaitKeyAndDiscard();
  CopyDisplayRows(1, 25, kReviewSaveRow, false);
}

void ShowResults() {
  int score = 0;
  int given[kQuizQuestions] = {};
  for (int q = 1; q <= kQuizQuestions; ++q) {
    const int first = 4 * q - 3;
    if (IsTicked(first - 1 + header.CorrectAnswer[static_cast<size_t>(q - 1)])) {
      ++score;
      given[q - 1] = -1;
      continue;
    }
    for (int answer = 1; answer <= 4; ++answer) {
      if (IsTicked(first - 1 + answer)) given[q - 1] = answer;
    }
  }

  console::SetTextAttr(kMessage);
  for (int q = 1; q <= kQuizQuestions; ++q) {
    if (given[q - 1] >= 0) Review(q, given[q - 1]);
  }

  CopyDisplayRows(11, 5, kScoreSaveRow, true);
  DrawBox(24, 11, 34, 3);
  console::SetTextAttr(kMessage);
  WriteAt(26, 12,
          "       You scored " + std::to_string(score) + "/10.      " + (score < 10 ? " " : ""));
  WriteAt(26, 14, "  Press a key to continue...  ");
  WaitKeyAndDiscard();
  CopyDisplayRows(11, 5, kScoreSaveRow, false);
}

}  // namespace

bool EditQuizBox() {
  console::SetTextAttr(kBright);
  for (;;) {
    uint8_t* cell = PageCell(console::WhereX(), console::WhereY());
    if (cell) cell[1] = kBright;
    FormKey key = ReadFormKey();
    if (key.character == 0) {
      if (key.extended == kExtF10) {
        done = true;
        move = 0;
        return false;
      }
      if (key.extended == kExtUp) {
        move = -1;
        return false;
      }
      if (key.extended == kExtDown) {
        move = 1;
        return false;
      }
      continue;
    }
    if (key.character == kKeyEsc) {
      move = 0;
      return false;
    }
    if (key.character == kKeyEnter || key.character == kKeySpace) {
      if (cell) cell[0] = kCheckMark;
      move = 1;
      return true;
    }
  }
}

void CentreView() {
  int before;
  do {
    before = ViewTop;
    if (console::WhereY() - ViewTop < kCentreRow && ViewTop > 0) {
      --ViewTop;
      for (int s = 15; s >= 0; --s) PauseThenSetDisplayStart(ViewTop, s);
    }
    if (console::WhereY() - ViewTop > kCentreRow) {
      for (int j = 1; j <= 16; ++j) PauseThenSetDisplayStart(ViewTop + j / 16, j % 16);
      ++ViewTop;
    }
  } while (ViewTop != before);
}

void Quiz(const uint8_t* item) {
  Start(item);
  for (;;) {
    if (QuizPos == 0) {
      console::GotoXY(1, 1);
    } else {
      PutCursorOnBox(QuizPos);
    }
    ScrollIntoView();

    if (QuizPos > 0) {
      if (EditQuizBox()) KeepOneAnswer();
    } else {
      ReadTopKey();
    }

    QuizPos += move;
    if (QuizPos < 0) QuizPos = 0;
    if (QuizPos > kQuizBoxes) {
      QuizPos = kQuizBoxes;
      PutCursorOnBox(QuizPos);
      move = 0;
      ScrollIntoView();
      done = true;
    }
    if (move != 0) {
      ParkCursor();
      continue;
    }

    const int cursorX = console::WhereX(), cursorY = console::WhereY();
    CopyDisplayRows(12, 3, kPromptSaveRow, true);
    console::SetTextAttr(kFrame);
    const uint8_t key = Prompt();
    if (!done && key == 'Y') return;
    CopyDisplayRows(12, 3, kPromptSaveRow, false);
    console::GotoXY(cursorX, cursorY);
    done = false;
    if (key == 'Y') {
      ShowResults();
      return;
    }
  }
}

}  // namespace skarnvale
