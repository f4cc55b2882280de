#include "forms/quiz.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "display/display_driver.h"
#include "forms/form_engine.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "shell/startup.h"

namespace skarnvale {
namespace {

constexpr int kBoxColumn = 4;
constexpr uint8_t kMark = 251;

// The test quiz: a title on row 2, question q on page row 5q + 6 and its answers A..D on the
// four rows below, each "(" box ")" from column 3; the last row, 62, closes the text.
int QuestionRow(int q) {
  return 5 * q + 6;
}
int BoxRow(int box) {
  return QuestionRow((box - 1) / 4 + 1) + (box - 1) % 4 + 1;
}
constexpr int kRows = 62;

// The header and rows of the test quiz: `correct` answers 1..4, every review offset 1 except
// those given in `offsets`.
std::vector<uint8_t> BuildQuiz(const std::array<uint16_t, 10>& correct,
                               const std::array<int16_t, 10>& offsets = {1, 1, 1, 1, 1, 1, 1, 1, 1,
                                                                         1}) {
  QuizHeader header;
  header.RowCount = kRows;
  header.BoxColumn = kBoxColumn;
  for (int box = 1; box <= 40; ++box)
    header.AnswerRow[box - 1] = static_cast<uint16_t>(BoxRow(box));
  header.ReviewOffset = offsets;
  header.CorrectAnswer = correct;
  std::vector<uint8_t> item(kQuizHeaderBytes + kRows * 160, 0);
  EncodeQuizHeader(header, item.data());
  auto put = [&](int row, int column, const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
      uint8_t* cell = &item[kQuizHeaderBytes + (row - 1) * 160 + (column - 1 + i) * 2];
      cell[0] = static_cast<uint8_t>(text[i]);
      cell[1] = 0x07;
    }
  };
  put(1, 1, "#ROW1");  // the first cell of every row is cleared
  put(2, 30, "THE SKARNVALE QUIZ");
  for (int q = 1; q <= 10; ++q) {
    put(QuestionRow(q), 2, "Question " + std::to_string(q));
    for (int a = 0; a < 4; ++a) {
      put(QuestionRow(q) + 1 + a, 3,
          "( ) " + std::string(1, static_cast<char>('A' + a)) + " answer " + std::to_string(q));
    }
  }
  put(kRows, 2, "End of the quiz");
  return item;
}

const std::array<uint16_t, 10> kCorrect = {3, 1, 4, 2, 2, 3, 1, 4, 3, 2};

// What the reader sees while the quiz waits for a key.
struct Look {
  std::vector<uint8_t> page;
  int displayRow = 0, scanLine = 0;     // display start: 0-based page row and scan line
  int cursorColumn = 0, cursorRow = 0;  // 1-based page cell

