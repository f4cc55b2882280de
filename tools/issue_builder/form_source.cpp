/*
 * Turns a form's drawing into the item the reader loads: LoadFormItem reads the screen, and
 * FormItem picks one builder per kind. The voting form and the quiz find their marks with Marks,
 * check them against the reader's limits, encode a header from their rows and append the drawing's
 * cells with every mark blanked. The member and application forms are only checked, by CheckFields
 * against fixed field positions, and are returned as drawn. Each refusal goes through Fail with a
 * place from Cell or Row, so the message points at the offending cell or row.
 */
#include "issue_builder/form_source.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "forms/quiz.h"
#include "forms/voting_form.h"
#include "issue_builder/build_error.h"

namespace issue_builder {
namespace {

constexpr uint8_t kBlank = 0x20;

constexpr int kMaxVoteBoxes = skarnvale::kVoteBoxes;
constexpr int kMaxVoteGroups = skarnvale::kVoteGroups;

// A cell the reader may type into or tick: never written, or a blank.
bool IsBlank(uint8_t c) {
  return c == 0x00 || c == kBlank;
}

// A cell of the drawing, named as an editor finds it: "FILE:LINE:COLUMN" in a text file,
// whose lines are the rows, else "FILE: row R, column C".
std::string Cell(const FormDrawing& drawing, int row, int column) {
  // In a text drawing the row is the line number, so row 12, column 5 of "a.txt" becomes
  // "a.txt:12:5".
  if (drawing.text) return At(drawing.name, row) + ":" + std::to_string(column);
  return drawing.name + ": row " + std::to_string(row) + ", column " + std::to_string(column);
}
std::string Row(const FormDrawing& drawing, int row) {
  if (drawing.text) return At(drawing.name, row);
  return drawing.name + ": row " + std::to_string(row);
}

struct Position {
  int row, column;
};

// Every cell holding one of the marks, down the page and along each row.
std::vector<Position> Marks(const Screen& screen, std::initializer_list<uint8_t> marks) {
  // Rows and columns are 1-based and the scan runs row by row, left to right, so marks come out in
  // reading order; VoteItem and QuizItem number questions and answers by that order.
  std::vector<Position> found;
  for (int row = 1; row <= screen.Rows(); ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      if (std::find(marks.begin(), marks.end(), screen.Character(row, column)) != marks.end()) {
        found.push_back({row, column});
      }
    }
  }
  return found;
}

void Blank(std::vector<uint8_t>& cells, Position at) {
  // Each row takes kRowBytes bytes, two per cell with the character first; row 2, column 3 is byte
  // kRowBytes + 4. Only the character byte is replaced, and the attribute stays.
  cells[static_cast<size_t>((at.row - 1) * kRowBytes + (at.column - 1) * 2)] = kBlank;
}

void CheckRowLimit(const FormDrawing& drawing, int limit, const std::string& why) {
  if (drawing.screen.Rows() > limit) {
    // The place named is the first row past the limit, even when the drawing reaches further.
    Fail(Row(drawing, limit + 1),
         "the drawing reaches row " + std::to_string(drawing.screen.Rows()) + "; " + why);
  }
}

constexpr const char* kFormRowsWhy =
    "a form ends at row 197 (the reader keeps rows 198 to 200 of the page to save what its "
    "command area and save bar cover)";

// All boxes in the column of the first one.
int BoxColumn(const FormDrawing& drawing, const std::vector<Position>& boxes) {
  // Takes at least one box, since front() is read; both callers check the count before calling.
  for (const Position& box : boxes) {
    if (box.column != boxes.front().column) {
      Fail(Cell(drawing, box.row, box.column),
           "a box in column " + std::to_string(box.column) + ", but the first box (row " +
               std::to_string(boxes.front().row) + ") is in column " +
               std::to_string(boxes.front().column) + "; every box stands in one column");
    }
  }
  return boxes.front().column;
}

std::vector<uint8_t> VoteItem(const FormDrawing& drawing) {
  const Screen& screen = drawing.screen;
  CheckRowLimit(drawing, kMaxFormRows, kFormRowsWhy);
  const std::vector<Position> boxes = Marks(screen, {kBoxMark});
  if (boxes.empty()) {
    Fail(drawing.name, "the voting form has no boxes; mark each answer box with ■");
  }
  const int column = BoxColumn(drawing, boxes);
  if (boxes.front().row == 1 && column == 1) {
    Fail(Cell(drawing, 1, 1), "the form's first cell is where the reader starts, not a box");
  }
  // Checked after the column test; the box named is the first one past kMaxVoteBoxes in reading
  // order, and the limit also bounds the BoxRow writes below.
  if (boxes.size() > kMaxVoteBoxes) {
    const Position& extra = boxes[kMaxVoteBoxes];
    Fail(Cell(drawing, extra.row, extra.column),
         "box 101: a voting form has at most " + std::to_string(kMaxVoteBoxes) + " boxes");
  }
  skarnvale::VoteHeader header;
  header.RowCount = static_cast<uint16_t>(screen.Rows());
  header.BoxColumn = static_cast<uint16_t>(column);
  // GroupEnd holds running box counts, so question g has boxes GroupEnd[g-1] to GroupEnd[g]-1;
  // boxes on rows 5, 6, 7 and then 10, 11 give GroupEnd {0, 3, 5} and GroupCount 2.
  size_t groups = 0;  // header.GroupEnd[0] stays 0
  for (size_t i = 0; i < boxes.size(); ++i) {
    // A row without a box ends a question.
    if (i > 0 && boxes[i].row != boxes[i - 1].row + 1) {
      header.GroupEnd[++groups] = static_cast<uint16_t>(i);
      // After the increment, groups counts the questions already ended, so reaching kMaxVoteGroups
      // means one more is starting; refusing it here keeps the final GroupEnd write below at index
      // kMaxVoteGroups or less.
      if (groups == kMaxVoteGroups) {
        Fail(Cell(drawing, boxes[i].row, boxes[i].column),
             "question 11 starts here; a voting form has at most 10 questions (each question's "
             "boxes stand on consecutive rows)");
      }
    }
    header.BoxRow[i] = static_cast<uint16_t>(boxes[i].row);
  }
  header.GroupEnd[++groups] = static_cast<uint16_t>(boxes.size());
  header.GroupCount = static_cast<uint16_t>(groups);
  // The item is the encoded header followed by a copy of the page's cells with each ■ replaced by
  // a blank.
  std::vector<uint8_t> item(skarnvale::kVoteHeaderBytes);
  skarnvale::EncodeVoteHeader(header, item.data());
  std::vector<uint8_t> cells = screen.cells;
  for (const Position& box : boxes) Blank(cells, box);
  item.insert(item.end(), cells.begin(), cells.end());
  return item;
}

// The member and application forms' fields, where the reader puts the cursor and types.
struct Field {
  // The number is used only in messages; column and row are 1-based, and width counts cells to the
  // right from column.
  int number, column, row, width;  // width 0: a position the cursor only stands on
};

void CheckFields(const FormDrawing& drawing, const char* form, const std::vector<Field>& fields) {
  const Screen& screen = drawing.screen;
  for (const Field& field : fields) {
    const std::string which =
        std::string("field ") + std::to_string(field.number) + " of the " + form;
    if (field.row > screen.Rows()) {
      Fail(drawing.name, which + " is on row " + std::to_string(field.row) +
                             ", below the drawing's " + std::to_string(screen.Rows()) + " rows");
    }
    // For a width-0 field this loop runs no times, so only its row is checked against the drawing.
    for (int column = field.column; column < field.column + field.width; ++column) {
      if (!IsBlank(screen.Character(field.row, column))) {
        Fail(Cell(drawing, field.row, column),
             which + " takes columns " + std::to_string(field.column) + " to " +
                 std::to_string(field.column + field.width - 1) + " of row " +
                 std::to_string(field.row) +
                 "; they must be blank, the reader types or ticks there");
      }
    }
  }
}

std::vector<uint8_t> MemberItem(const FormDrawing& drawing) {
  CheckRowLimit(drawing, kMaxFormRows, kFormRowsWhy);
  // Entries are {number, column, row, width}: field 7 takes columns 30 to 73 of row 44, and fields
  // 1 and 10 are cursor stops only.
  CheckFields(drawing, "member form",
              {{1, 1, 1, 0},
               {2, 10, 34, 1},
               {3, 10, 36, 1},
               {4, 10, 38, 1},
               {5, 10, 40, 1},
               {6, 27, 42, 6},
               {7, 30, 44, 44},
               {8, 30, 46, 44},
               {9, 30, 48, 44},
               {10, 1, 53, 0}});
  return drawing.screen.cells;
}

// The application form's text area starts with one line at row 41 and grows a line at a time
// by pushing the three rows below it down: it may take 67 rows more.
constexpr int kTextAreaRow = 41;
constexpr int kTextAreaWidth = 52;
constexpr int kTextAreaGrowth = 67;
constexpr int kRowsCarried = 3;

std::vector<uint8_t> ApplicationItem(const FormDrawing& drawing) {
  const Screen& screen = drawing.screen;
  // The drawing may take at most 197 - 67 = 130 rows, so that after 67 more lines of text it still
  // ends within kMaxFormRows.
  CheckRowLimit(drawing, kMaxFormRows - kTextAreaGrowth,
                "the text area can grow by " + std::to_string(kTextAreaGrowth) +
                    " rows and a form ends at row 197 (the reader keeps rows 198 to 200 to save "
                    "what its command area and save bar cover)");
  std::vector<Field> fields = {{1, 21, 3, 54}, {2, 21, 7, 54}, {3, 22, 11, 1},
                               {4, 37, 11, 1}, {5, 22, 12, 2}, {6, 37, 12, 3}};
  const std::array<int, 4> grid_columns = {22, 35, 49, 62};
  // A grid of five rows (16 to 20) by four columns gives fields 7 to 26, numbered along each row:
  // i = 2, j = 2 is field 15 at column 49 of row 18.
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 4; ++j) {
      fields.push_back({7 + 4 * i + j, grid_columns[static_cast<size_t>(j)], 16 + i, 1});
    }
  }
  fields.insert(fields.end(), {{27, 22, 21, 1},
                               {28, 35, 21, 2},
                               {29, 49, 21, 2},
                               {30, 62, 21, 3},
                               {31, 21, 25, 57},
                               {32, 21, 29, 57},
                               {33, 22, kTextAreaRow, kTextAreaWidth}});
  CheckFields(drawing, "application form", fields);
  // What lies further below is overwritten as the text area grows.
  for (int row = kTextAreaRow + kRowsCarried + 1; row <= screen.Rows(); ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      if (!IsBlank(screen.Character(row, column))) {
        Fail(Cell(drawing, row, column),
             "the application form's text area (row 41) pushes only the three rows below it "
             "down as it grows; from row 45 on, the drawing must be blank");
      }
    }
  }
  return screen.cells;
}

