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

struct Ended {
  int code;
};
[[noreturn]] void ThrowEnded(int code) { throw Ended{code}; }

class ArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("archive-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    program_ = (dir_ / "skarnvale").string();
    platform::MachineConfig cfg;
    cfg.programPath = program_;
    platform::Boot(cfg, nullptr);
    platform::SetTerminateHandler(ThrowEnded);
    WorkBufferSegment = platform::dos::AllocateMemory(4096);
    WorkBuffer = platform::dos::Pointer(WorkBufferSegment, kWorkBufferBytes);
  }
  void TearDown() override {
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
  for (size_t prefix : {0, 1, 4096, 100000}) {
    WriteProgramFile(program_, prefix, {{100, kHello}});
    OpenProgramFile();
    EXPECT_EQ(ArchiveBase, static_cast<int32_t>(prefix));
    ReadArchiveBlock(100, 5);
    EXPECT_EQ(std::memcmp(WorkBuffer, "Hello", 5), 0) << prefix;
    CloseProgramFile();
  }
}

TEST_F(ArchiveTest, BytesAppendedAfterTheArchiveEndTheProgramAtTheFirstRead) {
  WriteProgramFile(program_, 500, {{100, kHello}}, 3);
  OpenProgramFile();
  EXPECT_EQ(EndsWith([] { ReadArchiveBlock(100, 5); }), 1);
}

TEST_F(ArchiveTest, FailuresToOpenOrReadEndTheProgramWithOne) {
  EXPECT_EQ(EndsWith([] { OpenProgramFile(); }), 1);  // no program file at all
  WriteProgramFile(program_, 10, {});
  OpenProgramFile();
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
  record.ItemOffset[2] = 123456;
  record.ItemSize[32] = -2;
  record.ItemType[32] = 127;
  std::vector<uint8_t> bytes(kMenuRecordSize);
  EncodeMenuRecord(record, bytes.data());
  WriteProgramFile(program_, 64, {{200, bytes}, {10, kHello}});
  OpenProgramFile();
  MenuRecord back = ReadMenuRecord(ArchiveBase + 200);
  EXPECT_EQ(back.LeftCount, 5);
  EXPECT_EQ(back.RightCount, 3);
  EXPECT_EQ(back.TopRow, 7);
  EXPECT_EQ(back.ItemOffset[2], 123456);
  EXPECT_EQ(back.ItemSize[32], -2);
  EXPECT_EQ(back.ItemType[32], 127);
  EXPECT_EQ(ReadArchiveString(10, 256 + 5), "Hello");
  EXPECT_EQ(ReadArchiveString(10, 256), "");
}

TEST(DescrambleTest, IsItsOwnInverseAndLeavesAnEmptyBlockAlone) {
  uint8_t block[4] = {1, 2, 3, 4};
  Descramble(block, 0);
  EXPECT_EQ(block[0], 1);
  Descramble(block, 4);
  EXPECT_EQ(block[1], 2 ^ kScrambleConstant);
  Descramble(block, 4);
  EXPECT_EQ(std::vector<uint8_t>(block, block + 4), (std::vector<uint8_t>{1, 2, 3, 4}));
}

}  // namespace
}  // namespace skarnvale