  // `n` characters of display row `row` (1..25) from `column` (1..80).
  std::string Text(int row, int column, int n) const {
    std::string s;
    for (int c = column; c < column + n; ++c) s += static_cast<char>(Cell(row, c)[0]);
    return s;
  }
  const uint8_t* Cell(int row, int column) const {
    return &page[static_cast<size_t>(((displayRow + row - 1) * 80 + column - 1) * 2)];
  }
  bool Shows(const std::string& text) const {
    for (int row = 1; row <= 25; ++row) {
      if (Text(row, 1, 80).find(text) != std::string::npos) return true;
    }
    return false;
  }
  // A box's character on the page.
  uint8_t Box(int box) const {
    return page[static_cast<size_t>(((BoxRow(box) - 1) * 80 + kBoxColumn - 1) * 2)];
  }
  bool CursorOnBox(int box) const { return cursorColumn == kBoxColumn && cursorRow == BoxRow(box); }
  bool CursorAtTop() const { return cursorColumn == 1 && cursorRow == 1; }
  // Display rows first..last as they stand on the page.
  std::vector<uint8_t> Rows(int first, int last) const {
    const uint8_t* from = Cell(first, 1);
    return {from, from + (last - first + 1) * 160};
  }
};

Look LookNow() {
  Look look;
  look.page.assign(platform::TextMemory(), platform::TextMemory() + 32000);
  look.displayRow = (platform::CrtcRegister(0x0C) << 8 | platform::CrtcRegister(0x0D)) / 80;
  look.scanLine = platform::CrtcRegister(0x08) & 0x1F;
  uint8_t row = 0, column = 0;
  platform::BiosGetCursorPosition(row, column);
  look.cursorRow = row + 1;
  look.cursorColumn = column + 1;
  return look;
}

// The keys of a run, by their script names.
using Keys = std::vector<std::string>;

Keys operator+(Keys a, const Keys& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Keys Times(int n, const std::string& key) {
  return Keys(static_cast<size_t>(n), key);
}

// From the top of the text: ticks the answers (0 leaves a question without a tick) and ends
// on the first box after the last question ticked.
Keys Answer(const std::vector<int>& answers) {
  Keys keys = {"Down"};
  for (int answer : answers) {
    if (answer == 0) {
      keys = keys + Times(4, "Down");
    } else {
      keys = keys + Times(answer - 1, "Down") + Keys{"Space"};
    }
  }
  return keys;
}

// Presses the keys 3 s of virtual time apart (longer than the longest scroll of the test quiz)
// and looks at the screen just before each. When the keys run out while the quiz still waits,
// it presses Esc and Y by turns, which ends every wait of the quiz.
class KeyScript {
 public:
  explicit KeyScript(Keys keys) : keys_(std::move(keys)) {
    slot_ = platform::RegisterEvent("quiz keys", [this] { Fire(); });
    platform::ArmEvent(slot_, platform::Now() + kGap);
  }
  const std::vector<Look>& looks() const { return looks_; }
  size_t pressed() const { return next_; }

 private:
  static constexpr platform::Time kGap = 3 * platform::kSecond;

  void Fire() {
    std::string name = next_ % 2 == 0 ? "Esc" : "Y";
    if (next_ < keys_.size()) {
      looks_.push_back(LookNow());
      name = keys_[next_];
    } else if (next_ > keys_.size() + 60) {
      return;
    }
    ++next_;
    platform::PcKey key;
    ASSERT_TRUE(platform::KeyFromName(name, key)) << name;
    platform::KeyEvent(key, true);
    platform::KeyEvent(key, false);
    platform::ArmEvent(slot_, platform::Now() + kGap);
  }

  Keys keys_;
  size_t next_ = 0;
  std::vector<Look> looks_;
  platform::EventSlot slot_ = -1;
};

// Runs the quiz on `item` on a fresh machine while the keys are pressed. The looks before each
// key, then the look after the quiz; `pressed` is how many keys were pressed in all.
std::vector<Look> RunQuiz(const std::vector<uint8_t>& item, const Keys& keys,
                          size_t* pressed = nullptr) {
  platform::Boot(platform::MachineConfig{}, nullptr);
  WorkBufferSegment = platform::dos::AllocateMemory(4096);
  WorkBuffer = platform::dos::Pointer(WorkBufferSegment, kWorkBufferBytes);
  ShowTextCursor();
  std::memcpy(WorkBuffer, item.data(), item.size());
  KeyScript script(keys);
  Quiz(WorkBuffer);
  std::vector<Look> looks = script.looks();
  looks.push_back(LookNow());
  if (pressed) *pressed = script.pressed();
  return looks;
}

// The first `rows` rows of a page, with boxes ticked since.
std::vector<uint8_t> PageWithTicks(const Look& look, std::initializer_list<int> ticked, int rows) {
  std::vector<uint8_t> page(look.page.begin(), look.page.begin() + rows * 160);
  for (int box : ticked)
    page[static_cast<size_t>(((BoxRow(box) - 1) * 80 + kBoxColumn - 1) * 2)] = kMark;
  return page;
}

std::vector<uint8_t> FirstRows(const Look& look, int rows) {
  return {look.page.begin(), look.page.begin() + rows * 160};
}

const std::string kDone = " Are you done? (Y/N) ";
const std::string kAbort = " Do you want to abort? (Y/N) ";

// The prompt's box, frame and text, on display rows 12 to 14.
void ExpectPrompt(const Look& look, bool done) {
  const int column = done ? 28 : 24;
  const std::string& text = done ? kDone : kAbort;
  const int width = static_cast<int>(text.size()) + 4;
  SCOPED_TRACE(text);
  EXPECT_EQ(look.Text(12, column, width), "\xDA" + std::string(width - 2, '\xC4') + "\xBF");
  EXPECT_EQ(look.Text(13, column, width), "\xB3 " + text + " \xB3");
  EXPECT_EQ(look.Text(14, column, width), "\xC0" + std::string(width - 2, '\xC4') + "\xD9");
  EXPECT_EQ(look.Cell(12, column)[1], 0x07);
  EXPECT_EQ(look.Cell(13, column + 1)[1], 0x07);
  EXPECT_EQ(look.Cell(13, column + 2)[1], 0x0C);
  EXPECT_EQ(look.Cell(13, column + width - 3)[1], 0x0C);
  EXPECT_EQ(look.Cell(13, column + width - 1)[1], 0x07);
  EXPECT_EQ(look.cursorColumn, 80);  // parked out of sight
  EXPECT_EQ(look.cursorRow, 200);
}

TEST(QuizTest, StartsWithEmptyBrightBoxesAndTheCursorOnTheTop) {
  std::vector<uint8_t> item = BuildQuiz(kCorrect);
  std::vector<Look> looks = RunQuiz(item, {"Esc", "Y"});
  const Look& start = looks[0];
  EXPECT_TRUE(start.CursorAtTop());
  EXPECT_EQ(start.displayRow, 0);
  EXPECT_EQ(start.Text(2, 30, 18), "THE SKARNVALE QUIZ");
  EXPECT_EQ(start.Cell(1, 1)[0], 0);  // first cells cleared
  EXPECT_EQ(start.Cell(1, 1)[1], 0);
  EXPECT_EQ(start.Text(1, 2, 4), "ROW1");
  for (int box : {1, 20, 40}) {
    EXPECT_EQ(start.Box(box), 0) << box;
    EXPECT_EQ(start.page[((BoxRow(box) - 1) * 80 + kBoxColumn - 1) * 2 + 1], 0x0F) << box;
  }
  // Nothing below the text: the page was cleared.
  EXPECT_EQ(start.page[kRows * 160 + 2], 0);
  EXPECT_EQ(platform::DacPalette(), CurrentPalette);  // faded in
}

// Moving and ticking: where the cursor stands and which boxes hold the mark before the next
// key (Esc, which opens the abort prompt; Y then leaves).
TEST(QuizTest, MovesBetweenBoxesAndKeepsOneAnswerPerQuestion) {
  struct Case {
    const char* what;
    Keys keys;
    int cursorBox;  // 0: the top
    std::vector<int> ticked;
  };
  const Case cases[] = {
      {"Down from the top goes to box 1", {"Down"}, 1, {}},
      {"Enter and Space at the top go to box 1 too", {"Enter", "Up", "Space"}, 1, {}},
      {"Up from box 1 goes to the top", {"Down", "Up"}, 0, {}},
      {"Up at the top stays there", {"Down", "Up", "Up"}, 0, {}},
      {"Down walks over the question's boxes", Times(6, "Down"), 6, {}},
      {"other keys do nothing", {"Down", "A", "Left", "Tab", "F1", "Down"}, 2, {}},
      {"ticking A moves to the next question", {"Down", "Space"}, 5, {1}},
      {"ticking C clears A and moves to box 5", {"Down", "Space", "Up", "Up", "Enter"}, 5, {3}},
      {"ticking D after C keeps D only", {"Down", "Down", "Down", "Space", "Up", "Space"}, 5, {4}},
      {"ticks in two questions stay apart", {"Down", "Space", "Down", "Space"}, 9, {1, 6}},
  };
  std::vector<uint8_t> item = BuildQuiz(kCorrect);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Look> looks = RunQuiz(item, c.keys + Keys{"Esc", "Y"});
    const Look& look = looks[c.keys.size()];
    if (c.cursorBox == 0) {
      EXPECT_TRUE(look.CursorAtTop()) << look.cursorColumn << "," << look.cursorRow;
    } else {
      EXPECT_TRUE(look.CursorOnBox(c.cursorBox)) << look.cursorColumn << "," << look.cursorRow;
    }
    for (int box = 1; box <= 40; ++box) {
      bool ticked = std::find(c.ticked.begin(), c.ticked.end(), box) != c.ticked.end();
      EXPECT_EQ(look.Box(box), ticked ? kMark : 0) << box;
    }
    // The view follows the cursor: its row is shown.
    int row = c.cursorBox == 0 ? 1 : BoxRow(c.cursorBox);
    EXPECT_GE(row, look.displayRow + 1);
    EXPECT_LE(row, look.displayRow + 25);
  }
}

// Down, Enter or a tick on box 40 opens "Are you done?"; N and Esc go back to box 40 with the
// rows under the box restored; keys other than Y, N and Esc are ignored; Y shows the results.
TEST(QuizTest, MovingPastTheLastBoxAsksWhetherTheReaderIsDone) {
  std::vector<uint8_t> item = BuildQuiz(kCorrect);
  const Keys toBox40 = Answer({1, 1, 1, 1, 1, 1, 1, 1, 1}) + Times(3, "Down");
  const Keys keys = toBox40 + Keys{"Down",  "Enter", "A",    "Space", "F10", "Up", "N",  // 1st
                                   "Enter", "Esc",                                       // 2nd
                                   "Space", "Y",     "Space"};                           // 3rd
  std::vector<Look> looks = RunQuiz(item, keys);
  const size_t at40 = toBox40.size();
  const Look& before = looks[at40];
  ASSERT_TRUE(before.CursorOnBox(40)) << before.cursorColumn << "," << before.cursorRow;
  for (size_t i = at40 + 1; i <= at40 + 6; ++i) ExpectPrompt(looks[i], true);
  for (size_t back : {at40 + 7, at40 + 9}) {
    SCOPED_TRACE(back);
    EXPECT_TRUE(looks[back].CursorOnBox(40));
    EXPECT_EQ(looks[back].Rows(12, 14), before.Rows(12, 14));
    EXPECT_FALSE(looks[back].Shows(kDone));
  }
  ExpectPrompt(looks[at40 + 8], true);
  ExpectPrompt(looks[at40 + 10], true);
  EXPECT_EQ(looks[at40 + 10].Box(40), kMark);  // the tick stands
  EXPECT_TRUE(looks[at40 + 11].Shows("You missed #1:"));
}

TEST(QuizTest, EscAsksWhetherToAbortAndYLeavesWithoutResults) {
  std::vector<uint8_t> item = BuildQuiz(kCorrect);
  const Keys keys = {"Down", "Down", "Esc", "Enter", "Space", "F10", "N",  // resumes
                     "Esc",  "Esc",                                        // resumes
                     "Up",   "Up",   "Esc", "Y",     "Space"};             // at the top: leaves
  size_t pressed = 0;
  std::vector<Look> looks = RunQuiz(item, keys, &pressed);
  for (size_t i : {3u, 4u, 5u, 6u, 8u, 12u}) ExpectPrompt(looks[i], false);
  for (size_t i : {7u, 9u}) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(looks[i].CursorOnBox(2));
    EXPECT_EQ(looks[i].Rows(12, 14), looks[2].Rows(12, 14));
  }
  EXPECT_TRUE(looks[11].CursorAtTop());
  // Y left at once, without waiting for another key and without results.
  EXPECT_EQ(pressed, keys.size() - 1);
  for (const Look& look : looks) {
    EXPECT_FALSE(look.Shows("You scored"));
    EXPECT_FALSE(look.Shows("You missed"));
  }
}

