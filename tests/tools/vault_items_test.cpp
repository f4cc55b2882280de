/*
 * Tests password and program items in the issue builder. ParseManifest must refuse passwords that
 * the reader's prompt cannot take. LayOutIssue must store a locked section as its password
 * immediately followed by the section's menu record, share the same password and menu between
 * items, and store one program once for every item that names it. LoadProgram must enforce a size
 * limit and keep paths inside their folder. The archive bytes are checked by copying them out and
 * passing them through Scramble, and they are then compared with plain text.
 */
#include "issue_builder/vault_items.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "issue_builder/archive_layout.h"
#include "issue_builder/build_error.h"
#include "issue_builder/manifest.h"

namespace issue_builder {
namespace {

namespace fs = std::filesystem;
using skarnvale::DecodeMenuRecord;
using skarnvale::MenuRecord;

std::string RootSection(const std::vector<std::string>& items) {
  std::string text =
      "[menu root]\nscreen = root.txt\ncolumns = 9 9\ntop = 14\nleft = 9 30\nright = 47 31\n";
  for (size_t i = 0; i < 18; ++i)
    text += "item = " + (i < items.size() ? items[i] : "reserved 99") + "\n";
  return text;
}

// A small menu whose first item is a program, so that its record can be checked for the shared
// program offset.
const std::string kVaultMenu =
    "[menu vault]\nscreen = vault.txt\ncolumns = 2 0\ntop = 2\nleft = 2 10\nright = 20 10\n"
    "item = program p.bin\nitem = back\n";

Screen Blank(int rows) {
  Screen screen;
  screen.cells.assign(static_cast<size_t>(rows) * kRowBytes, ' ');
  return screen;
}

// Copies the range and runs Scramble over it. The tests compare the result with plain passwords
// and program bytes, so this gives back what was stored.
std::vector<uint8_t> Descrambled(const std::vector<uint8_t>& archive, int32_t offset,
                                 int32_t size) {
  std::vector<uint8_t> bytes(archive.begin() + offset, archive.begin() + offset + size);
  Scramble(bytes);
  return bytes;
}

std::string Text(const std::vector<uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

// Returns "" when the manifest is accepted, so the find of an expected message fails and the case
// reports the item.
std::string Refusal(const std::string& manifest) {
  try {
    ParseManifest(manifest, "issue.txt");
  } catch (const BuildError& error) {
    return error.what();
  }
  return "";
}

TEST(VaultItems, ManifestRefusesPasswordsThePromptCannotTake) {
  const struct {
    std::string item, message;
  } cases[] = {
      {"game harbour", "issue.txt:7: the password \"harbour\" has small letters"},
      {"locked vault Harbour", "has small letters"},
      {"game " + std::string(25, 'K'),
       "1 to 24 characters (the reader's prompt takes no more), not 25"},
      {"game HARBOUR\xC3\x9F", "not a letter, digit or sign of plain ASCII"},
      {"locked vault", "expected item = submenu NAME"},
      {"game", "expected item = submenu NAME"},
      {"locked nowhere KEY", "there is no [menu nowhere]"},
      {"locked va!ult KEY", "\"va!ult\" is not a menu name"},
      {"program", "expected item = submenu NAME"},
  };
  for (const auto& c : cases) {
    const std::string refusal = Refusal(RootSection({c.item, "locked vault KEY"}) + kVaultMenu);
    EXPECT_NE(refusal.find(c.message), std::string::npos) << c.item << ": " << refusal;
  }
  // 24 characters and signs are taken; a menu behind a password counts as reached.
  const Manifest manifest = ParseManifest(
      RootSection({"game " + std::string(24, 'K'), "locked vault K3Y-#"}) + kVaultMenu,
      "issue.txt");
  // The manifest keeps the signs '3' and '-' in the password, and stops at '#'.
  EXPECT_EQ(manifest.Root().items[1].password, "K3Y-");  // '#' starts a comment
  EXPECT_EQ(manifest.Root().items[1].menu, "vault");
}

// The six item lines land at indices 1 to 6 of the root record in manifest order. Among them are
// two locked items sharing "LAMP", one with "OTHER", a submenu of the same vault, and a game whose
// password matches the first lock.
TEST(VaultItems, StoresPasswordsWithTheSectionsRecordRightAfterAndProgramsOnce) {
  const Manifest manifest =
      ParseManifest(RootSection({"locked vault LAMP", "game LAMP", "program p.bin", "submenu vault",
                                 "locked vault OTHER", "locked vault LAMP"}) +
                        kVaultMenu,
                    "issue.txt");
  const std::vector<uint8_t> program = {0x7F, 'E', 'L', 'F', 1, 2, 3};
  const BuiltIssue issue =
      LayOutIssue(manifest, {{"root", {"root.txt", Blank(22)}}, {"vault", {"vault.txt", Blank(3)}}},
                  {{{ItemKind::kProgram, "p.bin"}, {program, {}}}});
  const MenuRecord root = DecodeMenuRecord(issue.root_record.data());
  EXPECT_EQ(root.ItemType[1], skarnvale::kItemLockedSection);
  EXPECT_EQ(root.ItemType[2], skarnvale::kItemGame);
  EXPECT_EQ(root.ItemType[3], skarnvale::kItemProgram);

  // The locked section: its password, and the vault's record right after it.
  EXPECT_EQ(root.ItemSize[1], 4);
  // The item's size counts only the password's 4 bytes, and the vault's record is read from the
  // bytes right after it.
  EXPECT_EQ(Text(Descrambled(issue.archive, root.ItemOffset[1], 4)), "LAMP");
  const MenuRecord vault =
      DecodeMenuRecord(Descrambled(issue.archive, root.ItemOffset[1] + 4, 474).data());
  EXPECT_EQ(vault.LeftCount, 2);
  EXPECT_EQ(vault.ItemType[1], skarnvale::kItemProgram);
  // The same menu as a submenu has its record too; the same password and menu are stored once,
  // another password gets its own copy of the record.
  EXPECT_EQ(Descrambled(issue.archive, root.ItemOffset[4], 474),
            Descrambled(issue.archive, root.ItemOffset[1] + 4, 474));
  // The same menu behind the same password reuses the first copy, and a different password gets a
  // new password and record pair whose record matches the submenu's.
  EXPECT_EQ(root.ItemOffset[6], root.ItemOffset[1]);
  EXPECT_NE(root.ItemOffset[5], root.ItemOffset[1]);
  EXPECT_EQ(Text(Descrambled(issue.archive, root.ItemOffset[5], 5)), "OTHER");
  EXPECT_EQ(Descrambled(issue.archive, root.ItemOffset[5] + 5, 474),
            Descrambled(issue.archive, root.ItemOffset[4], 474));

  // The game's password on its own; the program once, for both its items.
  EXPECT_EQ(root.ItemSize[2], 4);
  EXPECT_EQ(Text(Descrambled(issue.archive, root.ItemOffset[2], 4)), "LAMP");
  // The program item's size is the file's 7 bytes. The vault's program item points at the same
  // offset, so the file is stored only once.
  EXPECT_EQ(root.ItemSize[3], 7);
  EXPECT_EQ(Descrambled(issue.archive, root.ItemOffset[3], 7), program);
  EXPECT_EQ(vault.ItemOffset[1], root.ItemOffset[3]);
}

// Each test gets a fresh folder from mkdtemp with "issue" and "built" inside, removed afterwards.
// Refusal returns the BuildError message, or "" when the program loads.
class ProgramFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vault-items-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fs::create_directories(dir_ / "issue");
    fs::create_directories(dir_ / "built");
  }
  void TearDown() override { fs::remove_all(dir_); }
  void Write(const fs::path& path, size_t size) {
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
  }
  std::string Refusal(std::string_view file, const fs::path& programs) {
    try {
      LoadProgram(dir_ / "issue", programs, file, "issue.txt:3");
    } catch (const BuildError& error) {
      return error.what();
    }
    return "";
  }
  fs::path dir_;
};

// A file of exactly 64000 bytes loads, and one byte more is refused. The "<build>/" prefix reads
// from the programs folder, and must still stay inside it; without that prefix, the name is looked
// up in the issue folder.
TEST_F(ProgramFiles, TakesUpTo64000BytesFromTheIssueOrTheBuild) {
  Write(dir_ / "issue" / "full.bin", 64000);
  Write(dir_ / "issue" / "over.bin", 64001);
  Write(dir_ / "issue" / "empty.bin", 0);
  Write(dir_ / "built" / "bonus", 100);
  EXPECT_EQ(LoadProgram(dir_ / "issue", {}, "full.bin", "issue.txt:3").size(), 64000u);
  EXPECT_EQ(LoadProgram(dir_ / "issue", dir_ / "built", "<build>/bonus", "issue.txt:3").size(),
            100u);
  const struct {
    std::string file;
    fs::path programs;
    std::string message;
  } cases[] = {
      {"over.bin", {}, "has 64001 bytes; a program may have at most 64000"},
      {"empty.bin", {}, "is empty"},
      {"missing.bin", {}, "no such file"},
      {"../built/bonus", {}, "must not leave the issue folder"},
      {"<build>/bonus", {}, "the builder was given no --programs folder"},
      {"<build>/../issue/full.bin", dir_ / "built", "must not leave the issue folder"},
      {"bonus", dir_ / "built", "no such file"},  // without the prefix: the issue folder
  };
  for (const auto& c : cases) {
    const std::string refusal = Refusal(c.file, c.programs);
    EXPECT_NE(refusal.find(c.message), std::string::npos) << c.file << ": " << refusal;
  }
}

}  // namespace
}  // namespace issue_builder