std::vector<uint8_t> QuizItem(const FormDrawing& drawing) {
  using skarnvale::kQuizBoxes;
  using skarnvale::kQuizQuestions;
  const Screen& screen = drawing.screen;
  CheckRowLimit(drawing, skarnvale::kQuizMaxRows,
                "the quiz ends at row 175 (the reader keeps rows 176 to 200 of the page for its "
                "reviews and prompts)");
  // Both marks count as boxes; in reading order, boxes 4q-4 to 4q-1 are question q's answers A to
  // D.
  const std::vector<Position> boxes = Marks(screen, {kBoxMark, kCorrectMark});
  if (boxes.size() != kQuizBoxes) {
    // With too many boxes, the first extra one is named; with too few, only the file can be named.
    Fail(boxes.size() > kQuizBoxes ? Cell(drawing, boxes[kQuizBoxes].row, boxes[kQuizBoxes].column)
                                   : drawing.name,
         "the quiz has " + std::to_string(boxes.size()) +
             " boxes; it needs 40, four answers (A to D) for each of ten questions, each box "
             "marked ■, the right answer's √");
  }
  const int column = BoxColumn(drawing, boxes);
  if (column == 1) {
    Fail(Cell(drawing, boxes.front().row, 1),
         "the boxes are in column 1, which the reader blanks on every row of the quiz");
  }
  // Every ? in column 1 is collected here; each must later be taken by exactly one question, or
  // the drawing is refused.
  std::vector<Position> starts;
  for (int row = 1; row <= screen.Rows(); ++row) {
    if (screen.Character(row, 1) == kQuestionMark) starts.push_back({row, 1});
  }
  std::vector<int> used;  // the rows of the ? marks that start a question
  skarnvale::QuizHeader header;
  header.RowCount = static_cast<uint16_t>(screen.Rows());
  header.BoxColumn = static_cast<uint16_t>(column);
  for (int q = 1; q <= kQuizQuestions; ++q) {
    const auto box = [&](int k) { return boxes[static_cast<size_t>(4 * q - 4 + k)]; };
    const Position first = box(0);
    const std::string question = "question " + std::to_string(q);
    int correct = 0;
    for (int k = 0; k < 4; ++k) {
      header.AnswerRow[static_cast<size_t>(4 * q - 4 + k)] = static_cast<uint16_t>(box(k).row);
      // Only a √ box sets correct, which is stored as 1 to 4 for answers A to D.
      if (screen.Character(box(k).row, column) != kCorrectMark) continue;
      if (correct != 0) {
        Fail(Cell(drawing, box(k).row, column),
             question + " has a second right answer (√); mark one, the others ■");
      }
      correct = k + 1;
    }
    if (correct == 0) {
      Fail(Cell(drawing, first.row, column),
           question + " (boxes from here) has no right answer; mark its box √");
    }
    header.CorrectAnswer[static_cast<size_t>(q - 1)] = static_cast<uint16_t>(correct);
    // With a first answer on row 50, the last answer may stand on row 54 at most.
    if (box(3).row > first.row + 4) {
      Fail(Cell(drawing, box(3).row, column),
           question + "'s last answer is " + std::to_string(box(3).row - first.row) +
               " rows below its first; its review shows five rows of answers");
    }
    // The question's text starts at the `?` row between the previous question's boxes and its
    // own; the review frames that row and the four answers.
    const int previous = q == 1 ? 0 : boxes[static_cast<size_t>(4 * q - 5)].row;
    // find_if takes the first ? strictly between the previous question's last box and this
    // question's first box; a second ? in the same gap is never used and is refused after the
    // loop.
    const auto start = std::find_if(starts.begin(), starts.end(), [&](const Position& p) {
      return p.row > previous && p.row < first.row;
    });
    if (start == starts.end()) {
      Fail(Row(drawing, first.row), question +
                                        " (boxes from here) has no ? in column 1 on the "
                                        "row where its text starts");
    }
    // A ? on row 20 with the first answer on row 24 gives offset 2; the allowed 0 to 6 means the
    // text takes 2 to 8 rows above the answers.
    const int offset = first.row - start->row - 2;
    if (offset < 0 || offset > 6) {
      Fail(Row(drawing, start->row), question + "'s text takes " +
                                         std::to_string(first.row - start->row) +
                                         " rows above its first answer; its review frames 2 to 8");
    }
    // The review centres the row four below the start: the page rows around it must exist and
    // stay clear of the reader's save areas.
    if (start->row - 8 < 1 || start->row + 16 > skarnvale::kQuizMaxRows) {
      // A question starting on row 9 shows rows 1 to 25, the first start allowed; the last is
      // kQuizMaxRows - 16.
      Fail(Row(drawing, start->row),
           question + "'s review shows rows " + std::to_string(start->row - 8) + " to " +
               std::to_string(start->row + 16) + " of the page; they must lie within rows 1 to " +
               std::to_string(skarnvale::kQuizMaxRows) + " (a question starts at row 9 to " +
               std::to_string(skarnvale::kQuizMaxRows - 16) + ")");
    }
    header.ReviewOffset[static_cast<size_t>(q - 1)] = static_cast<int16_t>(offset);
    used.push_back(start->row);
  }
  // A ? that no question took is either a second mark in one gap or one outside every gap, such as
  // below the last question's boxes.
  for (const Position& start : starts) {
    if (std::find(used.begin(), used.end(), start.row) == used.end()) {
      Fail(Row(drawing, start.row),
           "this ? in column 1 starts no question: mark only the first row of each question's "
           "text, one per question, between the boxes of the question before and its own");
    }
  }
  std::vector<uint8_t> item(skarnvale::kQuizHeaderBytes);
  skarnvale::EncodeQuizHeader(header, item.data());
  std::vector<uint8_t> cells = screen.cells;
  for (const Position& box : boxes) Blank(cells, box);
  // Each ? is stored as a blank too, so only the header's review offsets tell where the questions
  // start.
  for (const Position& start : starts) Blank(cells, start);
  item.insert(item.end(), cells.begin(), cells.end());
  return item;
}

}  // namespace

// Each FormKind value returns from inside the switch; the empty vector after it is reached only by
// a value outside the enumeration.
std::vector<uint8_t> FormItem(FormKind kind, const FormDrawing& drawing) {
  switch (kind) {
    case FormKind::kVote:
      return VoteItem(drawing);
    case FormKind::kMember:
      return MemberItem(drawing);
    case FormKind::kApplication:
      return ApplicationItem(drawing);
    case FormKind::kQuiz:
      return QuizItem(drawing);
  }
  return {};
}

std::vector<uint8_t> LoadFormItem(FormKind kind, const std::filesystem::path& path) {
  // The extension is lower-cased, so ".TXT" also counts as a text drawing; the flag only changes
  // how messages name cells, while LoadScreen reads the file at the page height of 200 rows.
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  FormDrawing drawing{path.string(), extension == ".txt", LoadScreen(path, kPageRows)};
  return FormItem(kind, drawing);
}

}  // namespace issue_builder
