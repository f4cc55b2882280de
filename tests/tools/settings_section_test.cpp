#include "issue_builder/settings_section.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "issue_builder/archive_layout.h"
#include "issue_builder/build_error.h"
#include "issue_builder/manifest.h"

namespace issue_builder {
namespace {

using skarnvale::SettingsRecord;

// The root menu alone, on lines 1 to 24.
std::string RootMenu() {
  std::string text =
      "[menu root]\nscreen = root.txt\ncolumns = 9 9\ntop = 14\nleft = 9 30\n"
      "right = 47 31\n";
  // There are eighteen items; a test below counts them to show the menu is still read after a
  // leading [settings] section.
  for (int i = 0; i < 18; ++i) text += "item = reserved 99\n";
  return text;
}

TEST(SettingsSection, GivesTheIssuesFirstSettingsAndDefaultsForTheRest) {
  // With no [settings] section, the record is exactly kSettingsDefault.
  EXPECT_EQ(ParseManifest(RootMenu(), "issue.txt").settings, skarnvale::kSettingsDefault);

  // Before the menus, with comments and spaces; what is left out keeps its default.
  const Manifest manifest = ParseManifest(
      "[settings]  # the first run\nmusic=16\n  brightness = 0 \nrotate = on\nfont = 3\n" +
          RootMenu(),
      "issue.txt");
  // Music 16, rotate on as 1, brightness 0 and font 3 come from the text, while sound 12, track 0
  // and mouse 0 are defaults. The comment after the header and the spacing around = are ignored.
  EXPECT_EQ(manifest.settings, (SettingsRecord{16, 12, 0, 1, 0, 0, 3}));
  EXPECT_EQ(manifest.Root().items.size(), 18u);

  // After the menus, every key at the top of its range.
  EXPECT_EQ(
      ParseManifest(RootMenu() + "[settings]\nmusic = 0\nsound = 16\ntrack = 11\nrotate = off\n"
                                 "mouse = on\nbrightness = 15\nfont = 11\n",
                    "issue.txt")
          .settings,
      (SettingsRecord{0, 16, 11, 0, 1, 15, 11}));
}

TEST(SettingsSection, RefusesNamingTheLine) {
  const struct {
    std::string lines;  // after the root menu: line 25 on
    std::string message;
  } cases[] = {
      {"[settings]\nvolume = 3\n", "issue.txt:26: unknown key \"volume\" ([settings] has music"},
      {"[settings]\nmusic = 17\n", "issue.txt:26: expected music = a number from 0 to 16"},
      {"[settings]\nsound = -1\n", "issue.txt:26: expected sound = a number from 0 to 16"},
      {"[settings]\ntrack = 12\n", "issue.txt:26: expected track = a number from 0 to 11"},
      {"[settings]\nbrightness = 16\n",
       "issue.txt:26: expected brightness = a number from 0 to 15"},
      {"[settings]\nfont = Standard\n", "issue.txt:26: expected font = a number from 0 to 11"},
      {"[settings]\nfont = 2 3\n", "issue.txt:26: expected font = a number from 0 to 11"},
      {"[settings]\nmusic =\n", "issue.txt:26: expected music = a number from 0 to 16"},
      {"[settings]\nrotate = yes\n", "issue.txt:26: expected rotate = on or off"},
      {"[settings]\nmouse = 1\n", "issue.txt:26: expected mouse = on or off"},
      {"[settings]\nmusic = 3\nmusic = 4\n",
       "issue.txt:27: music is given twice (first on line 26)"},
      {"[settings]\n[settings]\n", "issue.txt:26: [settings] is already given on line 25"},
      // A [menu] header ends the section: its keys are a menu's again.
      {"[settings]\n[menu x]\nmusic = 3\n", "issue.txt:27: unknown key \"music\""},
  };
  for (const auto& c : cases) {
    try {
      ParseManifest(RootMenu() + c.lines, "issue.txt");
      // Reached only if parsing succeeds, which none of these inputs should.
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const BuildError& error) {
      EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u)
          << error.what() << "\nwanted: " << c.message;
    }
  }
}

TEST(SettingsSection, TheRecordIsStoredPlainWhereTheLayoutOffsetsSay) {
  const Manifest manifest =
      ParseManifest(RootMenu() + "[settings]\nmusic = 5\ntrack = 9\nmouse = on\n", "issue.txt");
  Screen screen;
  // The root menu's screen is passed in directly as 22 rows of zero bytes, paired with its file
  // name under the menu's name.
  screen.cells.assign(22 * 160, 0);
  const BuiltIssue issue = LayOutIssue(manifest, {{"root", {"root.txt", screen}}});
  const int32_t at = issue.layout_offsets[skarnvale::kLayoutSettingsRecord];
  // The offset must be non-negative, and the whole record must fit inside the archive, before any
  // bytes are compared.
  ASSERT_GE(at, 0);
  ASSERT_LE(static_cast<size_t>(at) + skarnvale::kSettingsRecordSize, issue.archive.size());
  EXPECT_TRUE(std::equal(issue.archive.begin() + at,
                         issue.archive.begin() + at + skarnvale::kSettingsRecordSize,
                         SettingsRecord{5, 12, 9, 0, 1, 7, 10}.begin()));
}

}  // namespace
}  // namespace issue_builder
