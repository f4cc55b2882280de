/*
 * Tests printing articles to the virtual machine's printer. Each test boots a machine whose
 * printer writes to a file in a per-test temporary directory, and gives it a WorkBuffer and an
 * extended-memory block. It builds an article of 160-byte rows, calls PrintRows or PrintArticle,
 * and reads the printer file back as CR LF lines. Keys for PrintArticle's question are queued
 * before the call, so it reads them at once.
 */
#include "reader/printing.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "platform/xms.h"
#include "reader/article_viewer.h"
#include "shell/startup.h"

namespace skarnvale {
namespace {

class PrintingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The directory is named by the process id, so test processes running at the same time do not
    // share a printer file.
    dir_ = std::filesystem::temp_directory_path() / ("printing-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    printer_ = (dir_ / "printer.txt").string();
    Boot(printer_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // The failing-printer test calls this again with a printer path whose directory does not exist,
  // so PrintRows cannot write.
  void Boot(const std::string& printer) {
    platform::MachineConfig cfg;
    cfg.printer = printer;
    platform::Boot(cfg, nullptr);
    platform::dos::OpenPrinter();
    WorkBufferSegment = platform::dos::AllocateMemory(4096);
    WorkBuffer = platform::dos::Pointer(WorkBufferSegment, kWorkBufferBytes);
    // Being inside a void helper, a failed ASSERT_TRUE ends only this helper, not the test.
    ASSERT_TRUE(AllocateXmsBlock());
  }

  // An article whose row r holds "row r" and a tab, in attribute 07h.
  static std::vector<uint8_t> Article(uint32_t rows) {
    std::vector<uint8_t> cells(rows * 160);
    for (uint32_t r = 0; r < rows; ++r) {
      std::string text = "row " + std::to_string(r) + "\tend";
      // Each row is padded with 'x' to 80 characters, e.g. row 1 reads "row 1", a tab, "end", then
      // 71 x's.
      text.resize(80, 'x');
      for (size_t c = 0; c < 80; ++c) {
        cells[r * 160 + c * 2] = static_cast<uint8_t>(text[c]);
        cells[r * 160 + c * 2 + 1] = 0x07;
      }
    }
    return cells;
  }

  std::vector<std::string> PrintedLines() {
    std::ifstream in(printer_, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    std::vector<std::string> lines;
    std::string s = all.str();
    // Each pass cuts one line ending in CR LF from the front of the text; whatever is left at the
    // end lacked its CR LF.
    for (size_t at = 0; (at = s.find("\r\n")) != std::string::npos;) {
      lines.push_back(s.substr(0, at));
      s.erase(0, at + 2);
    }
    EXPECT_EQ(s, "");  // every line ends in CR LF
    return lines;
  }

  static void PressKey(const char* name) {
    platform::PcKey key;
    platform::KeyFromName(name, key);
    platform::KeyEvent(key, true);
    platform::KeyEvent(key, false);
  }

  std::filesystem::path dir_;
  std::string printer_;
};

TEST_F(PrintingTest, EveryRowPrintsAs79CharactersWithControlsAsBlanks) {
  std::vector<uint8_t> article = Article(3);
  std::memcpy(article.data(), "S\x07t\x07", 4);  // as if the status line began the first row
  ASSERT_TRUE(PrintRows(article.data(), static_cast<uint32_t>(article.size())));
  std::vector<std::string> lines = PrintedLines();
  ASSERT_EQ(lines.size(), 3u);
  for (const std::string& line : lines) EXPECT_EQ(line.size(), 79u);
  EXPECT_EQ(lines[0].substr(0, 2), "St");
  EXPECT_EQ(lines[1].substr(0, 10), "row 1 endx");  // the tab became a blank
}

TEST_F(PrintingTest, ArticlesInExtendedMemoryPrintThroughTheStagingBlockInLoadsOf100Rows) {
  // 401 rows are 64160 bytes, more than the 64000 the WorkBuffer is cleared to, so the print needs
  // five loads: four of 100 rows and one of a single row.
  std::vector<uint8_t> article = Article(401);
  platform::xms::Move move;
  move.length = static_cast<uint32_t>(article.size());
  // The article goes into the extended-memory block from a 64 KiB DOS block, its segment in the
  // high 16 bits of the source offset.
  move.sourceOffset = static_cast<uint32_t>(platform::dos::AllocateMemory(4096)) << 16;
  std::memcpy(platform::dos::Pointer(static_cast<uint16_t>(move.sourceOffset >> 16), 65536),
              article.data(), 64160);
  move.destHandle = XmsBlock;
  ASSERT_TRUE(platform::xms::MoveMemory(move));
  std::memset(WorkBuffer, 0, 64000);  // what the WorkBuffer holds is not printed
  ASSERT_TRUE(PrintRows(WorkBuffer, static_cast<uint32_t>(article.size())));
  std::vector<std::string> lines = PrintedLines();
  ASSERT_EQ(lines.size(), 401u);
  // Rows 99, 100, 399 and 400 sit on each side of a load boundary.
  for (uint32_t r : {0u, 99u, 100u, 250u, 399u, 400u}) {
    EXPECT_EQ(lines[r].substr(0, 4 + std::to_string(r).size()), "row " + std::to_string(r));
  }
}

TEST_F(PrintingTest, RowsThatExtendedMemoryDoesNotGiveBackStopThePrintWithAnError) {
  platform::xms::Free(XmsBlock);  // every move from the block is refused
  EXPECT_FALSE(PrintRows(WorkBuffer, 401 * 160));
  EXPECT_TRUE(PrintedLines().empty());
  // The block is already freed, so the handle is set to none.
  XmsBlock = kNoXmsHandle;
}

TEST_F(PrintingTest, AFailingPrinterStopsAndSaysSo) {
  Boot((dir_ / "no-such-dir" / "printer.txt").string());
  std::vector<uint8_t> article = Article(3);
  EXPECT_FALSE(PrintRows(article.data(), static_cast<uint32_t>(article.size())));

  // Y answers the print question; Space then dismisses the error box.
  PressKey("Y");
  PressKey("Space");
  PrintArticle(article.data(), 3, static_cast<uint32_t>(article.size()));
  std::string row13;
  for (int c = 0; c < 80; ++c) row13 += static_cast<char>(platform::TextMemory()[(12 * 80 + c) * 2]);
  // Row 13 of the screen carries the error box from column 31 to column 49.
  EXPECT_EQ(row13.substr(30, 19), "\xB3  Print error !  \xB3");
}

TEST_F(PrintingTest, AnsweringNoRestoresTheScreenAndPrintsNothing) {
  std::vector<uint8_t> article = Article(3);
  // Offset 12 * 160 + 60 is the character of row 13, column 31, which the question box would
  // cover.
  platform::TextMemory()[12 * 160 + 60] = 'Q';
  PressKey("Esc");  // ignored: only Y and N answer
  PressKey("N");
  ViewerKey = 'P';
  PrintArticle(article.data(), 3, static_cast<uint32_t>(article.size()));
  EXPECT_EQ(platform::TextMemory()[12 * 160 + 60], 'Q');
  EXPECT_FALSE(std::filesystem::exists(printer_));
  // Answering clears the ViewerKey that was set to 'P'.
  EXPECT_EQ(ViewerKey, 0);
}

}  // namespace
}  // namespace skarnvale
