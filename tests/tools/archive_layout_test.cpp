#include "issue_builder/archive_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "issue_builder/build_error.h"
#include "issue_builder/command.h"

namespace issue_builder {
namespace {

using skarnvale::DecodeMenuRecord;
using skarnvale::MenuRecord;

// Rows of cells whose bytes differ from screen to screen.
Screen MakeScreen(int rows, uint8_t seed) {
  Screen screen;
  for (int i = 0; i < rows * kRowBytes; ++i)
    screen.cells.push_back(static_cast<uint8_t>(seed + i % 7));
  for (int i = 0; i < kRowBytes; i += 2) screen.cells[static_cast<size_t>(i)] = ' ';  // status row
  return screen;
}

std::string RootSection(const std::vector<std::string>& items,
                        const std::string& screen = "root.txt") {
  std::string text =
      "[menu root]\nscreen = " + screen + "\ncolumns = 9 9\ntop = 14\nleft = 9 30\nright = 47 31\n";
  for (size_t i = 0; i < 18; ++i)
    text += "item = " + (i < items.size() ? items[i] : "reserved 99") + "\n";
  return text;
}

std::vector<uint8_t> Descrambled(const std::vector<uint8_t>& archive, int32_t offset,
                                 int32_t size) {
  EXPECT_GE(offset, 0);
  EXPECT_LE(static_cast<size_t>(offset) + static_cast<size_t>(size), archive.size());
  std::vector<uint8_t> bytes(archive.begin() + offset, archive.begin() + offset + size);
  Scramble(bytes);
  return bytes;
}

MenuRecord StoredRecord(const BuiltIssue& issue, int32_t offset) {
  return DecodeMenuRecord(Descrambled(issue.archive, offset, skarnvale::kMenuRecordSize).data());
}

TEST(ArchiveLayout, StoresScreensAndRecordsScrambledWhereTheRecordsPoint) {
  const Manifest manifest = ParseManifest(
      RootSection({"submenu sub", "exit", "back", "back127", "reserved 3"}) +
          "[menu sub]\nscreen = sub.txt\ncolumns = 2 0\ntop = 2\nleft = 2 10\nright = 20 10\n"
          "item = back\nitem = reserved -5\n",
      "issue.txt");
  const std::map<std::string, MenuScreen> screens = {{"root", {"root.txt", MakeScreen(22, 1)}},
                                                     {"sub", {"sub.txt", MakeScreen(3, 2)}}};
  const BuiltIssue issue = LayOutIssue(manifest, screens);

  const MenuRecord root = DecodeMenuRecord(issue.root_record.data());
  EXPECT_EQ(root.LeftCount, 9);
  EXPECT_EQ(root.RightCount, 9);
  EXPECT_EQ(root.TopRow, 14);
  EXPECT_EQ(root.LeftColumn, 9);
  EXPECT_EQ(root.LeftWidth, 30);
  EXPECT_EQ(root.RightColumn, 47);
  EXPECT_EQ(root.RightWidth, 31);
  EXPECT_EQ(root.ItemSize[0], 22 * 160);
  EXPECT_EQ(Descrambled(issue.archive, root.ItemOffset[0], root.ItemSize[0]),
            screens.at("root").screen.cells);
  const std::vector<int16_t> types(root.ItemType.begin() + 1, root.ItemType.begin() + 7);
  EXPECT_EQ(types, (std::vector<int16_t>{0, 12, 13, 127, 3, 99}));
  for (size_t i = 2; i <= 18; ++i) {
    EXPECT_EQ(root.ItemOffset[i], 0) << i;
    EXPECT_EQ(root.ItemSize[i], 0) << i;
  }
  EXPECT_EQ(root.ItemPicture, decltype(root.ItemPicture){});

  ASSERT_EQ(root.ItemSize[1], 474);
  const MenuRecord sub = StoredRecord(issue, root.ItemOffset[1]);
  EXPECT_EQ(sub.LeftCount, 2);
  EXPECT_EQ(sub.RightCount, 0);
  EXPECT_EQ(sub.TopRow, 2);
  EXPECT_EQ(sub.RightColumn, 20);
  EXPECT_EQ(sub.ItemType[1], 13);
  EXPECT_EQ(sub.ItemType[2], -5);
  EXPECT_EQ(sub.ItemSize[0], 3 * 160);
  EXPECT_EQ(Descrambled(issue.archive, sub.ItemOffset[0], sub.ItemSize[0]),
            screens.at("sub").screen.cells);

  // Nothing else is stored: the two screens, one record, the settings record with the values
  // an issue starts with, and the trailer, the last two plain.
  ASSERT_EQ(issue.archive.size(), 25u * 160 + 474 + 7 + 8);
  EXPECT_TRUE(std::equal(issue.archive.end() - 8, issue.archive.end(), skarnvale::kArchiveTrailer));
  EXPECT_TRUE(std::equal(issue.archive.end() - 15, issue.archive.end() - 8,
                         skarnvale::kSettingsDefault.begin()));
  std::array<int32_t, skarnvale::kLayoutRoleCount> layout{};
  layout[skarnvale::kLayoutSettingsRecord] = 25 * 160 + 474;
  layout[skarnvale::kLayoutArchiveLength] = static_cast<int32_t>(issue.archive.size());
  EXPECT_EQ(issue.layout_offsets, layout);
}

TEST(ArchiveLayout, StoresAMenuOpenedFromManyPlacesOnce) {
  // "a" is opened from the root twice and from "b", which "a" opens: a cycle. "b" also opens
  // the root, whose record is then stored as well.
  const Manifest manifest = ParseManifest(
      RootSection({"submenu a", "submenu a"}) +
          "[menu a]\nscreen = a.txt\ncolumns = 1 0\ntop = 2\nleft = 1 5\nright = 6 5\nitem = "
          "submenu b\n"
          "[menu b]\nscreen = b.txt\ncolumns = 2 0\ntop = 2\nleft = 1 5\nright = 6 5\n"
          "item = submenu a\nitem = submenu root\n",
      "issue.txt");
  const BuiltIssue issue = LayOutIssue(manifest, {{"root", {"root.txt", MakeScreen(22, 1)}},
                                                  {"a", {"a.txt", MakeScreen(2, 2)}},
                                                  {"b", {"b.txt", MakeScreen(3, 3)}}});
  const MenuRecord root = DecodeMenuRecord(issue.root_record.data());
  EXPECT_EQ(root.ItemOffset[1], root.ItemOffset[2]);
  const MenuRecord a = StoredRecord(issue, root.ItemOffset[1]);
  const MenuRecord b = StoredRecord(issue, a.ItemOffset[1]);
  EXPECT_EQ(b.LeftCount, 2);
  EXPECT_EQ(b.ItemOffset[1], root.ItemOffset[1]);
  EXPECT_EQ(Descrambled(issue.archive, b.ItemOffset[2], skarnvale::kMenuRecordSize),
            std::vector<uint8_t>(issue.root_record.begin(), issue.root_record.end()));
  EXPECT_EQ(issue.archive.size(), (22u + 2 + 3) * 160 + 3 * 474 + 7 + 8);
}

TEST(ArchiveLayout, ChecksEachMenuAgainstItsScreen) {
  std::string text =
      RootSection({"submenu sub"}) +
      "[menu sub]\nscreen = sub.txt\ncolumns = 3 4\ntop = 5\nleft = 2 10\nright = 20 10\n";
  for (int i = 0; i < 7; ++i) text += "item = back\n";
  const Manifest manifest = ParseManifest(text, "issue.txt");

  const auto error = [&](const Screen& screen) -> std::string {
    try {
      LayOutIssue(manifest,
                  {{"root", {"root.txt", MakeScreen(22, 1)}}, {"sub", {"sub.txt", screen}}});
    } catch (const BuildError& e) {
      return e.what();
    }
    return "(accepted)";
  };
  // Four rows of items from row 5 need 8 rows.
  EXPECT_EQ(error(MakeScreen(8, 2)), "(accepted)");
  EXPECT_EQ(error(MakeScreen(7, 2)),
            "issue.txt:28: the items of menu \"sub\" take rows 5 to 8, but sub.txt has 7 rows");
  // Row 1 is the reader's status line over 78 cells; column 79 and 80 are the screen's own.
  Screen drawn = MakeScreen(8, 2);
  drawn.cells[2 * 78] = 'x';
  drawn.cells[2 * 79] = 'y';
  EXPECT_EQ(error(drawn), "(accepted)");
  drawn.cells[2 * 77] = 'z';
  EXPECT_EQ(error(drawn).rfind("sub.txt: row 1 must be blank in columns 1 to 78", 0), 0u)
      << error(drawn);
  EXPECT_NE(error(drawn).find("column 78 is drawn on"), std::string::npos);
}

// Bytes that differ from item to item.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(seed * 31 + i % 13));
  return bytes;
}

// A sectioned article's content: `rows` rows, sections "Dn-1".."Dn-7" from rows 1, 5, 9, ...
ItemContent SectionedContent(int rows, uint8_t seed) {
  ItemContent content{Pattern(static_cast<size_t>(rows) * kRowBytes, seed), {}};
  for (int k = 0; k < 7; ++k) {
    content.sections.push_back(
        {"D" + std::to_string(seed) + "-" + std::to_string(k + 1), 1 + 4 * k, 10 + k});
  }
  return content;
}

int Offset(const SectionTable& table, int entry) {
  const size_t at = static_cast<size_t>(entry - 1) * kSectionEntryBytes + 13;
  return table[at] | table[at + 1] << 8;
}

TEST(ArchiveLayout, StoresArticlesTextsAndSectionedArticlesWithTheirTables) {
  const Manifest manifest =
      ParseManifest(RootSection({"article a.txt", "article ./a.txt", "text a.txt",
                                 "sectioned s1.txt 1", "sectioned s2.txt 2", "sectioned s3.txt 3",
                                 "sectioned s4.txt 4", "search", "sectioned s2.txt 2"}),
                    "issue.txt");
  std::map<ContentKey, ItemContent> contents = {
      {{ItemKind::kArticle, "a.txt"}, {Pattern(3 * 160, 1), {}}},
      {{ItemKind::kText, "a.txt"}, {Pattern(2 * 80, 2), {}}},
  };
  const int rows[] = {30, 40, 50, 224};
  for (int n = 1; n <= 4; ++n) {
    contents[{ItemKind::kSectioned, "s" + std::to_string(n) + ".txt"}] =
        SectionedContent(rows[n - 1], static_cast<uint8_t>(n));
  }
  const BuiltIssue issue =
      LayOutIssue(manifest, {{"root", {"root.txt", MakeScreen(22, 1)}}}, contents);
  const MenuRecord root = DecodeMenuRecord(issue.root_record.data());

  const std::vector<int16_t> types(root.ItemType.begin() + 1, root.ItemType.begin() + 11);
  EXPECT_EQ(types, (std::vector<int16_t>{1, 1, 2, 3, 3, 3, 3, 4, 3, 99}));
  // One file, one kind: stored once. The same file as plain text is another item.
  EXPECT_EQ(root.ItemOffset[1], root.ItemOffset[2]);
  EXPECT_EQ(root.ItemSize[1], 480);
  EXPECT_EQ(Descrambled(issue.archive, root.ItemOffset[1], 480), Pattern(480, 1));
  EXPECT_EQ(root.ItemSize[3], 160);
  EXPECT_EQ(Descrambled(issue.archive, root.ItemOffset[3], 160), Pattern(160, 2));
  // A sectioned article: its cells and its table's number, counted in its size.
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    const size_t i = static_cast<size_t>(3 + n);
    const auto size = static_cast<size_t>(rows[n - 1] * 160);
    ASSERT_EQ(root.ItemSize[i], static_cast<int32_t>(size + 1));
    std::vector<uint8_t> stored = Pattern(size, static_cast<uint8_t>(n));
    stored.push_back(static_cast<uint8_t>(n));
    EXPECT_EQ(Descrambled(issue.archive, root.ItemOffset[i], root.ItemSize[i]), stored);
    EXPECT_EQ(issue.layout_offsets[static_cast<size_t>(skarnvale::kLayoutSearchArticle1 + n - 1)],
              root.ItemOffset[i]);
    // Entry 1 covers the article from its first byte; entry 8 gives the length without the
    // table's number.
    const SectionTable& table = issue.section_tables[static_cast<size_t>(n - 1)];
    EXPECT_EQ(Offset(table, 1), 0);
    for (int entry = 2; entry <= 7; ++entry)
      EXPECT_EQ(Offset(table, entry), (1 + 4 * (entry - 1)) * 160);
    EXPECT_EQ(Offset(table, 8), static_cast<int>(size));
  }
  EXPECT_EQ(root.ItemOffset[8], 0);
  EXPECT_EQ(root.ItemSize[8], 0);
  EXPECT_EQ(root.ItemOffset[9], root.ItemOffset[5]);

