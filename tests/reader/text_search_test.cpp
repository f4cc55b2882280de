#include "reader/text_search.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "display/display_driver.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "reader/article_viewer.h"
#include "shell/archive.h"
#include "shell/issue_data.h"
#include "shell/startup.h"

namespace skarnvale {
namespace {

constexpr uint16_t kCursorUnderline = 0x0D0E;
constexpr uint16_t kCursorHidden = 0x2000;
constexpr size_t kRowBytes = 160;

struct Ended {
  int code;
};
[[noreturn]] void ThrowEnded(int code) { throw Ended{code}; }

// What the reader sees while the code waits for a key.
struct Look {
  std::vector<uint8_t> page;  // the whole text page
  uint16_t cursorShape = 0;
  uint8_t cursorRow = 0, cursorColumn = 0;
  bool paletteShown = false;  // the colour table holds CurrentPalette, not black
  int displayRow = 0, scanLine = 0;

  std::string Text(int row, int column, int n) const {  // page row and column, 0-based
    std::string s;
    for (int c = column; c < column + n; ++c) s += static_cast<char>(page[(row * 80 + c) * 2]);
    return s;
  }
  uint8_t Attr(int row, int column) const { return page[(row * 80 + column) * 2 + 1]; }
};

Look LookNow() {
  Look look;
  look.page.assign(platform::TextMemory(), platform::TextMemory() + 32000);
  look.cursorShape = platform::BiosCursorShape();
  platform::BiosGetCursorPosition(look.cursorRow, look.cursorColumn);
  look.paletteShown = platform::DacPalette() == CurrentPalette;
  int start = platform::CrtcRegister(0x0C) << 8 | platform::CrtcRegister(0x0D);
  look.displayRow = start / 80;
  look.scanLine = platform::CrtcRegister(0x08) & 0x1F;
  return look;
}

// A key of the script: a key name, pressed with the left shift key when `shift` is set.
struct Key {
  std::string name;
  bool shift = false;
};

// The keys that type `text`: letters, digits and blanks; upper-case letters with shift.
std::vector<Key> Type(const std::string& text) {
  std::vector<Key> keys;
  for (char c : text) {
    if (c == ' ') {
      keys.push_back({"Space"});
    } else if (c >= 'a' && c <= 'z') {
      keys.push_back({std::string(1, static_cast<char>(c - 'a' + 'A'))});
    } else {
      keys.push_back({std::string(1, c), c >= 'A' && c <= 'Z'});
    }
  }
  return keys;
}

std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<Key> Keys(std::initializer_list<const char*> names) {
  std::vector<Key> keys;
  for (const char* name : names) keys.push_back({name});
  return keys;
}

// Presses the keys one by one while the code under test waits, 150 ms apart, and takes a look
// at the screen just before each. When the keys run out it presses Esc, which ends every wait
// of the search, and counts how often.
class KeyScript {
 public:
  void Start(std::vector<Key> keys) {
    keys_ = std::move(keys);
    next_ = 0;
    looks_.clear();
    extraEscapes_ = 0;
    if (slot_ < 0) slot_ = platform::RegisterEvent("key script", [this] { Fire(); });
    platform::ArmEvent(slot_, platform::Now() + kGap);
  }
  const std::vector<Look>& looks() const { return looks_; }
  int extraEscapes() const { return extraEscapes_; }

 private:
  static constexpr platform::Time kGap = 150 * platform::kMillisecond;

  void Fire() {
    Key key{"Esc"};
    if (next_ < keys_.size()) {
      key = keys_[next_++];
      looks_.push_back(LookNow());
    } else if (++extraEscapes_ > 5) {
      return;
    }
    platform::PcKey shift, pc;
    ASSERT_TRUE(platform::KeyFromName("LShift", shift));
    ASSERT_TRUE(platform::KeyFromName(key.name, pc)) << key.name;
    if (key.shift) platform::KeyEvent(shift, true);
    platform::KeyEvent(pc, true);
    platform::KeyEvent(pc, false);
    if (key.shift) platform::KeyEvent(shift, false);
    platform::ArmEvent(slot_, platform::Now() + kGap);
  }

