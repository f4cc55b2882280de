/*
 * Drives the startup module's keyboard and timer handlers on a booted machine, along with its
 * command-line parser and its farewell step. After each boot the fixture installs the farewell
 * step, hooks the handlers and routes program termination to a thrown Ended, so a test can catch
 * the exit code. Key events go through the machine's keyboard, each followed by a 20 ms delay so
 * the hooked handler has run before the globals are read.
 */
#include "shell/startup.h"

#include <gtest/gtest.h>

#include <string>

#include "display/display_driver.h"
#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/machine.h"

namespace skarnvale {
namespace {

struct Ended {
  int code;
};
[[noreturn]] void ThrowEnded(int code) { throw Ended{code}; }

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Boot(platform::MachineConfig{}, nullptr);
    platform::SetTerminateHandler(ThrowEnded);
    ResetDisplayDriver();
    Paused = false;
    TickCount = 0;
    InstallFarewellStep();
    HookHandlers();
  }
  void TearDown() override { platform::SetTerminateHandler(nullptr); }

  static void Key(const char* name, bool down) {
    platform::PcKey key;
    ASSERT_TRUE(platform::KeyFromName(name, key));
    platform::KeyEvent(key, down);
    platform::Delay(20);
  }
};

TEST_F(StartupTest, HeldKeysFollowMakeAndBreakCodes) {
  Key("Down", true);
  EXPECT_EQ(KeyHeld[kHeldDown], 1);
  Key("Space", true);
  Key("Down", false);
  EXPECT_EQ(KeyHeld[kHeldDown], 0);
  EXPECT_EQ(KeyHeld[kHeldSpace], 1);
  // The keys also reach the BIOS buffer through the chain.
  EXPECT_TRUE(platform::KeyPressed());
}

TEST_F(StartupTest, PauseStopsTheTickCountUntilAKeyOtherThanAShiftOrLock) {
  platform::Delay(1000);
  // At the BIOS rate of about 18.2 ticks a second, a one-second delay gives 18 ticks, give or take
  // one.
  EXPECT_NEAR(TickCount, 18, 1);  // the BIOS rate: no music player has set the timer here
  Key("Pause", true);
  EXPECT_TRUE(Paused);
  uint16_t stopped = TickCount;
  // A fade in progress, stepping by -2, shows whether fades still run while the count is stopped.
  FadeLevel = 64;
  FadeStep = -2;
  platform::Delay(1000);
  EXPECT_EQ(TickCount, stopped);
  EXPECT_LT(FadeLevel, 64);  // fades go on while paused
  for (const char* name : {"LShift", "Ctrl", "Alt", "CapsLock"}) {
    Key(name, true);
    Key(name, false);
    EXPECT_TRUE(Paused) << name;
  }
  Key("A", true);
  EXPECT_FALSE(Paused);
  platform::Delay(500);
  EXPECT_GT(TickCount, stopped);
}

TEST_F(StartupTest, TickCountWrapsAt24576) {
  // The counter runs from 0 to 24575; one timer tick within 60 ms takes it from 24575 back to 0.
  TickCount = 24575;
  platform::Delay(60);
  EXPECT_EQ(TickCount, 0);
}

TEST(CommandLineTest, HelpPrintsTheBannerAndOptionsAndEndsWithZero) {
  // The help option is read before the farewell step exists.
  platform::Boot(platform::MachineConfig{}, nullptr);
  platform::SetTerminateHandler(ThrowEnded);
  const char* help[] = {"skarnvale", "-?"};
  testing::internal::CaptureStdout();
  int code = -1;
  try {
    ParseCommandLine(2, const_cast<char**>(help));
  } catch (const Ended& e) {
    code = e.code;
  }
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(code, 0);
  EXPECT_NE(out.find("Skarnvale │ commandline │ configuration │"), std::string::npos) << out;
  EXPECT_NE(out.find("  /1280 - use 1280x1024 resolution\n"), std::string::npos);
  EXPECT_EQ(out.find("Thank you"), std::string::npos);

  // The terminate handler still throws here, so any of these arguments ending the program would
  // fail the test. Only -1024 changes the preference, and neither '?' nor '/?x' counts as help.
  ResolutionPreference = 1;
  const char* others[] = {"skarnvale", "?", "/x", "-1024", "-", "/?x", "hello"};
  ParseCommandLine(7, const_cast<char**>(others));
  EXPECT_EQ(ResolutionPreference, 1024);
  platform::SetTerminateHandler(nullptr);
}

TEST_F(StartupTest, FarewellStepWritesItsLinesUnlessSuppressed) {
  ExitMessage = "This program requires 1k more XMS.";
  SuppressFarewell = false;
  testing::internal::CaptureStdout();
  FarewellStep();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Thank you for your interest in Skarnvale.\n"
            "Send comments to editors@skarnvale.example.\n"
            "This program requires 1k more XMS.\n");
  // With the farewell suppressed only the exit message is written. Both globals are put back
  // afterwards so later tests see the defaults.
  SuppressFarewell = true;
  ExitMessage = "Vexmoor will release a fix.";
  testing::internal::CaptureStdout();
  FarewellStep();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Vexmoor will release a fix.\n");
  SuppressFarewell = false;
  ExitMessage.clear();
}

}  // namespace
}  // namespace skarnvale