  const SectionTable& first = issue.section_tables[0];
  const std::vector<uint8_t> entry1(first.begin(), first.begin() + 15);
  const std::vector<uint8_t> entry2(first.begin() + 15, first.begin() + 30);
  const std::vector<uint8_t> entry8(first.begin() + 105, first.end());
  EXPECT_EQ(entry1, (std::vector<uint8_t>{4, 'D', '1', '-', '1', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(entry2, (std::vector<uint8_t>{4, 'D', '1', '-', '2', 0, 0, 0, 0, 0, 0, 0, 0, 0x20, 3}));
  EXPECT_EQ(entry8, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0x12}));

  EXPECT_EQ(issue.archive.size(),
            22u * 160 + 480 + 160 + (30 + 40 + 50 + 224) * 160 + 4 + 7 + 8);
}

TEST(ArchiveLayout, LeavesTheTablesOfNoArticleEmpty) {
  const Manifest manifest = ParseManifest(RootSection({"sectioned s2.txt 2"}), "issue.txt");
  const BuiltIssue issue =
      LayOutIssue(manifest, {{"root", {"root.txt", MakeScreen(22, 1)}}},
                  {{{ItemKind::kSectioned, "s2.txt"}, SectionedContent(30, 2)}});
  for (const size_t n : {0u, 2u, 3u}) {
    EXPECT_EQ(issue.section_tables[n], SectionTable{}) << n;
    EXPECT_EQ(issue.layout_offsets[skarnvale::kLayoutSearchArticle1 + n], 0) << n;
  }
  EXPECT_NE(issue.layout_offsets[skarnvale::kLayoutSearchArticle2], 0);
}

std::string Characters(const std::vector<uint8_t>& cells) {
  std::string text;
  for (size_t i = 0; i < cells.size(); i += 2) text += static_cast<char>(cells[i]);
  return text;
}

// The test issue of the end-to-end tests must stay buildable and keep its shape.
TEST(ArchiveLayout, BuildsTheTestIssue) {
  const auto folder =
      std::filesystem::path(__FILE__).parent_path().parent_path() / "fixtures" / "test_issue";
  const BuiltIssue issue = BuildIssue(folder);
  const MenuRecord root = DecodeMenuRecord(issue.root_record.data());
  const MenuRecord five_three = StoredRecord(issue, root.ItemOffset[1]);
  const MenuRecord single = StoredRecord(issue, root.ItemOffset[2]);
  EXPECT_EQ(root.ItemType[3], skarnvale::kItemExitWithMessage);
  EXPECT_EQ(five_three.LeftCount, 5);
  EXPECT_EQ(five_three.RightCount, 3);
  EXPECT_EQ(single.LeftCount, 5);  // the fifth opens the vault tests
  EXPECT_EQ(single.RightCount, 0);
  EXPECT_EQ(single.ItemType[1], skarnvale::kItemBack);
  EXPECT_EQ(single.ItemType[2], skarnvale::kItemBackToo);
  EXPECT_EQ(single.ItemOffset[3], root.ItemOffset[1]);
  EXPECT_EQ(five_three.ItemOffset[8], root.ItemOffset[2]);
  const std::vector<uint8_t> screen =
      Descrambled(issue.archive, five_three.ItemOffset[0], five_three.ItemSize[0]);
  EXPECT_NE(Characters(screen).find("TEST MENU FIVE-THREE"), std::string::npos);
}

// What the comment in the test issue's issue.txt promises the end-to-end tests.
TEST(ArchiveLayout, TheTestIssueHoldsWhatItsTestsLookFor) {
  const auto folder =
      std::filesystem::path(__FILE__).parent_path().parent_path() / "fixtures" / "test_issue";
  const BuiltIssue issue = BuildIssue(folder);
  const MenuRecord root = DecodeMenuRecord(issue.root_record.data());
  const std::vector<int16_t> types(root.ItemType.begin() + 4, root.ItemType.begin() + 19);
  EXPECT_EQ(types, (std::vector<int16_t>{1, 1, 1, 1, 1, 2, 3, 3, 3, 3, 4, 1, 99, 1, 99}));
  const auto item = [&](size_t i) {
    return Descrambled(issue.archive, root.ItemOffset[i], root.ItemSize[i]);
  };

  // Items 4 to 8 and H (17): the articles of N rows.
  const std::pair<size_t, int> articles[] = {{4, 3},   {5, 25},  {6, 26},
                                             {7, 250}, {8, 401}, {17, 1004}};
  for (const auto& [index, rows] : articles) {
    SCOPED_TRACE(rows);
    const std::string text = Characters(item(index));
    ASSERT_EQ(text.size(), static_cast<size_t>(rows) * 80);
    const std::string total = " of " + std::to_string(rows);
    for (int row = 1; row < rows; ++row) {
      EXPECT_EQ(text.substr(static_cast<size_t>(row) * 80 + 1, 4 + total.size() + 4)
                    .find("Row " + std::to_string(row) + total),
                0u)
          << row;
    }
  }
  EXPECT_EQ(Characters(item(4)).substr(80 + 67, 13), "end of row 1 ");
  EXPECT_NE(Characters(item(4)).find("     	"), std::string::npos);

  const std::vector<uint8_t> plain = item(9);
  ASSERT_EQ(plain.size(), 30u * 80);
  const std::string plain_text(plain.begin(), plain.end());
  EXPECT_EQ(plain_text.substr(2 * 80, 4), "{0F}");
  EXPECT_EQ(plain_text.substr(29 * 80, 23), "Plain text row 29 of 30");

  const struct {
    int rows;
    std::vector<int> section_rows;
    const char* first_label;
    std::vector<std::pair<std::string, int>> words;  // a word and the cell it starts in
  } diaries[] = {
      {56,
       {1, 16, 24, 30, 36, 43, 49},
       "JUNE 13",
       {{"ninehundred", 900},
        {"twinmark", 18 * 80 + 34},
        {"kelpmarker", 34 * 80 + 11},
        {"bothmark", 47 * 80 + 22}}},
      {45, {1, 8, 14, 20, 26, 32, 38}, "JUNE 20", {{"bothmark", 17 * 80 + 71}}},
      {48, {1, 8, 14, 20, 26, 34, 41}, "JUNE 27", {{"ROWENDMARK  ROWSTARTMARK", 28 * 80 + 69}}},
      {224, {1, 31, 63, 92, 121, 151, 180}, "JULY 4", {{"lastmark", 223 * 80 + 33}}},
  };
  for (size_t n = 0; n < 4; ++n) {
    SCOPED_TRACE(n + 1);
    const auto& diary = diaries[n];
    const std::vector<uint8_t> stored = item(10 + n);
    ASSERT_EQ(stored.size(), static_cast<size_t>(diary.rows) * 160 + 1);
    EXPECT_EQ(stored.back(), n + 1);
    EXPECT_EQ(issue.layout_offsets[skarnvale::kLayoutSearchArticle1 + n], root.ItemOffset[10 + n]);
    const std::string text = Characters(stored);
    for (const auto& [word, cell] : diary.words) {
      EXPECT_EQ(text.find(word), static_cast<size_t>(cell)) << word;
    }
    EXPECT_EQ(text.find("nowheremark"), std::string::npos);
    const SectionTable& table = issue.section_tables[n];
    EXPECT_EQ(std::string(table.begin() + 1, table.begin() + 1 + table[0]), diary.first_label);
    for (int entry = 2; entry <= 7; ++entry) {
      EXPECT_EQ(Offset(table, entry), diary.section_rows[static_cast<size_t>(entry - 1)] * 160);
    }
    EXPECT_EQ(Offset(table, 8), diary.rows * 160);
  }
  const std::string first = Characters(item(10));
  EXPECT_EQ(first.find("twinmark", 18 * 80 + 35), static_cast<size_t>(18 * 80 + 54));
  EXPECT_EQ(first.find("KELPMARKER"), std::string::npos);
}

// What the comment on the test issue's [music] section promises the end-to-end tests.
TEST(ArchiveLayout, TheTestIssueHasTwelveShortTunes) {
  const auto folder =
      std::filesystem::path(__FILE__).parent_path().parent_path() / "fixtures" / "test_issue";
  const BuiltIssue issue = BuildIssue(folder);
  ASSERT_EQ(issue.tracks.size(), 12u);
  for (size_t track = 0; track < 12; ++track) {
    SCOPED_TRACE(track);
    const tune_compiler::Tune& tune = issue.tracks[track];
    EXPECT_EQ(tune.DisplayTitle(), track == 3
                                       ? "Longest Title Tests (c) Tester"
                                       : "Test Tune " + std::to_string(track) + " (c) Tester");
    EXPECT_EQ((tune.image[0] & 0x40) != 0, track == 2 || track == 7);  // the slow timer
  }
}

class IssueBuilderCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("issue_builder_" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "issue");
    Write("issue/root.txt", "\n" + std::string(22, '\n'));
    // One picture in the intro's greys serves as title, closing and intro picture.
    IndexedImage grey{320, 200, std::vector<Rgb>(256), std::vector<uint8_t>(320 * 200, 200)};
    const std::vector<uint8_t> gif = EncodeReaderGif(grey);
    Write("issue/grey.gif", std::string(gif.begin(), gif.end()));
    IndexedImage strip{512, 39, std::vector<Rgb>(2), std::vector<uint8_t>(512 * 39, 1)};
    const std::vector<uint8_t> letters = EncodeReaderGif(strip);
    Write("issue/letters.gif", std::string(letters.begin(), letters.end()));
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  void Write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  std::string Read(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  int Run(std::ostringstream& errors) {
    return RunIssueBuilder(
        {(dir_ / "issue").string(), (dir_ / "out.bin").string(), (dir_ / "out.cpp").string()},
        errors);
  }

  std::filesystem::path dir_;
};

const std::string kPictures =
    "[pictures]\ntitle = grey.gif\nclosing = grey.gif\nintro = grey.gif\nletters = letters.gif\n";

TEST_F(IssueBuilderCommand, WritesTheArchiveAndTheSource) {
  std::string diary;
  for (int day = 13; day <= 19; ++day) {
    diary += "@section JUNE " + std::to_string(day) + "\n## June " + std::to_string(day) + "\n";
  }
  Write("issue/diary.txt", diary);
  Write("issue/issue.txt", RootSection({"exit", "sectioned diary.txt 1"}) + kPictures);
  std::ostringstream errors;
  ASSERT_EQ(Run(errors), 0) << errors.str();
  const BuiltIssue issue = BuildIssue(dir_ / "issue");
  EXPECT_EQ(Read("out.bin"), std::string(issue.archive.begin(), issue.archive.end()));
  const std::string source = Read("out.cpp");
  EXPECT_NE(source.find("#include \"shell/issue_data.h\""), std::string::npos);
  EXPECT_NE(
      source.find("const uint8_t kRootMenuRecord[kMenuRecordSize] = {\n"
                  "    0x09, 0x00, 0x09, 0x00, 0x0E, 0x00, 0x09, 0x00, 0x1E, 0x00, 0x2F, 0x00,\n"),
      std::string::npos);
  EXPECT_NE(source.find("    " + std::to_string(issue.archive.size()) + ","), std::string::npos);
  EXPECT_NE(source.find("const uint8_t SectionTables[4][120] = {\n    {  // table 1\n"
                        "        0x07, 0x4A, 0x55, 0x4E, 0x45, 0x20, 0x31, 0x33, 0x00, 0x00, "
                        "0x00, 0x00, 0x00, 0x00, 0x00,\n"),
            std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "out.bin.tmp"));
}