TEST(QuizTest, F10AnywhereAsksWhetherTheReaderIsDone) {
  struct Case {
    const char* what;
    Keys to;
    int cursorBox;
  };
  const Case cases[] = {
      {"at the top", {}, 0},
      {"on box 1", {"Down"}, 1},
      {"on box 23", Answer({1, 1, 1, 1, 1}) + Times(2, "Down"), 23},
  };
  std::vector<uint8_t> item = BuildQuiz(kCorrect);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Look> looks = RunQuiz(item, c.to + Keys{"F10", "N", "Esc", "Y"});
    const size_t n = c.to.size();
    ExpectPrompt(looks[n + 1], true);
    // N returns to the same place; Esc there asks about aborting, not about being done.
    const Look& back = looks[n + 2];
    EXPECT_TRUE(c.cursorBox == 0 ? back.CursorAtTop() : back.CursorOnBox(c.cursorBox));
    EXPECT_EQ(back.Rows(12, 14), looks[n].Rows(12, 14));
    ExpectPrompt(looks[n + 3], false);
    EXPECT_FALSE(looks.back().Shows("You scored"));
  }
}

// The score box: 34 cells wide over display rows 11 to 15 at column 24.
void ExpectScoreBox(const Look& look, const std::string& scored) {
  EXPECT_EQ(look.Text(11, 24, 34), "\xDA" + std::string(32, '\xC4') + "\xBF");
  for (int row = 12; row <= 14; ++row) {
    EXPECT_EQ(look.Text(row, 24, 1), "\xB3");
    EXPECT_EQ(look.Text(row, 57, 1), "\xB3");
  }
  EXPECT_EQ(look.Text(15, 24, 34), "\xC0" + std::string(32, '\xC4') + "\xD9");
  EXPECT_EQ(look.Text(12, 25, 32), " " + scored + " ");
  EXPECT_EQ(look.Text(13, 25, 32), std::string(32, ' '));
  EXPECT_EQ(look.Text(14, 25, 32), "   Press a key to continue...   ");
  EXPECT_EQ(look.Cell(12, 26)[1], 0x0C);
  EXPECT_EQ(look.Cell(14, 26)[1], 0x0C);
  EXPECT_EQ(look.Cell(13, 30)[1], 0x07);
  // The text fills 30 cells whatever the score's digits: the box's own blanks stay as they are.
  EXPECT_EQ(look.Cell(12, 55)[1], 0x0C);
  EXPECT_EQ(look.Cell(12, 56)[1], 0x07);
}

