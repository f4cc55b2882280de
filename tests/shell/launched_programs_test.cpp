/*
 * Tests RunEmbeddedProgram, which takes a program already copied into WorkBuffer and its size,
 * writes it as kvd-temp.exe in the current directory, runs it and deletes it. Each test runs in a
 * fresh mkdtemp directory made current, so the fixed name and ran.txt never clash. kProgram is a
 * shell script that records its argument count and its file mode in ran.txt, so Ran() tells
 * whether it started. The tests cover what already sits at that name, writes that fail, files that
 * cannot start, and the display state left afterwards.
 */
#include "shell/launched_programs.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "common/ended.h"
#include "display/display_driver.h"
#include "display/text_fonts.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "shell/startup.h"

namespace skarnvale {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  // The temporary stream is flushed and closed at the end of the statement.
  std::ofstream(path, std::ios::binary) << bytes;
}

// The carried program: it writes how many arguments it was given and its file's permissions.
const std::string kProgram = "#!/bin/sh\n{ echo $#; stat -c %a \"$0\"; } > ran.txt\n";

// A machine booted in a fresh current directory, with a WorkBuffer.
class LaunchedProgramsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    std::string pattern = (fs::temp_directory_path() / "launched-programs-test-XXXXXX").string();
    // mkdtemp replaces the Xs in place, which is why pattern then names the new directory.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    // The program is written relative to the current directory, so every file the test checks
    // lands in dir_.
    fs::current_path(dir_);
    platform::Boot(platform::MachineConfig{}, nullptr);
    platform::SetTerminateHandler(test::ThrowEnded);
    ResetDisplayDriver();
    WorkBufferSegment = platform::dos::AllocateMemory(4096);
    WorkBuffer = platform::dos::Pointer(WorkBufferSegment, kWorkBufferBytes);
  }
  void TearDown() override {
    platform::SetTerminateHandler(nullptr);
    // The old directory is made current again before dir_ is removed.
    fs::current_path(previous_);
    fs::remove_all(dir_);
  }

  void Run(const std::string& program = kProgram) {
    // RunEmbeddedProgram reads the program from WorkBuffer, so it is copied there first.
    std::memcpy(WorkBuffer, program.data(), program.size());
    RunEmbeddedProgram(static_cast<uint32_t>(program.size()));
  }
  fs::path At(const char* name) const { return dir_ / name; }
  bool Ran() const { return fs::exists(At("ran.txt")); }

  fs::path previous_, dir_;
};

TEST_F(LaunchedProgramsTest, RunsTheProgramWithNoArgumentsOwnerOnlyAndDeletesIt) {
  Run();
  // No arguments, and mode 700 gives only the owner read, write and execute.
  EXPECT_EQ(ReadFile(At("ran.txt")), "0\n700\n");
  // symlink_status counts a link left at the name, even a dangling one, as still present.
  EXPECT_FALSE(fs::exists(fs::symlink_status(At("kvd-temp.exe"))));
}

TEST_F(LaunchedProgramsTest, AReadOnlyFileOfOursIsReplaced) {
  // The old file is read-only and longer than kProgram; the right output shows it was replaced
  // rather than written over in place.
  WriteFile(At("kvd-temp.exe"), "an old program, longer than the new one would be if kept");
  fs::permissions(At("kvd-temp.exe"), fs::perms(0444));
  Run();
  EXPECT_EQ(ReadFile(At("ran.txt")), "0\n700\n");
  EXPECT_FALSE(fs::exists(fs::symlink_status(At("kvd-temp.exe"))));
}

TEST_F(LaunchedProgramsTest, AHardLinkedFileKeepsItsOtherName) {
  WriteFile(At("keep.txt"), "kept");
  // The two names share one file, so writing through kvd-temp.exe in place would change keep.txt
  // too.
  fs::create_hard_link(At("keep.txt"), At("kvd-temp.exe"));
  Run();
  EXPECT_TRUE(Ran());
  EXPECT_EQ(ReadFile(At("keep.txt")), "kept");
  EXPECT_FALSE(fs::exists(fs::symlink_status(At("kvd-temp.exe"))));
}

TEST_F(LaunchedProgramsTest, WhatIsNotAPlainFileOfOursIsLeftAloneAndNothingRuns) {
  WriteFile(At("target.txt"), "precious");
  // A link at the name must stay, its target must be untouched, and the script must not run.
  fs::create_symlink("target.txt", At("kvd-temp.exe"));
  Run();
  EXPECT_FALSE(Ran());
  EXPECT_EQ(ReadFile(At("target.txt")), "precious");
  EXPECT_EQ(fs::read_symlink(At("kvd-temp.exe")), "target.txt");

  fs::remove(At("kvd-temp.exe"));
  fs::create_symlink("absent.txt", At("kvd-temp.exe"));  // a link to nothing is not followed
  Run();
  EXPECT_FALSE(Ran());
  EXPECT_FALSE(fs::exists(At("absent.txt")));
  EXPECT_TRUE(fs::is_symlink(At("kvd-temp.exe")));

  fs::remove(At("kvd-temp.exe"));
  fs::create_directory(At("kvd-temp.exe"));
  WriteFile(At("kvd-temp.exe") / "inside.txt", "inside");
  Run();
  EXPECT_FALSE(Ran());
  EXPECT_EQ(ReadFile(At("kvd-temp.exe") / "inside.txt"), "inside");
}

TEST_F(LaunchedProgramsTest, TheFileIsDeletedWhenItCannotBeWrittenOrStarted) {
  // A file size limit makes the write fail part of the way.
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  struct rlimit small = old;
  small.rlim_cur = 16;
  auto previous = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  Run();
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, previous);
  EXPECT_FALSE(Ran());
  EXPECT_FALSE(fs::exists(fs::symlink_status(At("kvd-temp.exe"))));

  Run(
      std::string("\x7F"
                  "ELF but nothing more",
                  21));  // cannot be started
  EXPECT_FALSE(fs::exists(fs::symlink_status(At("kvd-temp.exe"))));
}

TEST_F(LaunchedProgramsTest, ComesBackInTextModeWithTheChosenFontAndBrightness) {
  platform::BiosSetMode(0x13);  // as a program that left a graphics mode behind
  // Font 4 and brightness 11 are values the test can check; zeroing the palette shows whether Run
  // rebuilt it.
  TextFontIndex = 4;
  BrightnessLevel = 11;
  CurrentPalette.fill(0);
  Run();
  EXPECT_TRUE(Ran());
  EXPECT_EQ(platform::BiosCurrentMode(), 0x03);
  EXPECT_EQ(
      std::memcmp(platform::FontMemory() + 'A' * 32, TextFonts + 4 * kTextFontBytes + 'A' * 16, 16),
      0);
  const std::array<uint8_t, 768> shown = CurrentPalette;
  // BuildTextPalette rebuilds from the current BrightnessLevel, so equality means Run left that
  // same palette on screen.
  BuildTextPalette();
  EXPECT_EQ(shown, CurrentPalette);  // the text palette at brightness 11
  EXPECT_EQ(platform::BiosCursorShape(), 0x2000);
}

}  // namespace
}  // namespace skarnvale