TEST_F(IssueBuilderCommand, RefusesWithoutTouchingTheOutputs) {
  Write("out.bin", "old");
  const struct {
    std::string manifest;
    std::string message;
  } cases[] = {
      {RootSection({"submenu x"}), "issue.txt:7: there is no [menu x]"},
      {RootSection({}, "../root.txt"),
       "issue.txt:2: \"../root.txt\" must not leave the issue folder"},
      {RootSection({}, "/etc/passwd"), "issue.txt:2: \"/etc/passwd\" must be a path inside"},
      {RootSection({}, "root.gif"), "root.gif: a screen is an .ans, .bin or .txt file"},
      {RootSection({}, "none.txt"), "none.txt: no such file"},
      {RootSection({"article none.txt"}), "none.txt: no such file"},
      {RootSection({"text ../up.txt"}), "issue.txt:7: \"../up.txt\" must not leave the issue"},
      {RootSection({"article quoted.txt"}), "quoted.txt:2:5: U+201C"},
      {RootSection({"sectioned plain.txt 1"}), "plain.txt:1: text before the first @section"},
  };
  Write("issue/quoted.txt", "Fine\nbut \xE2\x80\x9Cquoted\xE2\x80\x9D\n");
  Write("issue/plain.txt", "Fine\n");
  for (const auto& c : cases) {
    Write("issue/issue.txt", c.manifest);
    std::ostringstream errors;
    EXPECT_EQ(Run(errors), 1);
    EXPECT_NE(errors.str().find(c.message), std::string::npos)
        << errors.str() << "wanted: " << c.message;
    EXPECT_EQ(Read("out.bin"), "old");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "out.cpp"));
  }
  std::ostringstream usage;
  EXPECT_EQ(RunIssueBuilder({"only-one"}, usage), 2);
  EXPECT_NE(
      usage.str().find("usage: issue_builder [--programs DIR] ISSUE_DIR OUT_ARCHIVE OUT_SOURCE"),
      std::string::npos);
}