TEST(QuizTest, AllTenRightShowsNoReviewAndAFullScore) {
  std::vector<uint8_t> item = BuildQuiz(kCorrect);
  const Keys answers = Answer({3, 1, 4, 2, 2, 3, 1, 4, 3, 2});
  size_t pressed = 0;
  std::vector<Look> looks = RunQuiz(item, answers + Keys{"Y", "Enter", "Space"}, &pressed);
  ExpectPrompt(looks[answers.size()], true);
  const Look& score = looks[answers.size() + 1];
  ExpectScoreBox(score, "       You scored 10/10.      ");
  // One key ends the score box and the quiz; the rows under the box come back.
  EXPECT_EQ(pressed, answers.size() + 2);
  // The prompt's and the score box's rows come back: the page is the quiz with its ticks.
  EXPECT_EQ(FirstRows(looks.back(), 175), PageWithTicks(looks[answers.size() - 1], {38}, 175));
  for (const Look& look : looks) EXPECT_FALSE(look.Shows("You missed"));
}

// Question 1 answered wrongly, question 2 not at all (its review offset 2), question 10
// wrongly: three reviews in order, each centred on its question, then 7 out of 10.
TEST(QuizTest, ReviewsEveryWrongOrMissingAnswerThenTheScore) {
  std::vector<uint8_t> item = BuildQuiz(kCorrect, {1, 2, 1, 1, 1, 1, 1, 1, 1, 1});
  const Keys keys =
      Answer({1, 0, 4, 2, 2, 3, 1, 4, 3, 4}) + Keys{"Y", "Right", "F10", "Enter", "Space"};
  size_t pressed = 0;
  std::vector<Look> looks = RunQuiz(item, keys, &pressed);
  const size_t first = keys.size() - 4;
  struct Review {
    int q, offset;
    std::string missed, given, correct;
  };
  const Review reviews[] = {
      {1, 1, "        You missed #1:        ", " The answer you gave was \"A\"  ",
       "  The correct answer was \"C\"  "},
      {2, 2, "        You missed #2:        ", "  You didn't give an answer. ",
       "  The correct answer was \"A\"  "},
      {10, 1, "        You missed #10:       ", " The answer you gave was \"D\"  ",
       "  The correct answer was \"B\"  "},
  };
  const std::string line(80, '\xC4');
  for (size_t i = 0; i < 3; ++i) {
    const Review& r = reviews[i];
    const Look& look = looks[first + i];
    SCOPED_TRACE(r.q);
    // The row two below answer A, less the offset, on display row 13, the view at rest.
    EXPECT_EQ(look.displayRow + 13, BoxRow(4 * r.q - 3) - r.offset + 2);
    EXPECT_EQ(look.scanLine, 0);
    EXPECT_EQ(look.Text(6, 1, 80), line);
    EXPECT_EQ(look.Text(7, 1, 80),
              std::string(25, ' ') + r.missed + std::string(80 - 25 - r.missed.size(), ' '));
    EXPECT_EQ(look.Cell(7, 1)[1], 0x0C);
    EXPECT_EQ(look.Cell(6, 1)[1], 0x07);
    EXPECT_EQ(look.Text(8, 1, 80), line);
    EXPECT_EQ(look.Text(16 + r.offset, 1, 80), line);
    EXPECT_EQ(look.Text(17 + r.offset, 1, 80),
              std::string(25, ' ') + r.given + std::string(80 - 25 - r.given.size(), ' '));
    EXPECT_EQ(look.Text(18 + r.offset, 26, 30), r.correct);
    EXPECT_EQ(look.Cell(18 + r.offset, 80)[1], 0x0C);
    EXPECT_EQ(look.Text(19 + r.offset, 1, 80), line);
    // The question itself shows between the bands.
    EXPECT_TRUE(look.Shows("Question " + std::to_string(r.q)));
    EXPECT_EQ(look.cursorRow, 200);
  }
  ExpectScoreBox(looks[first + 3], "       You scored 7/10.       ");
  EXPECT_EQ(pressed, keys.size());
  // Every review's rows come back: the page is the quiz with its ticks.
  EXPECT_EQ(FirstRows(looks.back(), 175), PageWithTicks(looks[first - 2], {40}, 175));
}

