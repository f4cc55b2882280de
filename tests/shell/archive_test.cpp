/*
 * Tests the archive reader against a program file that WriteProgramFile builds from a number of
 * leading bytes, an archive of items at given offsets and, optionally, a count of bytes appended
 * after it. The fixture boots a machine whose program path names that file, so OpenProgramFile
 * opens it; every read comes between OpenProgramFile and CloseProgramFile. A terminate handler
 * turns the program ending into a thrown Ended, and EndsWith catches it to report the exit code.
 * Menu record encoding, MenuRecordUsable and Descramble are also checked.
 */
#include "shell/archive.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/machine.h"
#include "shell/startup.h"
#include "shell/test_archive.h"

namespace skarnvale {
namespace {

// Carries the exit code from the terminate handler up through the reader's calls to EndsWith.
struct Ended {
  int code;
};
// Throwing instead of leaving the process lets a test go on after a read that ends the program.
[[noreturn]] void ThrowEnded(int code) { throw Ended{code}; }

class ArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time from sharing a directory.
    dir_ = std::filesystem::temp_directory_path() / ("archive-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    program_ = (dir_ / "skarnvale").string();
    platform::MachineConfig cfg;
    // Boot is given this path, so OpenProgramFile later opens whatever the test wrote at program_.
    cfg.programPath = program_;
    platform::Boot(cfg, nullptr);
    platform::SetTerminateHandler(ThrowEnded);
    WorkBufferSegment = platform::dos::AllocateMemory(4096);
    // ReadArchiveBlock puts its bytes at WorkBuffer, as the first test compares.
    WorkBuffer = platform::dos::Pointer(WorkBufferSegment, kWorkBufferBytes);
  }
  void TearDown() override {
    // Closes the file even when a test ended the program between opening and closing it.
    CloseProgramFile();
    platform::SetTerminateHandler(nullptr);
    std::filesystem::remove_all(dir_);
  }

  // The exit code the call ends the program with, or -1 when it returns.
  template <typename F>
  static int EndsWith(F&& call) {
    try {
      call();
    } catch (const Ended& e) {
      return e.code;
    }
    return -1;
  }

