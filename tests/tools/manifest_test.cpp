/*
 * Checks ParseManifest on the issue manifest. It reads [menu NAME] sections with their key = value
 * and item lines, an optional [music] section, comments after #, surrounding blanks and CR line
 * ends. BaseLines gives a sound two-menu manifest that each test alters line by line, and Join
 * turns it back into text. Every refusal must arrive as a BuildError whose text names the file and
 * usually the line. Parsed menus and items keep their 1-based source lines, so the tests also fix
 * how lines are counted after insertions.
 */
#include "issue_builder/manifest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "issue_builder/build_error.h"

namespace issue_builder {
namespace {

// A sound manifest: the root menu (lines 1-24) opens "sub" (lines 25-33) with its item 1.
std::vector<std::string> BaseLines() {
  std::vector<std::string> lines = {"[menu root]",       "screen = root.txt", "columns = 9 9",
                                    "top = 14",          "left = 9 30",       "right = 47 31",
                                    "item = submenu sub"};
  for (int i = 0; i < 17; ++i) lines.push_back("item = reserved 99");
  for (const char* line :
       {"[menu sub]", "screen = sub.txt", "columns = 2 1", "top = 3", "left = 2 10",
        "right = 20 10", "item = back", "item = back127", "item = exit"}) {
    lines.push_back(line);
  }
  return lines;
}

std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

TEST(Manifest, ReadsMenusWithCommentsAndCrLf) {
  std::vector<std::string> lines = BaseLines();
  // Leading blanks, a trailing comment and a CR must all be dropped from the header.
  lines[0] = "  [menu root]   # the program's own menu\r";
  // This line tests no blanks around =, several blanks before the menu name, and a comment with no
  // blank before #.
  lines[6] = "item=submenu   sub#the first";
  lines.insert(lines.begin(), "# an issue");
  const Manifest manifest = ParseManifest(Join(lines), "issue.txt");
  ASSERT_EQ(manifest.menus.size(), 2u);
  const MenuSpec& root = manifest.Root();
  EXPECT_EQ(root.line, 2);
  EXPECT_EQ(root.screen, "root.txt");
  // The item list holds every item line: the submenu plus 17 reserved items.
  EXPECT_EQ(root.items.size(), 18u);
  EXPECT_EQ(root.items[0].kind, ItemKind::kSubmenu);
  EXPECT_EQ(root.items[0].menu, "sub");
  EXPECT_EQ(root.items[1].kind, ItemKind::kReserved);
  EXPECT_EQ(root.items[1].type, 99);
  const MenuSpec& sub = manifest.Menu("sub");
  EXPECT_EQ(sub.left_count, 2);
  EXPECT_EQ(sub.right_count, 1);
  EXPECT_EQ(sub.top_row, 3);
  EXPECT_EQ(sub.top_line, 29);
  EXPECT_EQ(sub.left_column, 2);
  EXPECT_EQ(sub.left_width, 10);
  EXPECT_EQ(sub.right_column, 20);
  EXPECT_EQ(sub.right_width, 10);
  ASSERT_EQ(sub.items.size(), 3u);
  EXPECT_EQ(sub.items[0].kind, ItemKind::kBack);
  EXPECT_EQ(sub.items[1].kind, ItemKind::kBackToo);
  EXPECT_EQ(sub.items[2].kind, ItemKind::kExit);
  EXPECT_EQ(sub.items[2].line, 34);
}

TEST(Manifest, RefusesNamingTheLine) {
  const struct {
    int line;  // 1-based line replaced; 0 puts the text in front of the file
    std::string text;
    std::string message;
  } cases[] = {
      {0, "top = 3", "issue.txt:1: a [menu NAME] header must come first"},
      {25, "[page sub]", "issue.txt:25: expected a section header [menu NAME]"},
      {25, "[menu root]", "issue.txt:25: menu \"root\" is already defined on line 1"},
      {26, "screen", "issue.txt:26: expected KEY = VALUE"},
      {26, "colour = 1", "issue.txt:26: unknown key \"colour\""},
      {28, "screen = other.txt", "issue.txt:28: screen is given twice (first on line 26)"},
      {26, "screen = ", "issue.txt:26: screen needs a file name"},
      {27, "columns = 0 3", "issue.txt:27: the left column needs at least one item"},
      {27, "columns = 20 13", "issue.txt:27: a menu has at most 32 items, not 33"},
      {27, "columns = 2", "issue.txt:27: expected columns = LEFT RIGHT"},
      {27, "columns = 2 -1", "issue.txt:27: expected columns = LEFT RIGHT"},
      {27, "columns = 2 2", "issue.txt:27: menu \"sub\" has 3 item lines; its columns need 4"},
      {28, "top = 1", "issue.txt:28: the items start on row 2 at the earliest"},
      {28, "top = two", "issue.txt:28: expected top = ROW"},
      {29, "left = 0 10", "issue.txt:29: the highlight must cover"},
      {29, "left = 5 0", "issue.txt:29: the highlight must cover"},
      {30, "right = 71 11", "issue.txt:30: the highlight must cover"},
      {31, "item = jump", "issue.txt:31: expected item = submenu NAME, article FILE, text FILE"},
      {31, "item = back 2", "issue.txt:31: expected item = submenu NAME, article FILE"},
      {31, "item = article", "issue.txt:31: expected item = submenu NAME, article FILE"},
      {31, "item = search all", "issue.txt:31: expected item = submenu NAME, article FILE"},
      {31, "item = sectioned d.txt", "issue.txt:31: expected sectioned FILE TABLE, TABLE being"},
      {31, "item = sectioned d.txt 5", "issue.txt:31: expected sectioned FILE TABLE, TABLE being"},
      {31, "item = sectioned d.txt 0", "issue.txt:31: expected sectioned FILE TABLE, TABLE being"},
      {31, "item = submenu nowhere", "issue.txt:31: there is no [menu nowhere]"},
      {31, "item = reserved 0", "issue.txt:31: reserved 0 would open a menu record"},
      {31, "item = reserved 9", "issue.txt:31: reserved 9 would open a menu record"},
      {31, "item = reserved 40000", "issue.txt:31: expected reserved TYPE"},
      {7, "item = reserved 1", "issue.txt:25: menu \"sub\" is never reached from the root menu"},
      {28, "# no top", "issue.txt:25: menu \"sub\" has no \"top =\" line"},
      {1, "[menu main]", "issue.txt: there is no [menu root]"},
      // The program's compiled root menu fixes the root's geometry.
      {3, "columns = 8 10", "issue.txt:3: the root menu must have columns = 9 9"},
      {4, "top = 13", "issue.txt:4: the root menu must have top = 14"},
      {5, "left = 9 29", "issue.txt:5: the root menu must have left = 9 30"},
      {6, "right = 46 31", "issue.txt:6: the root menu must have right = 47 31"},
  };
  // The unchanged base must parse, so each refusal below comes from its one changed line.
  ParseManifest(Join(BaseLines()), "issue.txt");  // sound as it is
  for (const auto& c : cases) {
    std::vector<std::string> lines = BaseLines();
    if (c.line == 0) {
      lines.insert(lines.begin(), c.text);
    } else {
      lines[static_cast<size_t>(c.line - 1)] = c.text;
    }
    try {
      ParseManifest(Join(lines), "issue.txt");
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const BuildError& error) {
      // rfind(message, 0) returns 0 only when the text starts with the message, so longer messages
      // are checked by their beginning.
      EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u)
          << error.what() << "\nwanted: " << c.message;
    }
  }
}

TEST(Manifest, ReadsArticlesTextsAndTheSearch) {
  std::vector<std::string> lines = BaseLines();
  // This is root item 2: the blanks inside the file name are kept and the trailing blank is
  // dropped.
  lines[7] = "item = article  my notes/a b.txt ";
  // Both the ./ and the doubled slash are removed from the path.
  lines[8] = "item = text ./texts//plain.txt";
  for (int table = 1; table <= 4; ++table) {
    // Items 4 to 7 get tables 1 to 4. Since diary/.. cancels out, items[5] opens diary 3.txt with
    // table 3.
    lines[static_cast<size_t>(8 + table)] = "item = sectioned diary/../diary " +
                                            std::to_string(table) + ".txt " + std::to_string(table);
  }
  lines[13] = "item = search";
  const Manifest manifest = ParseManifest(Join(lines), "issue.txt");
  const std::vector<ItemSpec>& items = manifest.Root().items;
  EXPECT_EQ(items[1].kind, ItemKind::kArticle);
  EXPECT_EQ(items[1].file, "my notes/a b.txt");
  EXPECT_EQ(items[2].kind, ItemKind::kText);
  EXPECT_EQ(items[2].file, "texts/plain.txt");
  EXPECT_EQ(items[5].kind, ItemKind::kSectioned);
  EXPECT_EQ(items[5].file, "diary 3.txt");
  EXPECT_EQ(items[5].table, 3);
  EXPECT_EQ(items[7].kind, ItemKind::kSearch);
  EXPECT_EQ(items[7].line, 14);
}

// Each section table belongs to one sectioned article; a search item needs all four.
TEST(Manifest, RefusesSectionTablesGivenTwiceOrMissing) {
  const struct {
    std::vector<std::string> items;  // root items 2, 3, ...: lines 8, 9, ...
    std::string message;
  } cases[] = {
      {{"sectioned a.txt 1", "sectioned b.txt 1"},
       "issue.txt:9: section table 1 already belongs to a.txt (line 8); a table belongs to one "
       "sectioned article"},
      {{"sectioned a.txt 1", "sectioned ./a.txt 2"},
       "issue.txt:9: a.txt already has section table 1 (line 8); a sectioned article has one "
       "table"},
      {{"search", "sectioned a.txt 2", "sectioned b.txt 3"},
       "issue.txt:8: the search item searches the sectioned articles of section tables 1 to 4, "
       "but no sectioned article has table 1, 4"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines = BaseLines();
    for (size_t i = 0; i < c.items.size(); ++i) lines[7 + i] = "item = " + c.items[i];
    try {
      ParseManifest(Join(lines), "issue.txt");
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const BuildError& error) {
      EXPECT_EQ(error.what(), c.message);
    }
  }
  // One article opened from two items, with its one table, is sound.
  std::vector<std::string> lines = BaseLines();
  // The same file given twice with the same table is one article, not two owners of table 1.
  lines[7] = "item = sectioned a.txt 1";
  lines[8] = "item = sectioned a.txt 1";
  EXPECT_NO_THROW(ParseManifest(Join(lines), "issue.txt"));
}

// The [music] section: twelve tracks in order, wherever the section stands.
std::vector<std::string> MusicLines(int tracks) {
  // The comment after the header, the comment after each track and the doubled slashes in the file
  // names must all be accepted.
  std::vector<std::string> lines = {"[music]  # the tracks"};
  for (int track = 0; track < tracks; ++track) {
    lines.push_back("track = tunes//t" + std::to_string(track) + ".tune  # track " +
                    std::to_string(track));
  }
  return lines;
}

TEST(Manifest, ReadsTheTwelveTracksOfMusic) {
  // Without a [music] section there are no tracks, so the section is optional.
  EXPECT_TRUE(ParseManifest(Join(BaseLines()), "issue.txt").tracks.empty());
  std::vector<std::string> lines = BaseLines();
  const std::vector<std::string> music = MusicLines(12);
  lines.insert(lines.begin() + 24, music.begin(), music.end());  // between the two menus
  const Manifest manifest = ParseManifest(Join(lines), "issue.txt");
  ASSERT_EQ(manifest.tracks.size(), 12u);
  EXPECT_EQ(manifest.tracks[0].file, "tunes/t0.tune");
  EXPECT_EQ(manifest.tracks[0].line, 26);
  EXPECT_EQ(manifest.tracks[11].file, "tunes/t11.tune");
  EXPECT_EQ(manifest.Menu("sub").items.size(), 3u);
}

TEST(Manifest, RefusesMusicOtherThanTwelveTracks) {
  const struct {
    std::vector<std::string> music;
    std::string message;
  } cases[] = {
      {MusicLines(11), "issue.txt:34: [music] has 11 track lines; it needs 12, tracks 0 to 11"},
      {MusicLines(13), "issue.txt:34: [music] has 13 track lines; it needs 12"},
      {{"[music]", "tune = a.tune"}, "issue.txt:35: unknown key \"tune\" ([music] has track"},
      {{"[music]", "track ="}, "issue.txt:35: track needs a file name"},
      {{"[music]", "[music]"}, "issue.txt:35: [music] is already given on line 34"},
      {{"[music tracks]"}, "issue.txt:34: expected a section header [menu NAME]"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines = BaseLines();
    lines.insert(lines.end(), c.music.begin(), c.music.end());
    try {
      ParseManifest(Join(lines), "issue.txt");
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const BuildError& error) {
      EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u)
          << error.what() << "\nwanted: " << c.message;
    }
  }
}

}  // namespace
}  // namespace issue_builder