  std::vector<Key> keys_;
  size_t next_ = 0;
  std::vector<Look> looks_;
  int extraEscapes_ = 0;
  platform::EventSlot slot_ = -1;  // registered at the first start after the boot
};

// An article of `rows` rows: row r reads "line r" followed by dots, in attribute 07h.
std::vector<uint8_t> Article(int rows) {
  std::vector<uint8_t> cells(static_cast<size_t>(rows) * kRowBytes);
  for (int r = 0; r < rows; ++r) {
    std::string text = "line " + std::to_string(r);
    text.resize(80, '.');
    for (size_t c = 0; c < 80; ++c) {
      cells[r * kRowBytes + c * 2] = static_cast<uint8_t>(text[c]);
      cells[r * kRowBytes + c * 2 + 1] = 0x07;
    }
  }
  return cells;
}

// Writes `text` into the article from cell `cell` on (cells counted from the article's start).
void Put(std::vector<uint8_t>& article, size_t cell, const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) article.at((cell + i) * 2) = static_cast<uint8_t>(text[i]);
}

size_t CellAt(int row, int column) { return static_cast<size_t>(row) * 80 + static_cast<size_t>(column); }

using SectionTable = std::array<uint8_t, kSectionTableBytes>;

// A section table: each label with the byte offset its section starts at, then an empty
// label with the text's length; unused entries start where the text ends.
SectionTable Sections(const std::vector<std::pair<std::string, uint16_t>>& sections, uint16_t length) {
  SectionTable table{};
  for (int k = 0; k < kSectionEntries; ++k) {
    uint8_t* entry = table.data() + k * kSectionEntryBytes;
    std::string label;
    uint16_t offset = length;
    if (k < kSectionEntries - 1 && static_cast<size_t>(k) < sections.size()) {
      std::tie(label, offset) = sections[static_cast<size_t>(k)];
    }
    entry[0] = static_cast<uint8_t>(label.size());
    std::memcpy(entry + 1, label.data(), label.size());
    entry[13] = static_cast<uint8_t>(offset & 0xFF);
    entry[14] = static_cast<uint8_t>(offset >> 8);
  }
  return table;
}

// A week in sections of 4 rows (640 bytes) over a text of 28 rows.
const SectionTable kWeek = Sections({{"JUNE 13", 0}, {"JUNE 14", 640}, {"JUNE 15", 1280}, {"JUNE 16", 1920},
                                     {"JUNE 17", 2560}, {"JUNE 18", 3200}, {"JUNE 19", 3840}},
                                    4480);

class TextSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("text-search-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    program_ = (dir_ / "skarnvale").string();
    platform::MachineConfig cfg;
    cfg.programPath = program_;
    platform::Boot(cfg, nullptr);
    platform::SetTerminateHandler(ThrowEnded);
    ResetDisplayDriver();
    CurrentPalette = TextPalette();
    LoadPalette();
    WorkBufferSegment = platform::dos::AllocateMemory(4096);
    WorkBuffer = platform::dos::Pointer(WorkBufferSegment, kWorkBufferBytes);
    WindowTop = 0;
    ScrollPos = 0;
    FineScroll = 0;
    SetDisplayStart(0, 0);
  }
  void TearDown() override {
    CloseProgramFile();
    platform::SetTerminateHandler(nullptr);
    std::filesystem::remove_all(dir_);
  }

  // Runs FindInText over `size` bytes of `article` (all of it when 0) while the script
  // presses `keys`.
  uint8_t Find(const std::string& text, const std::vector<uint8_t>& article, std::vector<Key> keys,
               uint32_t size = 0, const SectionTable& table = kWeek) {
    script_.Start(std::move(keys));
    return FindInText(text, article.data(), size ? size : static_cast<uint32_t>(article.size()),
                      table.data());
  }

