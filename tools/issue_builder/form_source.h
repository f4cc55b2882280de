// The forms and the quiz from the screens an editor draws them in, as the items the reader
// runs. A form is drawn like a menu screen (.ans, .bin or .txt) but on the tall page, up to
// 200 rows; what the reader needs besides the cells comes from marks in the drawing:
//
//   ■ (254)  an answer box of the voting form or the quiz. Every box of a form stands in one
//            column; boxes on consecutive rows make one question of the voting form.
//   √ (251)  the quiz: the box of a question's correct answer.
//   ?        the quiz, in column 1 (which the reader blanks on every row): the row where a
//            question's text starts, so that its review can frame it.
//
// The builder stores a blank in place of each mark. The member and application forms have no
// marks: the reader knows where their fields are, and the builder checks that the screen has
// a blank cell wherever the reader types or ticks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "issue_builder/screen_source.h"

namespace issue_builder {

enum class FormKind { kVote, kMember, kApplication, kQuiz };

constexpr uint8_t kBoxMark = 0xFE;      // ■
constexpr uint8_t kCorrectMark = 0xFB;  // √, the reader's own check mark
constexpr uint8_t kQuestionMark = '?';

// The rows of the tall page a form may fill: the reader keeps rows 198 to 200 to save what its
// command area and save bar cover; the quiz keeps rows 176 to 200 for its reviews and prompts.
constexpr int kPageRows = 200;
constexpr int kMaxFormRows = 197;
constexpr int kMaxQuizRows = 175;

// A form's drawing and where it came from. `text` is set for a .txt file, whose lines are the
// rows, so that messages can name the line and column.
struct FormDrawing {
  std::string name;
  bool text = false;
  Screen screen;
};

// The item as the reader reads it from the archive: the voting form's VoteHeader and its rows;
// the member or application form's rows; the quiz's QuizHeader and its rows. Refuses what the
// reader could not run, naming the file and the row.
std::vector<uint8_t> FormItem(FormKind kind, const FormDrawing& drawing);

// Reads the drawing from its file (by its extension, as a screen) and makes the item.
std::vector<uint8_t> LoadFormItem(FormKind kind, const std::filesystem::path& path);

}  // namespace issue_builder
