/*
 * Checks that FormItem turns a form drawing into the bytes the reader runs for each form kind, and
 * that it refuses drawings the reader cannot run with a message naming the file, row and column.
 * The drawing can be written in the colour markup or given as raw cells. Helpers build the
 * drawings: Lines lays text on numbered rows, Drawing parses it on the tall page through
 * ParseScreen, and Quiz places ten questions at fixed rows. Word reads back the little-endian
 * 16-bit header words. Vote and quiz items start with such a header, followed by the drawing's
 * cells at two bytes per cell and 160 bytes per row, while the member and application forms are
 * checked against their field tables. The last tests cover ParseScreen's page height and how
 * LayOutIssue stores the manifest's form item lines.
 */
#include "issue_builder/form_source.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "issue_builder/archive_layout.h"
#include "issue_builder/build_error.h"
#include "issue_builder/manifest.h"
#include "shell/archive_format.h"

namespace issue_builder {
namespace {

// A drawing in the colour markup: `rows` lines, blank but for the given ones.
std::string Lines(int rows, const std::map<int, std::string>& drawn) {
  // Rows are counted from 1, and every row ends in a newline whether it is drawn or not, so
  // Lines(3, {{2, "x"}}) gives a blank line, then x, then a blank line.
  std::string text;
  for (int row = 1; row <= rows; ++row) {
    const auto found = drawn.find(row);
    if (found != drawn.end()) text += found->second;
    text += "\n";
  }
  return text;
}

// The true flag goes with text drawings. The refusals below then name places as file:row:column,
// while the raw-cell drawing built with false names them as row R, column C.
FormDrawing Drawing(const std::string& text) {
  const std::vector<uint8_t> bytes(text.begin(), text.end());
  return FormDrawing{"f.txt", true, ParseScreen(bytes, "f.txt", kPageRows)};
}

// Word w is byte 2w (low) and byte 2w + 1 (high). The shift binds tighter than |, so no extra
// parentheses are needed; Word 3, for example, reads bytes 6 and 7.
int Word(const std::vector<uint8_t>& bytes, size_t word) {
  return bytes[2 * word] | bytes[2 * word + 1] << 8;
}

// Returns the BuildError text, or (accepted) when FormItem builds the item, so each case compares
// a single string.
std::string ErrorOf(FormKind kind, const std::string& text) {
  try {
    FormItem(kind, Drawing(text));
  } catch (const BuildError& error) {
    return error.what();
  }
  return "(accepted)";
}

// A quiz whose question q starts with "?" on row 9 + 8(q - 1), its text taking `text_rows`
// rows, then its four answers on consecutive rows, the right one `right`.
std::map<int, std::string> Quiz(int text_rows = 2, int right = 2) {
  std::map<int, std::string> drawn;
  for (int q = 1; q <= 10; ++q) {
    // Questions start eight rows apart: question 1 on row 9 and question 10 on row 81. With the
    // default two text rows, question 1's answers lie on rows 11 to 14 and question 10's on rows
    // 83 to 86.
    const int start = 9 + 8 * (q - 1);
    drawn[start] = "? " + std::to_string(q) + ". Which?";
    for (int k = 0; k < 4; ++k) {
      // The prefix "   [" fills columns 1 to 4, so every box lands in column 5. √ marks the right
      // answer and ■ marks the others.
      drawn[start + text_rows + k] =
          std::string("   [") + (k + 1 == right ? "√" : "■") + "] " + "ABCD"[k];
    }
  }
  return drawn;
}

TEST(FormSource, ComputesTheVoteHeaderFromTheMarkedBoxes) {
  // Two questions: boxes on rows 3-4 and 6, in column 5.
  const std::vector<uint8_t> item =
      FormItem(FormKind::kVote, Drawing(Lines(7, {{2, "  Question one"},
                                                  {3, "   [■] yes"},
                                                  {4, "   [■] no"},
                                                  {5, "  Question two"},
                                                  {6, "{0E}   [■] maybe"}})));
  // The 228 header bytes are 114 words: rows, box column and group count, then 100 box rows (words
  // 3 to 102), then 11 group bounds (words 103 to 113). After the header come the 7 rows of 160
  // bytes.
  ASSERT_EQ(item.size(), 228u + 7 * 160);
  EXPECT_EQ(Word(item, 0), 7);  // rows
  EXPECT_EQ(Word(item, 1), 5);  // box column
  EXPECT_EQ(Word(item, 2), 2);  // groups
  // Box rows are listed in order, and unused slots hold zero.
  const std::vector<int> rows = {Word(item, 3), Word(item, 4), Word(item, 5), Word(item, 6)};
  EXPECT_EQ(rows, (std::vector<int>{3, 4, 6, 0}));
  // Group bounds are running box counts. Question 1 holds boxes 0 to 2 (rows 3 and 4) and question
  // 2 holds boxes 2 to 3 (row 6); the gap at row 5 is what splits them.
  const std::vector<int> ends = {Word(item, 103), Word(item, 104), Word(item, 105),
                                 Word(item, 106)};
  EXPECT_EQ(ends, (std::vector<int>{0, 2, 3, 0}));
  // The marks become blanks in their colour; the rest is the drawing.
  const auto cell = [&](int row, int column) {
    // Each cell is a character byte followed by a colour byte, so row r, column c starts at byte
    // 228 + (r - 1) * 160 + (c - 1) * 2.
    return item[228 + static_cast<size_t>((row - 1) * 160 + (column - 1) * 2)];
  };
  EXPECT_EQ(cell(3, 5), ' ');
  EXPECT_EQ(cell(6, 5), ' ');
  // This is the colour byte of row 6, column 5: the box coloured by {0E} keeps that colour after
  // it is turned into a blank.
  EXPECT_EQ(item[228 + 5 * 160 + 4 * 2 + 1], 0x0E);
  EXPECT_EQ(cell(3, 4), '[');
  EXPECT_EQ(cell(2, 3), 'Q');
}

TEST(FormSource, ComputesTheQuizHeaderFromItsMarks) {
  std::map<int, std::string> drawn = Quiz();
  // Question 3 gets a text of four rows, so its review frames two more rows; its answer is D.
  for (int k = 0; k < 4; ++k) drawn.erase(9 + 16 + 2 + k);
  for (int k = 0; k < 4; ++k) {
    drawn[9 + 16 + 4 + k] = std::string("   [") + (k == 3 ? "√" : "■") + "] " + "ABCD"[k];
  }
  const std::vector<uint8_t> item = FormItem(FormKind::kQuiz, Drawing(Lines(90, drawn)));
  // The 124 header bytes are 62 words: rows, box column, 40 box rows (words 2 to 41), 10 review
  // offsets (words 42 to 51) and 10 right answers (words 52 to 61).
  ASSERT_EQ(item.size(), 124u + 90 * 160);
  EXPECT_EQ(Word(item, 0), 90);
  EXPECT_EQ(Word(item, 1), 5);
  // Question 1's first answer is on row 11: its start row 9 plus two text rows.
  EXPECT_EQ(Word(item, 2), 11);               // box 1 of question 1
  EXPECT_EQ(Word(item, 5), 14);               // box 4
  EXPECT_EQ(Word(item, 2 + 8), 9 + 16 + 4);   // box 1 of question 3
  EXPECT_EQ(Word(item, 2 + 39), 9 + 72 + 5);  // box 40
  for (int q = 1; q <= 10; ++q) {
    SCOPED_TRACE(q);
    // Review offsets count the text rows beyond the usual two. Answers are numbered 1 to 4, so B
    // is 2 and question 3's D is 4.
    EXPECT_EQ(Word(item, 41 + static_cast<size_t>(q)), q == 3 ? 2 : 0);  // review offset
    EXPECT_EQ(Word(item, 51 + static_cast<size_t>(q)), q == 3 ? 4 : 2);  // correct answer
  }
  // The marks are blanks in the text: the question's "?" and every box.
  EXPECT_EQ(item[124 + 8 * 160], ' ');
  EXPECT_EQ(item[124 + 8 * 160 + 4], '1');
  // Row 11, column 5 held question 1's first box, and column 4 holds its bracket.
  EXPECT_EQ(item[124 + 10 * 160 + 4 * 2], ' ');
  EXPECT_EQ(item[124 + 10 * 160 + 3 * 2], '[');
}

TEST(FormSource, ChecksTheFixedFormsAgainstTheirFieldTables) {
  // Blank where the reader types: a member form of 53 rows and an application form of 44, with
  // text around the fields.
  EXPECT_NO_THROW(FormItem(
      FormKind::kMember,
      Drawing(Lines(53, {{34, "        [ ] new"}, {44, "   Alias .........."}, {53, " end"}}))));
  // The application form's text area is on row 41, and the three rows below it are the last of its
  // 44 rows.
  EXPECT_NO_THROW(FormItem(FormKind::kApplication,
                           Drawing(Lines(44, {{11, "                    [ ]            [ ]"},
                                              {41, "        My words {08}│"},
                                              {42, "                 └──────"},
                                              {44, "                 Done?"}}))));
}

struct Refusal {
  const char* what;
  FormKind kind;
  std::string drawing;
  std::string message;
};

TEST(FormSource, RefusesWhatTheReaderCannotRunNamingTheCell) {
  std::map<int, std::string> eleven;
  // These are eleven single boxes two rows apart, on rows 2 to 22 in column 4. Each gap starts a
  // new question, so row 22 starts question 11.
  for (int q = 0; q < 11; ++q) eleven[2 + 2 * q] = "  [■]";
  std::map<int, std::string> many;
  // Here 101 boxes on consecutive rows 2 to 102 form a single question, so it is the box limit
  // that is exceeded, not the question limit.
  for (int row = 2; row <= 102; ++row) many[row] = "  [■]";
  std::map<int, std::string> two_right = Quiz(), no_right = Quiz(), no_start = Quiz(),
                             spread = Quiz(), extra_start = Quiz(), column_one;
  // Question 5 starts on row 41, so its A is on row 43 and its right answer B on row 44, which is
  // the row the error names.
  two_right[11 + 8 * 4] = "   [√] B";  // question 5, A
  // Question 7 starts on row 57. Its B on row 60 loses its √, and the error points at the
  // question's first box on row 59.
  no_right[12 + 8 * 6] = "   [■] B";   // question 7
  // Row 81 holds question 10's ? mark, and the error points at its first box on row 83.
  no_start.erase(9 + 8 * 9);           // question 10
  // Question 3's answers span rows 27 to 30. D moves from row 30 to row 32, which puts it five
  // rows below A.
  spread.erase(9 + 8 * 2 + 5);         // question 3: D two rows below C
  spread[9 + 8 * 2 + 7] = "   [■] D";
  // Row 88 lies two rows below the last answer on row 86, so this ? mark starts no question.
  extra_start[9 + 8 * 9 + 7] = "? after the last";
  for (const auto& [row, text] : Quiz())
    column_one[row] = text.substr(0, 1) == "?" ? text : text.substr(4);
  const std::vector<Refusal> cases = {
      {"a voting form without boxes", FormKind::kVote, Lines(20, {{2, "vote"}}),
       "f.txt: the voting form has no boxes; mark each answer box with ■"},
      {"boxes in two columns", FormKind::kVote, Lines(20, {{2, "  [■]"}, {3, "   [■]"}}),
       "f.txt:3:5: a box in column 5, but the first box (row 2) is in column 4; every box "
       "stands in one column"},
      {"eleven questions", FormKind::kVote, Lines(30, eleven),
       "f.txt:22:4: question 11 starts here; a voting form has at most 10 questions (each "
       "question's boxes stand on consecutive rows)"},
      {"101 boxes", FormKind::kVote, Lines(110, many),
       "f.txt:102:4: box 101: a voting form has at most 100 boxes"},
      {"a box on the start position", FormKind::kVote, Lines(3, {{1, "■"}}),
       "f.txt:1:1: the form's first cell is where the reader starts, not a box"},
      {"a voting form reaching row 198", FormKind::kVote, Lines(198, {{3, "  [■]"}}),
       "f.txt:198: the drawing reaches row 198; a form ends at row 197 (the reader keeps rows "
       "198 to 200 of the page to save what its command area and save bar cover)"},
      {"a member form too short for its end position", FormKind::kMember, Lines(52, {}),
       "f.txt: field 10 of the member form is on row 53, below the drawing's 52 rows"},
      {"a member form's text field drawn on", FormKind::kMember,
       Lines(53, {{44, "                                  ....."}}),
       "f.txt:44:35: field 7 of the member form takes columns 30 to 73 of row 44; they must be "
       "blank, the reader types or ticks there"},
      {"a member form's box drawn on", FormKind::kMember, Lines(53, {{38, "         x"}}),
       "f.txt:38:10: field 4 of the member form takes columns 10 to 10 of row 38; they must be "
       "blank, the reader types or ticks there"},
      {"an application form reaching the save area as it grows", FormKind::kApplication,
       Lines(131, {}),
       "f.txt:131: the drawing reaches row 131; the text area can grow by 67 rows and a form "
       "ends at row 197 (the reader keeps rows 198 to 200 to save what its command area and "
       "save bar cover)"},
      {"an application form without its text area", FormKind::kApplication, Lines(40, {}),
       "f.txt: field 33 of the application form is on row 41, below the drawing's 40 rows"},
      {"an application form's digits drawn on", FormKind::kApplication,
       Lines(44, {{21, "                                   0"}}),
       "f.txt:21:36: field 28 of the application form takes columns 35 to 36 of row 21; they "
       "must be blank, the reader types or ticks there"},
      {"an application form drawn below what its text area carries", FormKind::kApplication,
       Lines(46, {{45, " end"}}),
       "f.txt:45:2: the application form's text area (row 41) pushes only the three rows below "
       "it down as it grows; from row 45 on, the drawing must be blank"},
      {"a quiz of 176 rows", FormKind::kQuiz, Lines(176, Quiz()),
       "f.txt:176: the drawing reaches row 176; the quiz ends at row 175 (the reader keeps rows "
       "176 to 200 of the page for its reviews and prompts)"},
      {"a quiz of 39 boxes", FormKind::kQuiz,
       Lines(100,
             [] {
               // Row 14 is question 1's fourth answer, so erasing it leaves 39 boxes.
               auto d = Quiz();
               d.erase(14);
               return d;
             }()),
       "f.txt: the quiz has 39 boxes; it needs 40, four answers (A to D) for each of ten "
       "questions, each box marked ■, the right answer's √"},
      {"two right answers", FormKind::kQuiz, Lines(100, two_right),
       "f.txt:44:5: question 5 has a second right answer (√); mark one, the others ■"},
      {"no right answer", FormKind::kQuiz, Lines(100, no_right),
       "f.txt:59:5: question 7 (boxes from here) has no right answer; mark its box √"},
      {"answers spread over more rows than a review shows", FormKind::kQuiz, Lines(100, spread),
       "f.txt:32:5: question 3's last answer is 5 rows below its first; its review shows five "
       "rows of answers"},
      {"a question without its start", FormKind::kQuiz, Lines(100, no_start),
       "f.txt:83: question 10 (boxes from here) has no ? in column 1 on the row where its text "
       "starts"},
      {"a question's text too long to frame", FormKind::kQuiz, Lines(120, Quiz(9)),
       "f.txt:9: question 1's text takes 9 rows above its first answer; its review frames 2 to "
       "8"},
      {"a question too close to the top to centre", FormKind::kQuiz,
       Lines(100,
             [] {
               // Question 1 now starts on row 8. Its review begins eight rows above the start, at
               // row 0, and ends 16 rows below it, at row 24.
               auto d = Quiz();
               d.erase(9);
               d[8] = "? too high";
               return d;
             }()),
       "f.txt:8: question 1's review shows rows 0 to 24 of the page; they must lie within rows "
       "1 to 175 (a question starts at row 9 to 159)"},
      {"a ? that starts no question", FormKind::kQuiz, Lines(100, extra_start),
       "f.txt:88: this ? in column 1 starts no question: mark only the first row of each "
       "question's text, one per question, between the boxes of the question before and its "
       "own"},
      {"boxes in column 1", FormKind::kQuiz, Lines(100, column_one),
       "f.txt:11:1: the boxes are in column 1, which the reader blanks on every row of the "
       "quiz"},
  };
  // Each case expects FormItem's message exactly, and c.what names the case if it fails.
  for (const Refusal& c : cases) {
    EXPECT_EQ(ErrorOf(c.kind, c.drawing), c.message) << c.what;
  }
}

TEST(FormSource, NamesRowAndColumnInDrawingsThatAreNotText) {
  // Two rows of raw cells, all zero; byte 160 + 2(c - 1) is row 2, column c.
  std::vector<uint8_t> cells(2 * 160, 0);
  // Byte 164 is column 3 and byte 168 is column 5 of row 2, so the second box breaks the single
  // column rule.
  cells[160 + 4] = kBoxMark;
  cells[160 + 8] = kBoxMark;
  const FormDrawing drawing{"f.bin", false, Screen{cells}};
  try {
    FormItem(FormKind::kVote, drawing);
    FAIL() << "accepted";
  } catch (const BuildError& error) {
    EXPECT_EQ(std::string(error.what()),
              "f.bin: row 2, column 5: a box in column 5, but the first box (row 2) is in "
              "column 3; every box stands in one column");
  }
}

// Forms are drawn on the tall page: an ANSI drawing may go on below row 25, as far as row 200.
TEST(FormSource, ReadsDrawingsOfTheTallPage) {
  // ESC [ row ; column H moves the cursor, so the box byte lands at row 30, column 5, and the word
  // end lands on row 200.
  const std::string ansi = "\x1b[30;5H\xfe\x1b[200;1Hend";
  const std::vector<uint8_t> bytes(ansi.begin(), ansi.end());
  const Screen tall = ParseScreen(bytes, "f.ans", kPageRows);
  EXPECT_EQ(tall.Rows(), 200);
  EXPECT_EQ(tall.Character(30, 5), kBoxMark);
  // Without kPageRows the screen is held to 25 rows, so row 30 is refused. With kPageRows, row 201
  // is still out of range.
  EXPECT_THROW(ParseScreen(bytes, "f.ans"), BuildError);  // a menu's 25 rows
  const std::string below = "\x1b[201;1Hx";
  EXPECT_THROW(ParseScreen(std::vector<uint8_t>(below.begin(), below.end()), "f.ans", kPageRows),
               BuildError);
}

// The item lines give the forms and the quiz their types; the item's size is what the reader
// divides into rows.
TEST(FormSource, TheItemLinesStoreEachFormWithItsType) {
  std::string text =
      "[menu root]\nscreen = root.txt\ncolumns = 9 9\ntop = 14\nleft = 9 30\nright = 47 31\n"
      "item = vote forms/vote.txt\nitem = member forms/member.txt\n"
      "item = application forms/application.txt\nitem = quiz quiz.txt\n";
  // The four form items plus 14 back items make the root's 18 items that columns = 9 9 requires.
  for (int i = 0; i < 14; ++i) text += "item = back\n";
  const Manifest manifest = ParseManifest(text, "issue.txt");
  EXPECT_EQ(manifest.Root().items[0].kind, ItemKind::kVote);
  EXPECT_EQ(manifest.Root().items[3].kind, ItemKind::kQuiz);
  EXPECT_EQ(manifest.Root().items[2].file, "forms/application.txt");
  // Contents are keyed by item kind and file. Only the byte lengths matter here, since the record
  // stores each item's size.
  const std::map<ContentKey, ItemContent> contents = {
      {{ItemKind::kVote, "forms/vote.txt"}, {std::vector<uint8_t>(228 + 160), {}}},
      {{ItemKind::kMember, "forms/member.txt"}, {std::vector<uint8_t>(53 * 160), {}}},
      {{ItemKind::kApplication, "forms/application.txt"}, {std::vector<uint8_t>(44 * 160), {}}},
      {{ItemKind::kQuiz, "quiz.txt"}, {std::vector<uint8_t>(124 + 160), {}}},
  };
  Screen root{std::vector<uint8_t>(22 * 160, ' ')};
  const BuiltIssue issue = LayOutIssue(manifest, {{"root", {"root.txt", root}}}, contents);
  const skarnvale::MenuRecord record = skarnvale::DecodeMenuRecord(issue.root_record.data());
  // The four form items sit in slots 1 to 4 of ItemType and ItemSize, so slot 0 is skipped.
  const std::vector<int16_t> types(record.ItemType.begin() + 1, record.ItemType.begin() + 5);
  // The vote, member, application and quiz forms get types 5, 11, 10 and 6.
  EXPECT_EQ(types, (std::vector<int16_t>{5, 11, 10, 6}));
  const std::vector<int32_t> sizes(record.ItemSize.begin() + 1, record.ItemSize.begin() + 5);
  EXPECT_EQ(sizes, (std::vector<int32_t>{228 + 160, 53 * 160, 44 * 160, 124 + 160}));

  const std::string bare = std::string(text).replace(text.find("quiz quiz.txt"), 13, "quiz");
  try {
    ParseManifest(bare, "issue.txt");
    FAIL() << "accepted a quiz without a file";
  } catch (const BuildError& error) {
    EXPECT_NE(std::string(error.what()).find("issue.txt:10: expected item ="), std::string::npos)
        << error.what();
  }
}

}  // namespace
}  // namespace issue_builder