  // Writes the program file with the four search articles in its archive.
  void WriteSearchArticles(const std::array<std::vector<uint8_t>, 4>& articles) {
    std::vector<uint8_t> archive(static_cast<size_t>(LayoutOffsets[kLayoutArchiveLength]));
    for (int n = 0; n < 4; ++n) {
      auto at = static_cast<size_t>(LayoutOffsets[kLayoutSearchArticle1 + n]);
      for (size_t i = 0; i < articles[n].size(); ++i) archive.at(at + i) = articles[n][i] ^ kScrambleConstant;
    }
    std::memcpy(archive.data() + archive.size() - sizeof kArchiveTrailer, kArchiveTrailer,
                sizeof kArchiveTrailer);
    std::ofstream(program_, std::ios::binary)
        .write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
    OpenProgramFile();
  }

  // The search articles' sizes, from entry 8 of their section tables.
  static std::vector<uint8_t> SearchArticle(int n) {
    const uint8_t* entry8 = SectionTables[n] + 7 * 15;
    return Article((entry8[13] | entry8[14] << 8) / static_cast<int>(kRowBytes));
  }

  KeyScript script_;
  std::filesystem::path dir_;
  std::string program_;
};

// ---- LineInput ----

struct LineCase {
  const char* what;
  std::vector<Key> keys;
  std::string result;
  std::string echo;  // the row from the cursor's column on, as left on the screen
};

TEST_F(TextSearchTest, LineInputEditsAndUpperCasesTheLine) {
  const LineCase cases[] = {
      {"letters upper-cased, shifted or not", Type("aB3 z") + Keys({"Enter"}), "AB3 Z", "AB3 Z..."},
      {"backspace drops the last character", Type("ab") + Keys({"Backspace"}) + Type("c") + Keys({"Enter"}),
       "AC", "AC..."},
      {"backspace with nothing typed", Keys({"Backspace"}) + Type("a") + Keys({"Enter"}), "A", "A..."},
      {"Esc erases what was typed and goes on", Type("abc") + Keys({"Esc"}) + Type("d") + Keys({"Enter"}),
       "D", "D  ..."},
      {"Esc with nothing typed", Keys({"Esc"}), "", "...."},
      {"extended keys and control characters ignored",
       Type("a") + Keys({"Up", "Left", "Tab", "F1", "Del"}) + Type("b") + Keys({"Enter"}), "AB", "AB.."},
  };
  for (const LineCase& c : cases) {
    std::memset(platform::TextMemory(), 0, 32000);
    for (int column = 0; column < 80; ++column) platform::TextMemory()[(4 * 80 + column) * 2] = '.';
    platform::console::GotoXY(9, 5);
    platform::console::SetTextAttr(0x0F);
    script_.Start(c.keys);
    EXPECT_EQ(LineInput(71), c.result) << c.what;
    EXPECT_EQ(script_.extraEscapes(), 0) << c.what;
    Look after = LookNow();
    EXPECT_EQ(after.Text(4, 8, static_cast<int>(c.echo.size())), c.echo) << c.what;
    EXPECT_EQ(after.Text(4, 7, 1), ".") << c.what;  // nothing left of the input's start
    for (size_t i = 0; i < c.result.size(); ++i) EXPECT_EQ(after.Attr(4, 8 + static_cast<int>(i)), 0x0F);
  }
}

TEST_F(TextSearchTest, LineInputIgnoresCharactersPastTheMaximum) {
  std::vector<Key> keys(72, Key{"X"});
  for (int column = 0; column < 80; ++column) platform::TextMemory()[(4 * 80 + column) * 2] = '.';
  platform::console::GotoXY(9, 5);
  script_.Start(keys + Keys({"Enter"}));
  EXPECT_EQ(LineInput(71), std::string(71, 'X'));
  EXPECT_EQ(LookNow().Text(4, 79, 1), ".");  // the 72nd is not written either
}

