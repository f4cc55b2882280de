#include "shell/pictures.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "display/display_driver.h"
#include "display/gif_decoder.h"
#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "shell/archive.h"
#include "shell/archive_format.h"
#include "shell/startup.h"
#include "shell/test_archive.h"
#include "common/machine_probes.h"

namespace skarnvale {
namespace {

struct Ended {
  int code;
};
[[noreturn]] void ThrowEnded(int code) { throw Ended{code}; }

// A picture of the given size with four colours whose data are the codes clear, 1, end: one
// pixel of colour 1, the rest as the mode set left it.
std::vector<uint8_t> TinyGif(uint16_t width, uint16_t height, char version = '7') {
  auto lo = [](uint16_t v) { return static_cast<uint8_t>(v & 0xFF); };
  auto hi = [](uint16_t v) { return static_cast<uint8_t>(v >> 8); };
  std::vector<uint8_t> gif = {'G',  'I',       'F',       '8',        static_cast<uint8_t>(version),
                              'a',  lo(width), hi(width), lo(height), hi(height),
                              0x81, 0,         0};
  gif.insert(gif.end(), {0, 0, 0, 252, 128, 0, 0, 252, 0, 255, 255, 255});
  gif.insert(gif.end(), {0x2C, 0, 0, 0, 0, lo(width), hi(width), lo(height), hi(height), 0, 2});
  gif.insert(gif.end(), {2, 0x4C, 0x01, 0, 0x3B});
  return gif;
}

// Pictures are stored plain: the test archive scrambles what it is given, so they go in
// scrambled once already.
std::vector<uint8_t> Stored(std::vector<uint8_t> bytes) {
  for (uint8_t& b : bytes) b ^= kScrambleConstant;
  return bytes;
}

constexpr int32_t kSmall = 16, kLarge = 200, kBroken = 400;

class PicturesTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(true); }
  void TearDown() override {
    platform::SetPortRecorder(nullptr);
    CloseProgramFile();
    platform::SetTerminateHandler(nullptr);
    std::remove(path_.c_str());
  }

  void Start(bool vesa) {
    CloseProgramFile();
    WriteProgramFile(path_, 32,
                     {{kSmall, Stored(TinyGif(320, 200))},
                      {kLarge, Stored(TinyGif(640, 480))},
                      {kBroken, Stored(TinyGif(320, 200, '6'))}});
    platform::MachineConfig cfg;
    cfg.programPath = path_;
    cfg.vesa = vesa;
    platform::Boot(cfg, nullptr);
    platform::SetTerminateHandler(ThrowEnded);
    ResetDisplayDriver();
    WorkBufferSegment = platform::dos::AllocateMemory(4096);
    WorkBuffer = platform::dos::Pointer(WorkBufferSegment, kWorkBufferBytes);
    OpenProgramFile();
    InstallFarewellStep();
    platform::dos::SetExitProc(nullptr);
    platform::Out8(0x43, 0x36);  // the tune player's 50 Hz
    platform::Out8(0x40, 0x35);
    platform::Out8(0x40, 0x5D);
    HookHandlers();
    FadeLevel = 2;
  }

  // The colour-table loads while `action` runs, with the blue of entry 3 (63 in the picture,
  // so 63 * level / 64; 0 when blank).
  static std::vector<test::DacLoad> Loads(const std::function<void()>& action) {
    return test::DacLoads(action, 3 * 3 + 2);
  }

  std::string path_ = "/tmp/pictures-test-" + std::to_string(getpid());
};

TEST_F(PicturesTest, ShowPictureAndWaitFadesInWaitsForAKeyAndFadesOut) {
  const platform::Time start = platform::Now();
  test::PressKeyAt(start + 3 * platform::kSecond);
  const std::vector<test::DacLoad> loads = Loads([] { ShowPictureAndWait(kSmall); });
  ASSERT_GE(loads.size(), 4u);
  // Blank while decoding, up to full in steps of 2, the full palette at once, nothing while it
  // waits, down again, blank.
  EXPECT_EQ(loads.front().value, 0);
  const auto full =
      std::find_if(loads.begin(), loads.end(), [](const test::DacLoad& l) { return l.value == 63; });
  ASSERT_NE(full, loads.end());
  EXPECT_LT(full->when - start, platform::kSecond);
  EXPECT_EQ((full + 1)->value, 63);  // LoadPalette after the fade
  EXPECT_GT((full + 2)->when, start + 3 * platform::kSecond);
  EXPECT_EQ(loads.back().value, 0);
  EXPECT_LT((loads.end() - 2)->value, 4);
  EXPECT_EQ(platform::BiosCurrentMode(), 0x13);  // the caller goes back to text
  EXPECT_EQ(CurrentPalette[3 * 3 + 2], 63);
  EXPECT_FALSE(platform::KeyPressed());
  EXPECT_EQ(FadeStep, 0);
}

TEST_F(PicturesTest, FlashPictureLastsTwoFadesOfStepThree) {
  test::PressKeyAt(platform::Now() + 300 * platform::kMillisecond);
  const platform::Time start = platform::Now();
  const std::vector<test::DacLoad> loads = Loads([] { FlashPicture(kSmall); });
  const double seconds = static_cast<double>(platform::Now() - start) / 1e9;
  EXPECT_GT(seconds, 0.80);
  EXPECT_LT(seconds, 0.95);
  const auto full =
      std::find_if(loads.begin(), loads.end(), [](const test::DacLoad& l) { return l.value == 63; });
  ASSERT_NE(full, loads.end());
  EXPECT_EQ(loads.back().value, 0);
  EXPECT_FALSE(platform::KeyPressed());  // a key typed during the flash is discarded
}

TEST_F(PicturesTest, A640x480PictureWithoutTheVesaModeIsSkippedSilently) {
  Start(false);
  EXPECT_FALSE(ShowPicture(kLarge));
  const platform::Time start = platform::Now();
  const std::vector<test::DacLoad> loads = Loads([] {
    FlashPicture(kLarge);
    ShowPictureAndWait(kLarge);
  });
  EXPECT_TRUE(loads.empty());
  EXPECT_LT(platform::Now() - start, 10 * platform::kMillisecond);
  EXPECT_FALSE(platform::GraphicsModeActive());
  Start(true);
  EXPECT_TRUE(ShowPicture(kLarge));
}

TEST_F(PicturesTest, APictureThatCannotBeReadEndsTheProgramWithOne) {
  int code = -1;
  try {
    ShowPicture(kBroken);
  } catch (const Ended& e) {
    code = e.code;
  }
  EXPECT_EQ(code, 1);
}

}  // namespace
}  // namespace skarnvale