// A header outside the data model (more rows than the page, boxes off the page, review
// offsets and answers out of range) is shown as far as it lies on the page, and nothing past
// the page is read or written.
TEST(QuizTest, AHeaderOutsideTheDataModelStaysOnThePage) {
  std::vector<uint8_t> item = BuildQuiz(kCorrect);
  QuizHeader header = DecodeQuizHeader(item.data());
  header.RowCount = 65535;
  header.BoxColumn = 80;
  header.AnswerRow[0] = 200;
  header.AnswerRow[1] = 201;
  header.AnswerRow[2] = 0;
  header.AnswerRow[3] = 65535;
  header.ReviewOffset = {-32768, 32767, 200, -200, 0, 1, 2, 3, 4, -5};
  header.CorrectAnswer = {0, 5, 65535, 1, 2, 3, 4, 1, 2, 3};
  EncodeQuizHeader(header, item.data());
  size_t pressed = 0;
  RunQuiz(item, {"Down", "Space", "F10", "Y"}, &pressed);
  // The text memory past the page keeps the blanks the mode set left there.
  const uint8_t* past = platform::TextMemory() + 32000;
  for (int i = 0; i < 768; i += 2) {
    ASSERT_EQ(past[i], ' ') << i;
    ASSERT_EQ(past[i + 1], 0x07) << i;
  }
  // The quiz ran through its reviews to the end, which took more keys than the script's.
  EXPECT_GT(pressed, 4u);
}