// ---- FindInText ----

// The screen of a match: 23 text rows from `firstRow`, with the matched cells highlighted,
// zero bytes past the text's end, a line, and the section's label on row 25.
void ExpectMatchScreen(const Look& look, const std::vector<uint8_t>& article, int firstRow,
                       size_t matchCell, size_t matchLength, const std::string& label) {
  const size_t rows = article.size() / kRowBytes;
  for (int row = 0; row < 23; ++row) {
    const size_t textRow = static_cast<size_t>(firstRow + row);
    for (size_t column = 0; column < 80; ++column) {
      const size_t cell = textRow * 80 + column;
      const uint8_t* shown = &look.page[(static_cast<size_t>(row) * 80 + column) * 2];
      if (textRow >= rows) {
        ASSERT_EQ(shown[0], 0) << "row " << row << " column " << column;
        ASSERT_EQ(shown[1], 0) << "row " << row << " column " << column;
        continue;
      }
      const bool inMatch = cell >= matchCell && cell < matchCell + matchLength;
      ASSERT_EQ(shown[0], article[cell * 2]) << "row " << row << " column " << column;
      ASSERT_EQ(shown[1], inMatch ? 0x1F : article[cell * 2 + 1]) << "row " << row << " column " << column;
    }
  }
  for (int column = 0; column < 80; ++column) {
    EXPECT_EQ(look.Text(23, column, 1), "\xC4");
    EXPECT_EQ(look.Attr(23, column), 0x07);
  }
  const std::string status = label + ":   N - Next   Esc - Abort";
  EXPECT_EQ(look.Text(24, 0, 80), std::string(22, '\0') + status + std::string(58 - status.size(), '\0'));
  EXPECT_EQ(look.Attr(24, 22), 0x0F);
  EXPECT_EQ(look.Attr(24, 21 + static_cast<int>(status.size())), 0x0F);
  EXPECT_EQ(look.Attr(24, 22 + static_cast<int>(status.size())), 0x00);
  EXPECT_EQ(look.displayRow, 0);
  EXPECT_EQ(look.scanLine, 0);
  EXPECT_TRUE(look.paletteShown);
  EXPECT_EQ(look.cursorShape, kCursorHidden);
}

TEST_F(TextSearchTest, MatchesIgnoreCaseAndNResumesAtTheNextRowsFirstCell) {
  std::vector<uint8_t> article = Article(28);
  Put(article, CellAt(2, 10), "Party");
  Put(article, CellAt(4, 30), "PARTY");
  Put(article, CellAt(4, 60), "party");  // a second match on the row: not shown after "N"
  Put(article, CellAt(5, 0), "pArTy");   // the next row's first cell
  EXPECT_EQ(Find("pARty", article, Keys({"N", "N", "N"})), kFoundToTheEnd);
  ASSERT_EQ(script_.looks().size(), 3u);
  EXPECT_EQ(script_.extraEscapes(), 0);
  ExpectMatchScreen(script_.looks()[0], article, 0, CellAt(2, 10), 5, "JUNE 13");
  ExpectMatchScreen(script_.looks()[1], article, 0, CellAt(4, 30), 5, "JUNE 14");
  ExpectMatchScreen(script_.looks()[2], article, 0, CellAt(5, 0), 5, "JUNE 14");
  EXPECT_EQ(script_.looks()[2].Text(5, 0, 5), "pArTy");  // shown as written
  EXPECT_EQ(script_.looks()[2].Attr(4, 60), 0x07);
}