// A tune of `notes` rows, by Tester.
std::string TestTune(const std::string& title, int notes) {
  std::string text = "title = " + title +
                     "\ncomposer = Tester\nspeed = 6\norder = 0\n"
                     "instrument 1\nmodulator attack=15\ncarrier attack=15\npattern 0\n";
  for (int row = 0; row < notes; ++row) text += std::to_string(row) + " | C-4 1\n";
  return text;
}

std::string MusicSection() {
  std::string text = "[music]\n";
  for (int track = 0; track < 12; ++track) {
    text += "track = tunes/t" + std::to_string(track) + ".tune\n";
  }
  return text;
}

TEST_F(IssueBuilderCommand, LaysTheTunesBackToBackLargestFirst) {
  std::filesystem::create_directories(dir_ / "issue" / "tunes");
  for (int track = 0; track < 12; ++track) {
    Write("issue/tunes/t" + std::to_string(track) + ".tune",
          TestTune("Tune " + std::to_string(track), track * 5 % 12 + 1));
  }
  Write("issue/issue.txt", RootSection({"exit"}) + MusicSection() + kPictures);
  std::ostringstream errors;
  ASSERT_EQ(Run(errors), 0) << errors.str();
  const BuiltIssue issue = BuildIssue(dir_ / "issue");
  ASSERT_EQ(issue.tracks.size(), 12u);
  const std::string source = Read("out.cpp");

  const size_t data_start = source.find("const uint8_t kTuneData[");
  const size_t data_end = source.find("};", data_start);
  ASSERT_NE(data_start, std::string::npos);
  std::vector<uint8_t> data;
  const std::string data_text = source.substr(data_start, data_end - data_start);
  for (size_t at = data_text.find("0x"); at != std::string::npos;
       at = data_text.find("0x", at + 1)) {
    data.push_back(static_cast<uint8_t>(std::stoi(data_text.substr(at + 2, 2), nullptr, 16)));
  }
  size_t previous_size = SIZE_MAX;
  std::vector<std::pair<size_t, size_t>> by_offset;  // offset, track
  for (size_t track = 0; track < 12; ++track) {
    SCOPED_TRACE(track);
    const std::string entry = "    kTuneData + ";
    const std::string comment = ",  // track " + std::to_string(track) + "\n";
    const size_t end = source.find(comment);
    ASSERT_NE(end, std::string::npos);
    const size_t start = source.rfind(entry, end) + entry.size();
    const size_t offset = std::stoul(source.substr(start, end - start));
    const std::vector<uint8_t>& image = issue.tracks[track].image;
    ASSERT_LE(offset + image.size(), data.size());
    EXPECT_TRUE(std::equal(image.begin(), image.end(), data.begin() + static_cast<long>(offset)));
    by_offset.emplace_back(offset, track);
  }
  std::sort(by_offset.begin(), by_offset.end());
  size_t next = 0;
  for (const auto& [offset, track] : by_offset) {
    EXPECT_EQ(offset, next);  // back to back
    EXPECT_LE(issue.tracks[track].image.size(), previous_size);
    previous_size = issue.tracks[track].image.size();
    next = offset + previous_size;
  }
  EXPECT_EQ(next, data.size());
  EXPECT_NE(source.find("const uint8_t TuneTitles[kTrackCount][31] = {\n"
                        "    {  // \"Tune 0 (c) Tester\"\n"
                        "        0x11, 0x54, 0x75, 0x6E, 0x65, 0x20, 0x30, 0x20, 0x28, 0x63, "
                        "0x29, 0x20,\n"),
            std::string::npos);
  EXPECT_NE(source.find("    {  // \"Tune 11 (c) Tester\"\n        0x12, "), std::string::npos);
}