// CentreView moves a row at a time, a scan line per 64 line periods, until the cursor's row
// is display row 13 or the view is at the top.
TEST(QuizTest, CentreViewScrollsSmoothlyUntilTheCursorRowIsDisplayRow13) {
  platform::Boot(platform::MachineConfig{}, nullptr);
  SetFormCursorWindow();
  struct Case {
    int viewTop, cursorRow, endTop;
  };
  for (Case c : {Case{0, 20, 7}, Case{10, 15, 2}, Case{3, 8, 0}, Case{0, 5, 0}, Case{4, 17, 4}}) {
    SCOPED_TRACE(c.cursorRow);
    ViewTop = c.viewTop;
    SetDisplayStart(c.viewTop, 0);
    platform::console::GotoXY(1, c.cursorRow);
    std::vector<std::pair<platform::Time, int>> starts;  // time, scan line
    bool rowScan = false;
    platform::SetPortRecorder([&](platform::Time when, uint16_t port, uint8_t value) {
      if (port == 0x3D4) rowScan = value == 0x08;
      if (port == 0x3D5 && rowScan) starts.push_back({when, value});
    });
    CentreView();
    platform::SetPortRecorder(nullptr);
    EXPECT_EQ(ViewTop, c.endTop);
    const Look look = LookNow();
    EXPECT_EQ(look.displayRow, c.endTop);
    EXPECT_EQ(look.scanLine, 0);
    ASSERT_EQ(starts.size(), static_cast<size_t>(16 * std::abs(c.endTop - c.viewTop)));
    for (size_t i = 0; i < starts.size(); ++i) {
      // Down: scan lines 1..15, then 0 on the next row; up: 15 down to 0.
      int expected =
          c.endTop > c.viewTop ? static_cast<int>((i + 1) % 16) : 15 - static_cast<int>(i % 16);
      EXPECT_EQ(starts[i].second, expected) << i;
    }
    // 64 line periods of 31.78 us between steps, and the one SetDisplayStart waits for; 49
    // more when the vertical blank falls between them.
    double fewest = 1e9, most = 0;
    for (size_t i = 1; i < starts.size(); ++i) {
      double lines = static_cast<double>(starts[i].first - starts[i - 1].first) / 31777.7;
      fewest = std::min(fewest, lines);
      most = std::max(most, lines);
    }
    if (starts.size() > 8) {
      EXPECT_NEAR(fewest, 65.0, 1.0);
      EXPECT_LT(most, 116.0);
    }
  }
}

}  // namespace
}  // namespace skarnvale