TEST_F(TextSearchTest, TheMatchRowIsTheTwelfthScreenRowWhenTheTextAllows) {
  struct Case {
    int row, column, firstRow;
  };
  const Case cases[] = {
      {5, 3, 0},     // the first 11 rows are shown from row 0
      {10, 79, 0},   // cell 879
      {11, 0, 0},    // cell 880: row 11 is the twelfth screen row
      {11, 20, 0},   // cell 900
      {12, 10, 1},   // cell 970: shown from cell 80
      {40, 5, 29},   // 16 rows left to show; the other 7 are cleared
      {44, 70, 33},  // the last row
  };
  const SectionTable day = Sections({{"DAY", 0}}, 45 * kRowBytes);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "match at row " << c.row << " column " << c.column);
    std::vector<uint8_t> article = Article(45);
    Put(article, CellAt(c.row, c.column), "NEEDLE");
    EXPECT_EQ(Find("needle", article, Keys({"Esc"}), 0, day), kSearchAborted);
    ASSERT_EQ(script_.looks().size(), 1u);
    ExpectMatchScreen(script_.looks()[0], article, c.firstRow, CellAt(c.row, c.column), 6, "DAY");
  }
}

TEST_F(TextSearchTest, MatchesRunAcrossRowEndsButStayWithinTheText) {
  // Three rows of text, followed in memory by a row that is not part of it.
  std::vector<uint8_t> memory = Article(4);
  Put(memory, CellAt(0, 78), "AB");
  Put(memory, CellAt(1, 0), "C");
  Put(memory, CellAt(2, 78), "AB");
  Put(memory, CellAt(3, 0), "C");
  const uint32_t textBytes = 3 * kRowBytes;
  EXPECT_EQ(Find("abc", memory, Keys({"N"}), textBytes), kFoundToTheEnd);
  ASSERT_EQ(script_.looks().size(), 1u);
  EXPECT_EQ(script_.extraEscapes(), 0);
  const Look& look = script_.looks()[0];
  std::vector<uint8_t> text(memory.begin(), memory.begin() + textBytes);
  ExpectMatchScreen(look, text, 0, CellAt(0, 78), 3, "JUNE 13");
  EXPECT_EQ(look.Attr(1, 0), 0x1F);
}

TEST_F(TextSearchTest, TheLabelIsTheSectionTheMatchStartsIn) {
  // Sections start at bytes 0, 640, 1280, ... 3840 (cells 0, 320, ... 1920).
  struct Case {
    size_t cell;
    const char* label;
  };
  const Case cases[] = {
      {0, "JUNE 13"},    {319, "JUNE 13"},  {320, "JUNE 13"},  // on a section's first byte
      {321, "JUNE 14"},  {640, "JUNE 14"},  {641, "JUNE 15"},  {1920, "JUNE 18"},
      {1921, "JUNE 19"}, {2239, "JUNE 19"},                      // the text's last cell
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> article = Article(28);
    Put(article, c.cell, "#");
    EXPECT_EQ(Find("#", article, Keys({"N"})), kFoundToTheEnd);
    ASSERT_EQ(script_.looks().size(), 1u) << c.cell;
    EXPECT_EQ(script_.looks()[0].Text(24, 22, 8), std::string(c.label) + ":") << c.cell;
  }
}

TEST_F(TextSearchTest, EscStopsTheSearch) {
  std::vector<uint8_t> article = Article(28);
  Put(article, CellAt(3, 0), "OWL");
  Put(article, CellAt(9, 0), "OWL");
  EXPECT_EQ(Find("owl", article, Keys({"Up", "Space", "Esc"})), kSearchAborted);
  // Other keys leave the screen as it is; the second match is never shown.
  ASSERT_EQ(script_.looks().size(), 3u);
  EXPECT_EQ(script_.looks()[2].page, script_.looks()[0].page);
  EXPECT_EQ(script_.extraEscapes(), 0);
}

