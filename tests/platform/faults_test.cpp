// The fault hooks the tests use on the program file: a chosen read failing, every read noted,
// and a read the disk refuses told apart from the end of the file.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/dos.h"
#include "platform/machine.h"

namespace platform::dos {
namespace {

namespace fs = std::filesystem;

constexpr int kDeviceReadFault = 161;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A machine booted in a fresh directory holding the program file "0123456789", with the
// given SKARNVALE_FAULTS (none when empty).
class FaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    std::string pattern = (fs::temp_directory_path() / "faults-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fs::current_path(dir_);
    program_ = dir_ / "program.exe";
    std::ofstream(program_, std::ios::binary) << "0123456789";
    std::ofstream("other.dat", std::ios::binary) << "abcdefghij";
    BootWith("");
  }

  void TearDown() override {
    unsetenv("SKARNVALE_FAULTS");
    fs::current_path(previous_);
    fs::remove_all(dir_);
  }

  void BootWith(const std::string& faults, const std::string& programPath = "") {
    if (faults.empty()) {
      unsetenv("SKARNVALE_FAULTS");
    } else {
      setenv("SKARNVALE_FAULTS", faults.c_str(), 1);
    }
    MachineConfig config;
    config.programPath = programPath.empty() ? program_.string() : programPath;
    Boot(config, nullptr);
  }

  // Reads `count` bytes at `position` of the open file; the bytes read, or "!" + the I/O
  // result when the read failed.
  static std::string ReadAt(File& f, uint32_t position, uint32_t count) {
    char buffer[16] = {};
    Seek(f, position);
    const uint32_t got = BlockRead(f, buffer, count);
    const int result = IOResult();
    if (result != 0) return "!" + std::to_string(result) + ":" + std::to_string(got);
    return std::string(buffer, got);
  }

  fs::path previous_, dir_, program_;
};

TEST_F(FaultsTest, TheChosenReadOfTheProgramFileFailsAndNoOther) {
  File program, other;
  ASSERT_TRUE(Reset(program, ProgramPath()));
  ASSERT_TRUE(Reset(other, "other.dat"));
  FailProgramReadAt(3);
  EXPECT_EQ(ReadAt(program, 0, 2), "01");
  EXPECT_EQ(ReadAt(other, 0, 2), "ab");  // another file's reads are not counted
  EXPECT_EQ(ReadAt(program, 2, 2), "23");
  EXPECT_EQ(ReadAt(program, 4, 2), "!161:0");
  EXPECT_EQ(ReadAt(program, 4, 2), "45");      // one read fails, then the file reads again
  EXPECT_EQ(ReadAt(program, 9, 2), "!100:1");  // the end of the file is still what it was

  // A save reads the file it copies: a failure there is a failed write, the file intact.
  FailProgramReadAt(1);
  Seek(program, 3);
  EXPECT_EQ(BlockWrite(program, "abc", 3), 0u);
  EXPECT_EQ(IOResult(), 101);
  EXPECT_EQ(ReadFile(program_), "0123456789");
  EXPECT_EQ(ReadAt(program, 0, 4), "0123");
  Close(program);
  Close(other);
}

TEST_F(FaultsTest, TheEnvironmentChoosesTheFailingReadAndNotesEveryRead) {
  BootWith("writedelay=0,read=2,bogus,readlog=reads.txt");
  File program;
  ASSERT_TRUE(Reset(program, ProgramPath()));
  EXPECT_EQ(ReadAt(program, 1, 3), "123");
  EXPECT_EQ(ReadAt(program, 5, 4), "!161:0");
  Seek(program, 2);
  EXPECT_EQ(BlockWrite(program, "xy", 2), 2u);  // its copy reads what lies before and after
  EXPECT_EQ(ReadAt(program, 0, 6), "01xy45");
  Close(program);
  EXPECT_EQ(ReadFile("reads.txt"), "1 1 3\n2 5 4\n3 0 2\n4 4 6\n5 0 6\n");

  // A new boot starts counting again, and without the setting nothing fails.
  BootWith("");
  ASSERT_TRUE(Reset(program, ProgramPath()));
  EXPECT_EQ(ReadAt(program, 0, 2), "01");
  EXPECT_EQ(ReadAt(program, 0, 2), "01");
  Close(program);
}

TEST_F(FaultsTest, AReadTheSystemRefusesIsADeviceFaultNotTheEndOfTheFile) {
  // Reading the process's own memory at address 0 is refused with an I/O error.
  BootWith("", "/proc/self/mem");
  File f;
  ASSERT_TRUE(Reset(f, ProgramPath()));
  char buffer[4];
  EXPECT_EQ(BlockRead(f, buffer, sizeof buffer), 0u);
  EXPECT_EQ(IOResult(), kDeviceReadFault);
  Close(f);
}

}  // namespace
}  // namespace platform::dos