TEST_F(IssueBuilderCommand, WithoutMusicEveryTrackIsEmpty) {
  Write("issue/issue.txt", RootSection({"exit"}) + kPictures);
  std::ostringstream errors;
  ASSERT_EQ(Run(errors), 0) << errors.str();
  const std::string source = Read("out.cpp");
  EXPECT_NE(source.find("const uint8_t* const TuneImages[kTrackCount] = {};\n"
                        "const uint8_t TuneTitles[kTrackCount][31] = {};\n"),
            std::string::npos);
}

TEST_F(IssueBuilderCommand, RefusesATrackItCannotCompileNamingItsFile) {
  std::filesystem::create_directories(dir_ / "issue" / "tunes");
  for (int track = 0; track < 12; ++track) {
    Write("issue/tunes/t" + std::to_string(track) + ".tune",
          TestTune("Tune " + std::to_string(track), 1));
  }
  const std::string manifest = RootSection({"exit"}) + MusicSection();
  const struct {
    std::string tune;      // track 5's text
    std::string manifest;  // instead of the usual one, when not empty
    std::string message;
  } cases[] = {
      {TestTune("Tune 5", 1) + "1 | H-4\n", "", "tunes/t5.tune:10: channel 1: a note is"},
      {TestTune("A Title Long Enough To Overflow", 1), "",
       "tunes/t5.tune:1: \"A Title Long Enough To Overflow (c) Tester\" is 42 characters"},
      {TestTune("Tune 5", 1), manifest + "track = tunes/t0.tune\n",
       "issue.txt:25: [music] has 13 track lines"},
      {TestTune("Tune 5", 1),
       RootSection({"exit"}) + "[music]\n" +
           std::regex_replace(MusicSection().substr(8), std::regex("tunes/t5"), "../t5"),
       "issue.txt:31: \"../t5.tune\" must not leave the issue folder"},
  };
  for (const auto& c : cases) {
    Write("issue/tunes/t5.tune", c.tune);
    Write("issue/issue.txt", c.manifest.empty() ? manifest : c.manifest);
    std::ostringstream errors;
    EXPECT_EQ(Run(errors), 1);
    EXPECT_NE(errors.str().find(c.message), std::string::npos)
        << errors.str() << "wanted: " << c.message;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "out.cpp"));
  }
}

}  // namespace
}  // namespace issue_builder