TEST_F(TextSearchTest, NothingFoundOrNoTextLeavesTheScreenAlone) {
  std::vector<uint8_t> article = Article(28);
  std::memset(platform::TextMemory(), 0x55, 32000);
  for (const char* text : {"owl", ""}) {
    platform::BiosSetCursorShape(kCursorUnderline);
    EXPECT_EQ(Find(text, article, {}), kNothingFound) << text;
    Look after = LookNow();
    EXPECT_TRUE(std::all_of(after.page.begin(), after.page.end(), [](uint8_t b) { return b == 0x55; }));
    EXPECT_TRUE(after.paletteShown);
    EXPECT_EQ(after.cursorShape, kCursorHidden);
  }
}

// ---- MenuSearch ----

// The search articles' places and section tables are the reader tests' compiled-in issue data:
// article 1 of 28 rows in sections of 4 rows, articles 2 to 4 of 10 rows with sections
// starting on rows 0 to 6 ("JUNE 20".., "JUNE 27".., "JULY 4"..).
class MenuSearchTest : public TextSearchTest {
 protected:
  void SetUp() override {
    TextSearchTest::SetUp();
    for (size_t i = 0; i < 4000; i += 2) {
      platform::TextMemory()[i] = 'm';
      platform::TextMemory()[i + 1] = 0x17;
    }
  }
  bool Search(std::vector<Key> keys) {
    script_.Start(std::move(keys));
    return MenuSearch();
  }
};

TEST_F(MenuSearchTest, ThePromptSitsOnRows12To14AndNoMatchLeavesTheMenu) {
  WriteSearchArticles({SearchArticle(0), SearchArticle(1), SearchArticle(2), SearchArticle(3)});
  EXPECT_FALSE(Search(Type("zebra") + Keys({"Enter"})));
  ASSERT_EQ(script_.looks().size(), 6u);
  const Look& typing = script_.looks()[0];
  EXPECT_EQ(typing.Text(11, 0, 80), std::string(80, '\xC4'));
  EXPECT_EQ(typing.Text(12, 0, 80), "Search: " + std::string(72, ' '));
  EXPECT_EQ(typing.Text(13, 0, 80), std::string(80, '\xC4'));
  for (int column = 0; column < 80; ++column) {
    EXPECT_EQ(typing.Attr(11, column), 0x07);
    EXPECT_EQ(typing.Attr(12, column), column < 8 ? 0x0F : 0x07);
    EXPECT_EQ(typing.Attr(13, column), 0x07);
  }
  EXPECT_EQ(typing.cursorShape, kCursorUnderline);
  EXPECT_EQ(typing.cursorRow, 12);
  EXPECT_EQ(typing.cursorColumn, 8);
  Look after = LookNow();
  EXPECT_EQ(after.Text(12, 0, 14), "Search: ZEBRA ");
  EXPECT_EQ(after.Text(10, 0, 80), std::string(80, 'm'));  // the rest of the menu stays
  EXPECT_EQ(after.Text(14, 0, 80), std::string(80, 'm'));
  EXPECT_TRUE(after.paletteShown);
  EXPECT_EQ(after.cursorShape, kCursorHidden);
}

TEST_F(MenuSearchTest, AnEmptyTextReadsNoArticle) {
  for (const char* key : {"Enter", "Esc"}) {
    std::memset(WorkBuffer, 0xAA, kWorkBufferBytes);
    EXPECT_FALSE(Search(Keys({key}))) << key;
    EXPECT_EQ(script_.extraEscapes(), 0) << key;
    EXPECT_EQ(WorkBuffer[0], 0xAA) << key;
  }
}

