#include "forms/form_engine.h"

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cstring>
#include <string>
#include <vector>

#include "forms/form_test_support.h"
#include "platform/console.h"

namespace skarnvale {
namespace {

using test::FormScreen;
using test::Press;
using test::Repeat;
using test::Type;

using namespace std::string_literals;

// Page rows as the forms leave them: characters with attributes that must not be saved.
void PutRow(int row, const std::string& characters) {
  for (size_t c = 0; c < characters.size(); ++c) {
    FormCell(static_cast<int>(c) + 1, row)[0] = static_cast<uint8_t>(characters[c]);
    FormCell(static_cast<int>(c) + 1, row)[1] = 0x4F;
  }
}

class FormEngineTest : public test::FormTest {};

TEST_F(FormEngineTest, WriteFormFileSavesOneLinePerRowWithoutTrailingBlanksOrZeros) {
  struct Case {
    std::string row;   // the row's characters from column 1; the rest of the row is zeros
    std::string line;  // what the file holds for it, without CR LF
  };
  const Case cases[] = {
      {"", ""},                                            // never written
      {std::string(80, ' '), ""},                          // blanks only
      {"Name: Ada    \0\0 \0"s, "Name: Ada"},              // trailing blanks and zeros go
      {"\0\0[\0] and [\xFB]  "s, "\0\0[\0] and [\xFB]"s},  // zeros before the last character stay
      {"\xDA\xC4\xBF"s, "\xDA\xC4\xBF"},                   // the PC character set unchanged
      {std::string(79, ' ') + "x", std::string(79, ' ') + "x"},  // the last column counts
  };
  std::memset(platform::TextMemory(), 0, 32000);
  std::string expected;
  int row = 0;
  for (const Case& c : cases) {
    PutRow(++row, c.row);
    expected += c.line + "\r\n";
  }
  PutRow(row + 1, "not written");
  ASSERT_TRUE(WriteFormFile("FORM.TXT", row));
  EXPECT_EQ(ReadFile("FORM.TXT"), expected);
  EXPECT_EQ(Names(), std::set<std::string>{"FORM.TXT"});

  // Rows past the page are not there to write.
  ASSERT_TRUE(WriteFormFile("PAGE.TXT", 250));
  const std::string page = ReadFile("PAGE.TXT").value_or("");
  EXPECT_EQ(std::count(page.begin(), page.end(), '\n'), 200);
}

// A text field of width 6 at column 11 of row 5, starting with `initial` in its cells.
struct FieldCase {
  std::string initial;
  bool digitsOnly;
  test::Keys keys;  // the last ends the field
  std::string after;
  int result;
};

TEST_F(FormEngineTest, TextFieldsEditInPlace) {
  const FieldCase cases[] = {
      {"", false, Type("abc") + Press({"Enter"}), "abc\0\0\0"s, 1},
      {"", false, Type("abcdefgh") + Press({"Tab"}), "abcdef", 1},  // stops at its last cell
      {"ac", false, Press({"Right"}) + Type("b") + Press({"Down"}), "abc\0\0\0"s, 1},
      {"abcdef", false, Press({"Del"}) + Type("x") + Press({"Esc"}), "xbcdef", 0},
      {"abcdef", false, Press({"End", "Backspace", "Backspace"}) + Press({"Up"}), "abcd\0\0"s, -1},
      {"ab  ", false, Press({"End"}) + Type("c") + Press({"S-Tab"}), "abc  \0"s, -1},
      {"......", false, Type("x") + Press({"Enter"}), "......", 1},  // dots fill it
      {"", true, Type("1a2 b3") + Press({"Enter"}), "123\0\0\0"s, 1},
      {"", false, Repeat("Right", 9) + Type("x") + Press({"Home"}) + Type("y") + Press({"Enter"}),
       "y\0\0\0\0\0"s, 1},  // the cursor stops one past the field
  };
  for (const FieldCase& c : cases) {
    FormScreen screen(10);
    screen.Put(11, 5, c.initial).Put(17, 5, "|");
    int result = 99;
    ASSERT_TRUE(Run(
        [&] {
          ShowForm(screen.bytes().data(), screen.rows(), true);
          PutCursor(11, 5);
          result = EditTextField(6, c.digitsOnly);
        },
        c.keys));
    const test::Look after = test::LookNow();
    EXPECT_EQ(after.Text(11, 5, 6), c.after) << c.initial;
    EXPECT_EQ(result, c.result) << c.initial;
    EXPECT_EQ(after.Text(17, 5, 1), "|") << "the cell after the field is not part of it";
    EXPECT_EQ(after.Attr(11, 5), 0x07);
    EXPECT_EQ(extras(), 0);
  }
}

TEST_F(FormEngineTest, BoxesAndAnchorsAnswerTheirKeysOnly) {
  struct Case {
    int (*editor)();
    test::Keys keys;
    uint8_t after;
    int result;
    uint8_t attribute;
  };
  const Case cases[] = {
      {EditCheckBox, Press({"Space"}), kCheckMark, 1, 0x0F},
      {EditCheckBox, Press({"A", "Left", "Tab"}), 0, 1, 0x0F},
      {EditCheckBox, Press({"S-Tab"}), 0, -1, 0x0F},
      {EditCheckBox, Press({"Esc"}), 0, 0, 0x0F},
      {EditAnchor, Press({"Space"}), 0, 1, 0x00},
      {EditAnchor, Press({"X", "S-Tab"}), 0, -1, 0x00},
  };
  for (const Case& c : cases) {
    FormScreen screen(3);
    screen.Put(2, 2, "["s + '\0' + "]");
    int result = 99;
    ASSERT_TRUE(Run(
        [&] {
          ShowForm(screen.bytes().data(), screen.rows(), true);
          PutCursor(3, 2);
          result = c.editor();
        },
        c.keys));
    const test::Look after = test::LookNow();
    EXPECT_EQ(after.Char(3, 2), c.after);
    EXPECT_EQ(after.Attr(3, 2), c.attribute);
    EXPECT_EQ(result, c.result);
  }
  // Space on a marked box takes the mark away.
  FormScreen marked(3);
  marked.Put(3, 2, "\xFB");
  ASSERT_TRUE(Run(
      [&] {
        ShowForm(marked.bytes().data(), marked.rows(), true);
        PutCursor(3, 2);
        EditCheckBox();
      },
      Press({"Space"})));
  EXPECT_EQ(test::LookNow().Char(3, 2), 0);
}

// The view moves three rows at a time, one scan line per step, each step after 128 line
// periods, until the cursor row is shown between display rows 10 and 16.
TEST_F(FormEngineTest, ScrollIntoViewMovesThreeRowsAtATimeAScanLinePerStep) {
  SetFormCursorWindow();
  ViewTop = 0;
  struct Step {
    platform::Time when;
    int scanLine;
  };
  std::vector<Step> steps;
  int index = 0;
  platform::SetPortRecorder([&](platform::Time when, uint16_t port, uint8_t value) {
    if (port == 0x3D4) index = value;
    if (port == 0x3D5 && index == 0x08) steps.push_back({when, value});
  });
  PutCursor(1, 40);
  ScrollIntoView();
  EXPECT_EQ(ViewTop, 24);  // row 40 is display row 16
  EXPECT_EQ(test::LookNow().displayRow, 24);
  ASSERT_EQ(steps.size(), 24u * 16);
  for (size_t i = 0; i < steps.size(); ++i) EXPECT_EQ(steps[i].scanLine, (i + 1) % 16) << i;
  // 128 line periods of 31.78 us, and the retrace the setting itself waits for.
  const platform::Time period = steps[1].when - steps[0].when;
  EXPECT_GE(period, 128 * 31 * platform::kMicrosecond);
  EXPECT_LE(period, 130 * 32 * platform::kMicrosecond);

  steps.clear();
  PutCursor(1, 20);
  ScrollIntoView();
  EXPECT_EQ(ViewTop, 9);  // row 20 is display row 11
  ASSERT_EQ(steps.size(), 15u * 16);
  EXPECT_EQ(steps.front().scanLine, 15);
  EXPECT_EQ(steps.back().scanLine, 0);

  steps.clear();
  PutCursor(1, 15);  // display row 6: up while there are rows above
  ScrollIntoView();
  EXPECT_EQ(ViewTop, 3);
  PutCursor(1, 2);
  ScrollIntoView();
  EXPECT_EQ(ViewTop, 0);
  platform::SetPortRecorder(nullptr);
}

// A page of 30 rows with a line of text on each, and the save dialog of a form over display
// rows 12 to 14.
class SaveDialogTest : public test::FormTest {
 protected:
  static FormScreen Page() {
    FormScreen screen(30);
    for (int row = 1; row <= 30; ++row) screen.Put(1, row, "row " + std::to_string(row));
    return screen;
  }
  static std::string PageFile(int rows) {
    std::string text;
    for (int row = 1; row <= rows; ++row) text += "row " + std::to_string(row) + "\r\n";
    return text;
  }
  bool Save(const NameRule& rule, test::Keys keys, int rows = 30) {
    const FormScreen screen = Page();
    return Run(
        [&] {
          ShowForm(screen.bytes().data(), screen.rows(), true);
          RunSaveDialog(rule, 12, rows);
        },
        std::move(keys));
  }
};

TEST_F(SaveDialogTest, NamesFollowTheFormsRule) {
  struct Case {
    const NameRule* rule;
    test::Keys keys;
    std::string file;
  };
  const Case cases[] = {
      {&kVoteNameRule, Press({"Enter"}), "VOTING.KVD"},
      {&kVoteNameRule, Repeat("Backspace", 3) + Type("txt") + Press({"Enter"}), "VOTING.TXT"},
      {&kVoteNameRule, Press({"Esc"}) + Type("my.vote") + Press({"Enter"}), "MY.VOTE"},
      {&kVoteNameRule, Press({"Esc"}) + Type("abcdefghijklmn") + Press({"Enter"}), "ABCDEFGHIJKL"},
      // Separators, drive letters and the parent are not in the set: the name stays here.
      {&kVoteNameRule, Press({"Esc"}) + Type("../a/b\\c:d") + Press({"Enter"}), "..ABCD"},
      {&kMemberNameRule, Type("ab.c") + Press({"Enter"}), "ABC.FRM"},
      {&kMemberNameRule, Type("abcdefghij") + Press({"Enter"}), "ABCDEFGH.FRM"},
      {&kMemberNameRule, Type("!#$%&'()") + Press({"Enter"}), "!#$%&'().FRM"},
      {&kApplicationNameRule, Type("-_{}~/x") + Press({"Left", "Enter"}), "-_{}~X.APP"},
  };
  for (const Case& c : cases) {
    for (const std::string& name : Names()) std::filesystem::remove(name);
    ASSERT_TRUE(Save(*c.rule, c.keys)) << c.file;
    EXPECT_EQ(Names(), std::set<std::string>{c.file});
    EXPECT_EQ(ReadFile(c.file), PageFile(30)) << c.file;
    EXPECT_EQ(extras(), 0) << c.file;
  }
}

TEST_F(SaveDialogTest, ShowsThePromptAndTheNameBeingTyped) {
  ASSERT_TRUE(Save(kMemberNameRule, Type("ab") + Press({"Esc", "Enter", "Y"})));
  const test::Look& typed = looks()[2];  // before Esc: "AB" typed
  EXPECT_EQ(typed.Text(1, 12, 80), std::string(80, '\xC4'));
  EXPECT_EQ(typed.Text(19, 13, 43), "Save AB______.FRM (Please enter your alias)");
  EXPECT_EQ(typed.Attr(19, 13), 0x0C);
  EXPECT_TRUE(typed.CursorOn(26, 13));
  EXPECT_EQ(typed.Text(1, 14, 80), std::string(80, '\xC4'));
  EXPECT_EQ(looks()[3].Text(24, 13, 8), "________");  // Esc cleared it

  ASSERT_TRUE(Save(kVoteNameRule, Press({"Enter"})));
  EXPECT_EQ(looks()[0].Text(22, 13, 37), "Save VOTING.KVD__ (Enter a file name)");
}

// An empty name asks "Abort? [Y/N]": N goes back to the name entry with the initial name,
// Y ends the form with nothing saved and the bar still on the page.
TEST_F(SaveDialogTest, AnEmptyNameAsksWhetherToAbort) {
  ASSERT_TRUE(Save(kVoteNameRule, Press({"Esc", "Esc", "X", "Enter", "N", "Esc", "Esc", "Y"})));
  const test::Look& asked = looks()[2];
  EXPECT_EQ(asked.Text(1, 13, 80), std::string(34, ' ') + "Abort? [Y/N]" + std::string(34, ' '));
  EXPECT_EQ(asked.Attr(35, 13), 0x0C);
  EXPECT_EQ(asked.Attr(47, 13), 0x00);
  EXPECT_TRUE(asked.CursorOn(47, 13));
  EXPECT_EQ(looks()[5].Text(22, 13, 37), "Save VOTING.KVD__ (Enter a file name)");
  EXPECT_TRUE(Names().empty());
  const test::Look after = test::LookNow();
  EXPECT_EQ(after.Text(1, 12, 3), "\xC4\xC4\xC4");
  EXPECT_EQ(after.Text(35, 13, 12), "Abort? [Y/N]");

  ASSERT_TRUE(Save(kMemberNameRule, Press({"Esc", "Enter", "y"})));  // Esc only clears an alias
  EXPECT_TRUE(Names().empty());
  EXPECT_EQ(extras(), 0);
}

TEST_F(SaveDialogTest, AnExistingFileIsReplacedOnlyAfterY) {
  struct Case {
    test::Keys answer;
    std::string kept;  // what VOTING.KVD holds afterwards
    std::set<std::string> names;
  };
  const Case cases[] = {
      {Press({"A"}), "old\r\n", {"VOTING.KVD"}},
      // N goes back to the name entry with the initial name.
      {Press({"N"}) + Repeat("Backspace", 3) + Type("new") + Press({"Enter"}),
       "old\r\n",
       {"VOTING.KVD", "VOTING.NEW"}},
      {Press({"Y"}), PageFile(30), {"VOTING.KVD"}},
  };
  for (const Case& c : cases) {
    for (const std::string& name : Names()) std::filesystem::remove(name);
    WriteFile("VOTING.KVD", "old\r\n");
    ASSERT_TRUE(Save(kVoteNameRule, Press({"Enter"}) + c.answer));
    const test::Look& asked = looks()[1];
    // At column 40 - (10 + 18) div 2 = 26, then the black cell with the cursor.
    EXPECT_EQ(asked.Text(26, 13, 33), "Overwrite VOTING.KVD? [Y/N/Abort]");
    EXPECT_EQ(asked.Attr(26, 13), 0x0C);
    EXPECT_EQ(asked.Attr(59, 13), 0x00);
    EXPECT_TRUE(asked.CursorOn(59, 13));
    if (looks().size() > 2) {
      EXPECT_EQ(looks()[2].Text(22, 13, 37), "Save VOTING.KVD__ (Enter a file name)");
    }
    EXPECT_EQ(ReadFile("VOTING.KVD"), c.kept);
    EXPECT_EQ(Names(), c.names);
    EXPECT_EQ(extras(), 0);
  }
}

// Whatever stops the writing, the reader sees "I/O Error !" until a key, the page is as it
// was, an older file of the name keeps its bytes and nothing else is left in the folder.
TEST_F(SaveDialogTest, AFailedSaveShowsAnIoErrorAndLeavesTheFolderAsItWas) {
  struct Case {
    const char* what;
    std::function<void()> prepare;
    std::string name;  // typed in the name entry, replacing "VOTING.KVD"
    bool exists;       // the name is an existing plain file: confirm with Y
  };
  const Case cases[] = {
      {"write fails half way, new file", [] { platform::dos::FailFormFileAfter(25); }, "A", false},
      {"write fails half way, old file", [] { platform::dos::FailFormFileAfter(25); }, "OLD", true},
      {"write fails at once", [] { platform::dos::FailFormFileAfter(0); }, "OLD", true},
      {"the name is a directory", [] { std::filesystem::create_directory("DIR"); }, "DIR", false},
      {"the name is a link", [] { std::filesystem::create_symlink("OLD", "LINK"); }, "LINK", true},
      {"a dangling link", [] { std::filesystem::create_symlink("GONE", "GONE.LNK"); }, "GONE.LNK",
       false},
      {"the name is the parent", [] {}, "..", false},
  };
  for (const Case& c : cases) {
    for (const std::string& name : Names()) std::filesystem::remove_all(name);
    WriteFile("OLD", "old contents\r\n");
    c.prepare();
    const std::set<std::string> before = Names();
    test::Keys keys = Press({"Esc"}) + Type(c.name) + Press({"Enter"});
    if (c.exists) keys = keys + Press({"Y"});
    ASSERT_TRUE(Save(kVoteNameRule, keys + Press({"Space"}))) << c.what;
    const test::Look& error = looks().back();
    EXPECT_EQ(error.Text(35, 13, 11), "I/O Error !") << c.what;
    EXPECT_EQ(error.Attr(35, 13), 0x0C);
    EXPECT_EQ(error.Text(1, 12, 2), "\xC4\xC4");
    EXPECT_EQ(error.cursorRow, 200);
    EXPECT_EQ(Names(), before) << c.what;
    EXPECT_EQ(ReadFile("OLD"), "old contents\r\n") << c.what;
    EXPECT_EQ(test::LookNow().Text(1, 12, 6), "row 12") << "the page comes back";
    EXPECT_EQ(extras(), 0) << c.what;
    if (c.name == "LINK") {
      EXPECT_TRUE(std::filesystem::is_symlink("LINK"));
    }
  }
}

// A folder that cannot be written even by root, and a full file system: small tmpfs mounts,
// where the machine allows them.
TEST_F(SaveDialogTest, ReadOnlyAndFullFileSystemsGiveAnIoError) {
  const std::filesystem::path mounted = dir_ / "mnt";
  std::filesystem::create_directory(mounted);
  struct Case {
    const char* options;
    bool fill;  // fill the file system before saving
  };
  for (Case c : {Case{"size=64k", true}, Case{"size=64k", false}}) {
    if (::mount("tmpfs", mounted.c_str(), "tmpfs", 0, c.options) != 0) {
      GTEST_SKIP() << "tmpfs cannot be mounted here";
    }
    std::filesystem::current_path(mounted);
    WriteFile("OLD", "old contents\r\n");
    if (c.fill) {
      std::ofstream filler("FILLER", std::ios::binary);
      const std::string block(4096, 'x');
      for (int i = 0; i < 64 && filler; ++i) filler << block;
    } else {
      ASSERT_EQ(::mount("tmpfs", mounted.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, c.options), 0);
    }
    const std::set<std::string> before = Names();
    const bool ended =
        Save(kVoteNameRule, Press({"Esc"}) + Type("OLD") + Press({"Enter", "Y", "Space"}), 200);
    const std::set<std::string> after = Names();
    const auto old = ReadFile("OLD");
    std::filesystem::current_path(dir_);
    ::umount(mounted.c_str());
    ASSERT_TRUE(ended) << c.options;
    EXPECT_EQ(looks().back().Text(35, 13, 11), "I/O Error !") << c.fill;
    EXPECT_EQ(after, before) << c.fill;
    EXPECT_EQ(old, "old contents\r\n") << c.fill;
  }
}

}  // namespace
}  // namespace skarnvale