  std::filesystem::path dir_;
  std::string program_;
};

const std::vector<uint8_t> kHello = {'H', 'e', 'l', 'l', 'o'};

TEST_F(ArchiveTest, ItemsAreReadRelativeToTheArchiveWhateverPrecedesIt) {
  // Covers no prefix, one byte and larger prefixes; ArchiveBase must equal the prefix each time,
  // while the item offset 100 stays relative to the archive.
  for (size_t prefix : {0, 1, 4096, 100000}) {
    WriteProgramFile(program_, prefix, {{100, kHello}});
    OpenProgramFile();
    EXPECT_EQ(ArchiveBase, static_cast<int32_t>(prefix));
    ReadArchiveBlock(100, 5);
    EXPECT_EQ(std::memcmp(WorkBuffer, "Hello", 5), 0) << prefix;
    // Closed inside the loop because the next pass rewrites the program file.
    CloseProgramFile();
  }
}

TEST_F(ArchiveTest, BytesAppendedAfterTheArchiveEndTheProgramAtTheFirstRead) {
  WriteProgramFile(program_, 500, {{100, kHello}}, 3);
  OpenProgramFile();
  EXPECT_EQ(EndsWith([] { ReadArchiveBlock(100, 5); }), 1);
}

TEST_F(ArchiveTest, FailuresToOpenOrReadEndTheProgramWithOne) {
  // No file has been written yet, so opening itself must end the program.
  EXPECT_EQ(EndsWith([] { OpenProgramFile(); }), 1);  // no program file at all
  WriteProgramFile(program_, 10, {});
  OpenProgramFile();
  // A 64-byte read starting 4 bytes before kTestArchiveLength runs past the archive's end.
  EXPECT_EQ(EndsWith([] { ReadArchiveBlock(kTestArchiveLength - 4, 64); }), 1);  // past the end
  CloseProgramFile();
  // A file shorter than the archive: the base is negative and the first read fails.
  std::filesystem::resize_file(program_, 100);
  OpenProgramFile();
  EXPECT_LT(ArchiveBase, 0);
  EXPECT_EQ(EndsWith([] { ReadArchiveBlock(0, 1); }), 1);
}

TEST_F(ArchiveTest, RecordsAndStringsAreDescrambledAndStringSizesTakenModulo256) {
  MenuRecord record;
  record.LeftCount = 5;
  record.RightCount = 3;
  record.TopRow = 7;
  record.LeftColumn = 5;
  record.LeftWidth = 30;
  record.RightColumn = 48;
  record.RightWidth = 30;
  // 123456 does not fit in 16 bits, and index 32 with a negative size checks that wide values, a
  // high index and the sign all survive encoding.
  record.ItemOffset[2] = 123456;
  record.ItemSize[32] = -2;
  record.ItemType[32] = 127;
  std::vector<uint8_t> bytes(kMenuRecordSize);
  EncodeMenuRecord(record, bytes.data());
  WriteProgramFile(program_, 64, {{200, bytes}, {10, kHello}});
  OpenProgramFile();
  // ReadMenuRecord takes a file position, hence ArchiveBase + 200, while ReadArchiveString below
  // takes an offset relative to the archive.
  MenuRecord back = ReadMenuRecord(ArchiveBase + 200);
  EXPECT_EQ(back.LeftCount, 5);
  EXPECT_EQ(back.RightCount, 3);
  EXPECT_EQ(back.TopRow, 7);
  EXPECT_EQ(back.ItemOffset[2], 123456);
  EXPECT_EQ(back.ItemSize[32], -2);
  EXPECT_EQ(back.ItemType[32], 127);
  // Sizes are taken modulo 256: 256 + 5 = 261 reads 5 bytes, "Hello", and 256 reads none.
  EXPECT_EQ(ReadArchiveString(10, 256 + 5), "Hello");
  EXPECT_EQ(ReadArchiveString(10, 256), "");
}

// The root menu's geometry: nine items in each column on rows 14 to 22.
MenuRecord RootGeometry() {
  MenuRecord r;
  r.LeftCount = 9;
  r.RightCount = 9;
  r.TopRow = 14;
  r.LeftColumn = 9;
  r.LeftWidth = 30;
  r.RightColumn = 47;
  r.RightWidth = 31;
  return r;
}

// Needs no machine, since MenuRecordUsable looks only at the record. In the cases, 24 items from
// row 2 end on row 25; 16 and 16 make the allowed 32; 12 right items from row 14 end on row 25;
// column 47 with width 34 ends on column 80, and width 35 reaches 81.
TEST(MenuRecordUsableTest, TakesTheCountsRowsAndHighlightsTheMenusCanUse) {
  struct Case {
    const char* what;
    void (*change)(MenuRecord&);
    bool usable;
  };
  const Case cases[] = {
      {"the root menu", [](MenuRecord&) {}, true},
      {"a single column of 24 from row 2",
       [](MenuRecord& r) { r.LeftCount = 24, r.RightCount = 0, r.TopRow = 2; }, true},
      {"16 and 16 items", [](MenuRecord& r) { r.LeftCount = 16, r.RightCount = 16, r.TopRow = 2; },
       true},
      {"the last item on row 25", [](MenuRecord& r) { r.RightCount = 12; }, true},
      {"highlights from column 1 and to column 80",
       [](MenuRecord& r) { r.LeftColumn = 1, r.RightWidth = 34; }, true},
      {"no items", [](MenuRecord& r) { r.LeftCount = 0, r.RightCount = 0; }, false},
      {"no item in the left column", [](MenuRecord& r) { r.LeftCount = 0; }, false},
      {"33 items", [](MenuRecord& r) { r.LeftCount = 17, r.RightCount = 16, r.TopRow = 2; }, false},
      {"33 items in one column", [](MenuRecord& r) { r.LeftCount = 33, r.RightCount = 0; }, false},
      {"a negative right count", [](MenuRecord& r) { r.RightCount = -1; }, false},
      {"an item on the status row", [](MenuRecord& r) { r.TopRow = 1; }, false},
      {"an item below row 25", [](MenuRecord& r) { r.RightCount = 13; }, false},
      {"a top row far below the screen", [](MenuRecord& r) { r.TopRow = 32767; }, false},
      {"a highlight from column 0", [](MenuRecord& r) { r.LeftColumn = 0; }, false},
      {"a highlight past column 80", [](MenuRecord& r) { r.RightWidth = 35; }, false},
      {"a highlight of no cells", [](MenuRecord& r) { r.LeftWidth = 0; }, false},
      {"a negative width", [](MenuRecord& r) { r.RightWidth = -5; }, false},
  };
  for (const Case& c : cases) {
    MenuRecord record = RootGeometry();
    // Each case starts from a fresh root geometry, so changes never add up across cases.
    c.change(record);
    EXPECT_EQ(MenuRecordUsable(record), c.usable) << c.what;
  }
}

// Neither 0 nor 33 left items with no right items is usable, and the read must end the program
// with 1 rather than return the record.
TEST_F(ArchiveTest, AMenuRecordTheMenusCannotUseIsAFailedRead) {
  for (int left : {0, 33}) {
    MenuRecord record = RootGeometry();
    record.LeftCount = static_cast<int16_t>(left);
    record.RightCount = 0;
    record.TopRow = 2;
    std::vector<uint8_t> bytes(kMenuRecordSize);
    EncodeMenuRecord(record, bytes.data());
    WriteProgramFile(program_, 64, {{200, bytes}});
    OpenProgramFile();
    // The sum is formed in 64 bits.
    EXPECT_EQ(EndsWith([] { ReadMenuRecord(int64_t{ArchiveBase} + 200); }), 1) << left;
    CloseProgramFile();
  }
}

TEST(DescrambleTest, IsItsOwnInverseAndLeavesAnEmptyBlockAlone) {
  uint8_t block[4] = {1, 2, 3, 4};
  // A size of 0 must leave every byte as it was.
  Descramble(block, 0);
  EXPECT_EQ(block[0], 1);
  Descramble(block, 4);
  // The second byte comes out XORed with kScrambleConstant; a second pass must restore all four
  // bytes.
  EXPECT_EQ(block[1], 2 ^ kScrambleConstant);
  Descramble(block, 4);
  EXPECT_EQ(std::vector<uint8_t>(block, block + 4), (std::vector<uint8_t>{1, 2, 3, 4}));
}

}  // namespace
}  // namespace skarnvale
