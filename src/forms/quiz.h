// The quiz: ten questions of four answers each on the tall text page. The reader ticks one
// answer per question; the quiz then reviews every question answered wrongly and shows the
// score out of 10. The answers are the check marks on the page: nothing is kept or written.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace skarnvale {

// ---- The quiz item: a QuizHeader of 62 little-endian words, then the text rows ----
constexpr size_t kQuizHeaderBytes = 124;
constexpr int kQuizQuestions = 10;
constexpr int kQuizBoxes = 40;     // question q owns boxes 4q-3..4q: answers A..D
constexpr int kQuizMaxRows = 175;  // page rows 176..200 are the save areas

struct QuizHeader {
  uint16_t RowCount = 0;                         // text rows of 160 bytes that follow the header
  uint16_t BoxColumn = 0;                        // the screen column of every answer box
  std::array<uint16_t, kQuizBoxes> AnswerRow{};  // text row of box 1..40 (index 0..39)
  std::array<int16_t, kQuizQuestions> ReviewOffset{};    // L1..L10: where a review's bands go
  std::array<uint16_t, kQuizQuestions> CorrectAnswer{};  // C1..C10: 1..4 for A..D
};

inline QuizHeader DecodeQuizHeader(const uint8_t* bytes) {
  auto word = [bytes](size_t i) {
    return static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  };
  QuizHeader header;
  header.RowCount = word(0);
  header.BoxColumn = word(1);
  for (size_t i = 0; i < kQuizBoxes; ++i) header.AnswerRow[i] = word(2 + i);
  for (size_t q = 0; q < kQuizQuestions; ++q) {
    header.ReviewOffset[q] = static_cast<int16_t>(word(42 + q));
    header.CorrectAnswer[q] = word(52 + q);
  }
  return header;
}

inline void EncodeQuizHeader(const QuizHeader& header, uint8_t* bytes) {
  auto put = [bytes](size_t i, uint16_t value) {
    bytes[2 * i] = static_cast<uint8_t>(value & 0xFF);
    bytes[2 * i + 1] = static_cast<uint8_t>(value >> 8);
  };
  put(0, header.RowCount);
  put(1, header.BoxColumn);
  for (size_t i = 0; i < kQuizBoxes; ++i) put(2 + i, header.AnswerRow[i]);
  for (size_t q = 0; q < kQuizQuestions; ++q) {
    put(42 + q, static_cast<uint16_t>(header.ReviewOffset[q]));
    put(52 + q, header.CorrectAnswer[q]);
  }
}

// ---- The quiz ----
// Runs the quiz held at `item` (the start of the WorkBuffer). Returns when the reader aborts or
// after the score has been shown; the page, palette and display start are left as they are.
void Quiz(const uint8_t* item);
// Edits the answer box under the cursor; true when the reader ticked it.
bool EditQuizBox();
// Scrolls the display smoothly, a row at a time, until the cursor's row is display row 13.
void CentreView();

}  // namespace skarnvale