TEST_F(MenuSearchTest, NGoesOnThroughTheArticlesAndEscStopsThemAll) {
  std::array<std::vector<uint8_t>, 4> articles = {SearchArticle(0), SearchArticle(1), SearchArticle(2),
                                                  SearchArticle(3)};
  Put(articles[0], CellAt(9, 5), "OWL");  // byte 1450, section 3 of article 1
  Put(articles[2], CellAt(6, 0), "owl");  // byte 960, the first of section 7 of article 3
  Put(articles[3], CellAt(2, 5), "Owl");  // byte 330, section 3 of article 4
  WriteSearchArticles(articles);
  struct Case {
    std::vector<Key> keys;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {Keys({"N", "N", "N"}), {"JUNE 15:", "JULY 2: ", "JULY 6: "}},
      {Keys({"Esc"}), {"JUNE 15:"}},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(Search(Type("owl") + Keys({"Enter"}) + c.keys));
    EXPECT_EQ(script_.extraEscapes(), 0);
    ASSERT_EQ(script_.looks().size(), 4 + c.labels.size());
    for (size_t n = 0; n < c.labels.size(); ++n) {
      EXPECT_EQ(script_.looks()[4 + n].Text(24, 22, 8), c.labels[n]);
    }
  }
}

// ---- The viewer's search ----

class ViewerSearchTest : public TextSearchTest {
 protected:
  // A 224-row article viewed from row 130, scan line 3: the window holds rows 100..323, and
  // the display starts on page row 30.
  void SetUp() override {
    TextSearchTest::SetUp();
    article_ = Article(224);
    Put(article_, CellAt(5, 3), "Needle");
    std::memcpy(WorkBuffer, article_.data(), article_.size());
    std::memcpy(platform::TextMemory(), article_.data() + 100 * kRowBytes, 124 * kRowBytes);
    platform::console::Window(1, 1, 81, 201);
    WindowTop = 100;
    ScrollPos = 130 * 80;
    FineScroll = 3;
    SetDisplayStart(30, 3);
  }
  void Search(std::vector<Key> keys) {
    script_.Start(std::move(keys));
    ViewerSearch(WorkBuffer, static_cast<uint32_t>(article_.size()), kWeek.data());
  }
  // The reader is back where they were, with the article's rows on the display.
  void ExpectBackInTheArticle() {
    Look after = LookNow();
    EXPECT_EQ(WindowTop, 100);
    EXPECT_EQ(after.displayRow, 30);
    EXPECT_EQ(after.scanLine, 3);
    EXPECT_TRUE(std::equal(after.page.begin() + 30 * kRowBytes, after.page.begin() + 55 * kRowBytes,
                           article_.begin() + 130 * kRowBytes));
    EXPECT_TRUE(after.paletteShown);
    EXPECT_EQ(after.cursorShape, kCursorHidden);
  }
  std::vector<uint8_t> article_;
};

TEST_F(ViewerSearchTest, AMatchIsShownAndTheReaderComesBack) {
  Search(Type("needle") + Keys({"Enter", "N"}));
  ASSERT_EQ(script_.looks().size(), 8u);
  EXPECT_EQ(script_.extraEscapes(), 0);
  const Look& typing = script_.looks()[0];  // the prompt on the displayed screen's rows 12..14
  EXPECT_EQ(typing.Text(41, 0, 80), std::string(80, '\xC4'));
  EXPECT_EQ(typing.Text(42, 0, 8), "Search: ");
  EXPECT_EQ(typing.Text(43, 0, 80), std::string(80, '\xC4'));
  EXPECT_EQ(typing.cursorRow, 42);
  EXPECT_EQ(typing.cursorColumn, 8);
  EXPECT_EQ(typing.cursorShape, kCursorUnderline);
  EXPECT_EQ(typing.displayRow, 30);
  ExpectMatchScreen(script_.looks()[7], article_, 0, CellAt(5, 3), 6, "JUNE 14");
  ExpectBackInTheArticle();
}

TEST_F(ViewerSearchTest, NothingFoundPutsTheDisplayedRowsBack) {
  Search(Type("zebra") + Keys({"Enter"}));
  EXPECT_EQ(script_.extraEscapes(), 0);
  ExpectBackInTheArticle();
  // The page outside the displayed rows is untouched too.
  Look after = LookNow();
  EXPECT_TRUE(std::equal(after.page.begin(), after.page.begin() + 30 * kRowBytes,
                         article_.begin() + 100 * kRowBytes));
}

}  // namespace
}  // namespace skarnvale
