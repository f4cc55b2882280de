#include "platform/dos.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/vga.h"

namespace platform::dos {
namespace {

namespace fs = std::filesystem;

struct Terminated {
  int code;
};
[[noreturn]] void ThrowOnTerminate(int code) {
  throw Terminated{code};
}

// Runs `body`, which must end the program, and returns the code it ended with.
template <typename Body>
int EndCode(Body body) {
  try {
    body();
  } catch (const Terminated& t) {
    return t.code;
  }
  ADD_FAILURE() << "the program did not end";
  return -1;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A machine booted in a fresh current directory that holds the "program" file; ending the
// program throws Terminated.
class DosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    std::string pattern = (fs::temp_directory_path() / "dos-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fs::current_path(dir_);
    program_ = dir_ / "program.exe";
    WriteFile(program_, "0123456789");
    config_.programPath = program_.string();
    SetTerminateHandler(&ThrowOnTerminate);
    Boot(config_, nullptr);
  }

  void TearDown() override {
    SetTerminateHandler(nullptr);
    fs::current_path(previous_);
    fs::remove_all(dir_);
  }

  std::set<std::string> Entries() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.insert(e.path().filename());
    return names;
  }

  fs::path previous_, dir_, program_;
  MachineConfig config_;
};

// ---- Conventional memory ----

TEST_F(DosTest, AllocationThatDoesNotFitReportsTheLargestBlock) {
  // 560 KB free: 35840 paragraphs from segment 1400h up to A000h.
  uint16_t largest = 0;
  EXPECT_EQ(AllocateMemory(35841, &largest), 0);
  EXPECT_EQ(largest, 35840);
  EXPECT_EQ(AllocateMemory(4096), 0x1400);
  EXPECT_EQ(AllocateMemory(35840 - 4096 + 1, &largest), 0);
  EXPECT_EQ(largest, 35840 - 4096);
  EXPECT_EQ(AllocateMemory(35840 - 4096), 0x2400);
  EXPECT_EQ(AllocateMemory(1, &largest), 0);
  EXPECT_EQ(largest, 0);
}

TEST_F(DosTest, FreedBlocksMergeAndResizeUsesTheFreeNeighbour) {
  uint16_t a = AllocateMemory(1000);
  uint16_t b = AllocateMemory(1000);
  uint16_t c = AllocateMemory(1000);
  ASSERT_TRUE(a && b && c);
  ASSERT_TRUE(FreeMemory(b));
  ASSERT_TRUE(FreeMemory(a));  // joins b after it
  EXPECT_EQ(AllocateMemory(2000), a);
  EXPECT_FALSE(ResizeMemory(a, 2001));  // c is in the way
  ASSERT_TRUE(FreeMemory(c));           // joins the rest of the arena
  EXPECT_FALSE(FreeMemory(c));
  EXPECT_TRUE(ResizeMemory(a, 35840));
  uint16_t largest = 1;
  EXPECT_EQ(AllocateMemory(1, &largest), 0);
  EXPECT_EQ(largest, 0);
  EXPECT_TRUE(ResizeMemory(a, 100));
  EXPECT_EQ(AllocateMemory(35740), a + 100);
  ASSERT_TRUE(FreeMemory(a + 100));
  ASSERT_TRUE(FreeMemory(a));  // joins the block before and after into one
  EXPECT_EQ(AllocateMemory(35840), a);
}

TEST_F(DosTest, PointersStayInsideOneRegion) {
  uint8_t* conventional = Pointer(0);
  struct Case {
    uint16_t segment;
    uint32_t bytes;
    uint8_t* expected;
  } cases[] = {
      {0x9FFF, 16, conventional + 0x9FFF0},
      {0x9FFF, 17, nullptr},
      {0xA000, 65536, GraphicsMemory()},
      {0xAFFF, 17, nullptr},
      {0xB000, 1, nullptr},
      {0xB800, 32768, TextMemory()},
      {0xBC00, 16385, nullptr},
      {0xFFFF, 1, nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Pointer(c.segment, c.bytes), c.expected) << std::hex << c.segment << " " << c.bytes;
  }
  EXPECT_EQ(LinearPointer(0xFFFFFFFFu, 2), nullptr);
}

// ---- Files ----

TEST_F(DosTest, ProgramFileWriteLandsWholeAndLaterReadsSeeIt) {
  fs::permissions(program_, fs::perms(0750));
  File f;
  ASSERT_TRUE(Reset(f, ProgramPath()));
  EXPECT_TRUE(f.replaceOnWrite);
  ASSERT_TRUE(Seek(f, 3));
  EXPECT_EQ(BlockWrite(f, "abc", 3), 3u);
  EXPECT_EQ(IOResult(), 0);
  EXPECT_EQ(ReadFile(program_), "012abc6789");

  char buffer[4] = {};
  EXPECT_EQ(BlockRead(f, buffer, 4), 4u);
  EXPECT_EQ(std::string(buffer, 4), "6789");

  ASSERT_TRUE(Seek(f, 12));
  EXPECT_EQ(BlockWrite(f, "XY", 2), 2u);
  EXPECT_EQ(FileSize(f), 14u);
  EXPECT_EQ(ReadFile(program_), std::string("012abc6789\0\0XY", 14));
  ASSERT_TRUE(Seek(f, 0));
  char all[14] = {};
  EXPECT_EQ(BlockRead(f, all, 14), 14u);
  EXPECT_EQ(std::string(all, 14), ReadFile(program_));

  EXPECT_EQ(fs::status(program_).permissions(), fs::perms(0750));
  EXPECT_EQ(Entries(), std::set<std::string>{"program.exe"});
  Close(f);
}

TEST_F(DosTest, InterruptedProgramFileWriteLeavesTheFileIntact) {
  // The copy fails in the bytes before the range, inside it and after it.
  for (long failAfter : {0L, 2L, 5L, 9L}) {
    SCOPED_TRACE(failAfter);
    File f;
    ASSERT_TRUE(Reset(f, ProgramPath()));
    ASSERT_TRUE(Seek(f, 3));
    FailReplaceAfter(failAfter);
    EXPECT_EQ(BlockWrite(f, "abcdef", 6), 0u);
    EXPECT_EQ(IOResult(), 101);
    EXPECT_EQ(ReadFile(program_), "0123456789");
    EXPECT_EQ(Entries(), std::set<std::string>{"program.exe"});

    char buffer[10] = {};
    ASSERT_TRUE(Seek(f, 0));
    EXPECT_EQ(BlockRead(f, buffer, 10), 10u);
    EXPECT_EQ(std::string(buffer, 10), "0123456789");
    Close(f);
  }
  // The hook fails one write only.
  File f;
  ASSERT_TRUE(Reset(f, ProgramPath()));
  EXPECT_EQ(BlockWrite(f, "ab", 2), 2u);
  EXPECT_EQ(ReadFile(program_), "ab23456789");
  Close(f);
}

TEST_F(DosTest, NamesOutsideTheCurrentDirectoryAreRefused) {
  const std::string escape = "../" + dir_.filename().string() + "-escape";
  for (const std::string& name :
       {escape, std::string("a/b"), std::string("..\\x"), std::string("C:X"), std::string("."),
        std::string(".."), std::string(""), std::string("A\0B", 3), ProgramPath()}) {
    SCOPED_TRACE(name);
    File f;
    TextFile t;
    if (name != ProgramPath()) {
      EXPECT_FALSE(Reset(f, name));
      EXPECT_EQ(IOResult(), 3);
    }
    EXPECT_FALSE(Rewrite(f, name));
    EXPECT_EQ(IOResult(), 3);
    EXPECT_FALSE(RewriteText(t, name));
    EXPECT_EQ(IOResult(), 3);
    EXPECT_FALSE(Erase(name));
    EXPECT_EQ(IOResult(), 3);
    EXPECT_FALSE(SetAttributesNormal(name));
    EXPECT_EQ(IOResult(), 3);
    EXPECT_EQ(Exec(name), 3);
    EXPECT_FALSE(Exists(name));
  }
  EXPECT_FALSE(fs::exists(dir_.parent_path() / (dir_.filename().string() + "-escape")));
  EXPECT_EQ(ReadFile(program_), "0123456789");
}

TEST_F(DosTest, IoResultReportsTheLastErrorOnce) {
  File f;
  EXPECT_FALSE(Reset(f, "MISSING.DAT"));
  EXPECT_EQ(IOResult(), 2);
  EXPECT_EQ(IOResult(), 0);

  ASSERT_TRUE(Rewrite(f, "DATA.BIN"));
  EXPECT_EQ(BlockWrite(f, "12345", 5), 5u);
  ASSERT_TRUE(Seek(f, 3));
  char buffer[5] = {};
  EXPECT_EQ(BlockRead(f, buffer, 5), 2u);
  EXPECT_EQ(IOResult(), 100);
  Close(f);
  EXPECT_EQ(BlockRead(f, buffer, 1), 0u);
  EXPECT_EQ(IOResult(), 103);

  EXPECT_TRUE(Exists("DATA.BIN"));
  EXPECT_TRUE(Erase("DATA.BIN"));
  EXPECT_FALSE(Exists("DATA.BIN"));
  EXPECT_FALSE(Erase("DATA.BIN"));
  EXPECT_EQ(IOResult(), 2);
}

TEST_F(DosTest, TextLinesEndInCrLfAndBytesPassUnchanged) {
  WriteFile(dir_ / "ALIAS.FRM", "older and longer contents");
  TextFile t;
  ASSERT_TRUE(RewriteText(t, "ALIAS.FRM"));
  EXPECT_TRUE(WriteLine(t, "Name: \x8E\xC9"));
  EXPECT_TRUE(WriteText(t, "a"));
  EXPECT_TRUE(WriteLine(t, ""));
  CloseText(t);
  EXPECT_EQ(IOResult(), 0);
  EXPECT_EQ(ReadFile(dir_ / "ALIAS.FRM"), "Name: \x8E\xC9\r\na\r\n");
}

TEST_F(DosTest, ReadOnlyFileIsMadeWritableAgain) {
  WriteFile(dir_ / "kvd-temp.exe", "old");
  fs::permissions(dir_ / "kvd-temp.exe", fs::perms(0444));
  EXPECT_TRUE(SetAttributesNormal("kvd-temp.exe"));
  EXPECT_EQ(fs::status(dir_ / "kvd-temp.exe").permissions(), fs::perms(0644));
}

// ---- Programs ----

TEST_F(DosTest, ExecRunsAProgramOfTheCurrentDirectory) {
  WriteFile(dir_ / "child.exe", "#!/bin/sh\n[ $# -eq 0 ] && exit 7\nexit 1\n");
  WriteFile(dir_ / "junk.exe", std::string("\x01\x02\x03\x04", 4));
  struct Case {
    const char* name;
    int error;
  } cases[] = {{"child.exe", 0}, {"missing.exe", 2}, {"junk.exe", 5}};
  for (const Case& c : cases) {
    EXPECT_EQ(Exec(c.name), c.error) << c.name;
  }
  EXPECT_EQ(Exec("child.exe"), 0);
  EXPECT_EQ(DosExitCode(), 7);
}

// ---- Files a host keeps ----

// The host hears of each file once it is complete, and of nothing that failed or is still
// being written: the program file replaced, a form put in place, a print job ended.
TEST_F(DosTest, TheHostIsToldOfEveryFinishedFileOnly) {
  std::vector<std::pair<std::string, FileDone>> told;
  SetFileDoneHook([&](const std::string& path, FileDone kind) { told.emplace_back(path, kind); });
  using Told = std::vector<std::pair<std::string, FileDone>>;

  File f;
  ASSERT_TRUE(Reset(f, ProgramPath()));
  FailReplaceAfter(2);
  EXPECT_EQ(BlockWrite(f, "abc", 3), 0u);
  EXPECT_TRUE(told.empty());
  EXPECT_EQ(BlockWrite(f, "abc", 3), 3u);
  EXPECT_EQ(told, (Told{{ProgramPath(), FileDone::kProgram}}));
  Close(f);
  told.clear();

  FormFile form;
  ASSERT_TRUE(CreateFormFile(form, "FORM.TXT"));
  ASSERT_TRUE(WriteFormLine(form, "line"));
  EXPECT_TRUE(told.empty());
  ASSERT_TRUE(CommitFormFile(form));
  EXPECT_EQ(told, (Told{{"FORM.TXT", FileDone::kForm}}));
  told.clear();

  ASSERT_TRUE(OpenPrinter());
  ASSERT_TRUE(PrinterWriteLine("one"));
  WaitUntil(Now() + kSecond);
  EXPECT_TRUE(told.empty());  // the job goes on until the printer rests two seconds
  WaitUntil(Now() + 2 * kSecond);
  EXPECT_EQ(told, (Told{{"LPT1.TXT", FileDone::kPrint}}));

  // A new machine forgets the hook.
  Boot(config_, nullptr);
  told.clear();
  ASSERT_TRUE(Reset(f, ProgramPath()));
  EXPECT_EQ(BlockWrite(f, "x", 1), 1u);
  Close(f);
  EXPECT_TRUE(told.empty());
}

// ---- Printer ----

TEST_F(DosTest, PrinterFileIsAppendedTo) {
  WriteFile(dir_ / "LPT1.TXT", "old\r\n");
  ASSERT_TRUE(OpenPrinter());
  EXPECT_TRUE(PrinterWriteLine("one"));
  EXPECT_TRUE(PrinterWrite("tw"));
  EXPECT_TRUE(PrinterWriteLine("o"));
  EXPECT_EQ(IOResult(), 0);
  EXPECT_EQ(ReadFile(dir_ / "LPT1.TXT"), "old\r\none\r\ntwo\r\n");
}

// Lets the machine run (virtual time, while real time passes for the print commands) until
// `done` holds; false when it does not within a few seconds.
template <typename Done>
bool RunsUntil(Done done) {
  for (int pass = 0; pass < 1000; ++pass) {
    if (done()) return true;
    usleep(5000);
    WaitUntil(Now() + 10 * kMillisecond);
  }
  return done();
}

TEST_F(DosTest, PrintJobsToACommandEndWhenThePrinterRestsAndAtExit) {
  config_.printer = "|cat >> jobs.txt; echo END >> jobs.txt";
  Boot(config_, nullptr);
  ASSERT_TRUE(OpenPrinter());
  EXPECT_TRUE(PrinterWriteLine("a"));
  WaitUntil(Now() + kSecond);
  EXPECT_TRUE(PrinterWriteLine("b"));
  WaitUntil(Now() + 3 * kSecond);
  EXPECT_TRUE(RunsUntil([&] { return ReadFile(dir_ / "jobs.txt") == "a\r\nb\r\nEND\n"; }))
      << ReadFile(dir_ / "jobs.txt");
  EXPECT_TRUE(PrinterWriteLine("c"));
  EXPECT_EQ(EndCode([] { Halt(0); }), 0);
  EXPECT_EQ(ReadFile(dir_ / "jobs.txt"), "a\r\nb\r\nEND\nc\r\nEND\n");
}

// The pipe holds less than the job: the rest is handed over while the machine runs, and what
// is still waiting when the program ends reaches the command before the end.
TEST_F(DosTest, AJobLargerThanThePipeReachesItsCommandWhole) {
  config_.printer = "|cat >> big.txt";
  Boot(config_, nullptr);
  ASSERT_TRUE(OpenPrinter());
  const std::string job(200000, 'x');
  EXPECT_TRUE(PrinterWrite(job));
  EXPECT_TRUE(RunsUntil([&] { return ReadFile(dir_ / "big.txt").size() == job.size(); }));
  EXPECT_TRUE(PrinterWrite(job));
  EXPECT_EQ(EndCode([] { Halt(0); }), 0);
  EXPECT_EQ(ReadFile(dir_ / "big.txt").size(), 2 * job.size());
}

// A command that never reads: writes go on without waiting for it, the machine runs on, and
// at the end the command is left to finish on its own.
TEST_F(DosTest, ACommandThatReadsNothingNeverStopsTheProgram) {
  config_.printer = "|echo $$ > command.pid; exec sleep 20";
  Boot(config_, nullptr);
  ASSERT_TRUE(OpenPrinter());
  const std::string job(200000, 'x');  // three times what a pipe holds
  EXPECT_TRUE(PrinterWrite(job));
  EXPECT_TRUE(PrinterWriteLine("and more"));
  WaitUntil(Now() + 3 * kSecond);  // the job ends with its bytes still waiting
  ASSERT_TRUE(RunsUntil([&] { return ReadFile(dir_ / "command.pid").ends_with('\n'); }));
  const pid_t command = std::stoi(ReadFile(dir_ / "command.pid"));
  EXPECT_EQ(EndCode([] { Halt(0); }), 0);
  EXPECT_EQ(::kill(command, 0), 0) << "the command did not outlive the program";
  ::kill(command, SIGKILL);
  ::waitpid(command, nullptr, 0);
}

TEST_F(DosTest, FailingPrinterReportsAWriteFault) {
  fs::create_directory(dir_ / "a-directory");
  // More than a pipe holds, so that the command ends before it has taken the job.
  const std::string job(200000, 'x');
  struct Case {
    const char* printer;
    bool atOnce;  // the first write fails; a command's end may be seen by a later write
  };
  for (Case c :
       {Case{"missing-dir/LPT1.TXT", true}, Case{"a-directory", true}, Case{"|exit 3", false}}) {
    SCOPED_TRACE(c.printer);
    config_.printer = c.printer;
    Boot(config_, nullptr);
    ASSERT_TRUE(OpenPrinter());
    bool failed = !PrinterWrite(job);
    if (c.atOnce) {
      EXPECT_TRUE(failed);
    }
    if (!failed) failed = RunsUntil([] { return !PrinterWrite("x"); });
    EXPECT_TRUE(failed);
    EXPECT_EQ(IOResult(), 160);
  }
}

// ---- Exit path ----

std::vector<int> stepsRun;
ExitStep beforeFirst, beforeSecond;

void FirstStep() {
  stepsRun.push_back(1);
  SetExitProc(beforeFirst);
}
void SecondStep() {
  stepsRun.push_back(2);
  SetExitProc(beforeSecond);
}
void HaltingStep() {
  stepsRun.push_back(2);
  SetExitProc(beforeSecond);
  Halt(5);
}
void ReinstallingStep() {
  stepsRun.push_back(3);
  SetExitProc(&ReinstallingStep);
  Halt(9);
}

void InstallSteps(ExitStep second) {
  stepsRun.clear();
  beforeFirst = GetExitProc();
  SetExitProc(&FirstStep);
  beforeSecond = GetExitProc();
  SetExitProc(second);
}

TEST_F(DosTest, HaltRunsExitStepsNewestFirst) {
  InstallSteps(&SecondStep);
  EXPECT_EQ(EndCode([] { Halt(7); }), 7);
  EXPECT_EQ(stepsRun, (std::vector<int>{2, 1}));
}

TEST_F(DosTest, HaltInsideAnExitStepGoesOnWithTheChain) {
  InstallSteps(&HaltingStep);
  EXPECT_EQ(EndCode([] { Halt(7); }), 5);
  EXPECT_EQ(stepsRun, (std::vector<int>{2, 1}));

  InstallSteps(&ReinstallingStep);
  EXPECT_EQ(EndCode([] { Halt(1); }), 9);
  EXPECT_LT(stepsRun.size(), 100u);
}

TEST_F(DosTest, RunErrorRunsTheChainThenReportsTheError) {
  InstallSteps(&SecondStep);
  testing::internal::CaptureStdout();
  EXPECT_EQ(EndCode([] { RunError(203); }), 203);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Runtime error 203\n");
  EXPECT_EQ(stepsRun, (std::vector<int>{2, 1}));
}

}  // namespace
}  // namespace platform::dos
