#include "display/intro_effect.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <numbers>
#include <set>
#include <vector>

#include "display/display_driver.h"
#include "display/title_letters.h"
#include "gif_fixtures.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "shell/archive_format.h"
#include "shell/startup.h"
#include "test_issue.h"
#include "common/machine_probes.h"

namespace skarnvale {
namespace {

TEST(IntroTablesTest, AngleTablesMakeAFullTurnIn255Steps) {
  InitEffects();
  EXPECT_DOUBLE_EQ(AngleTables.cos[0], 1.0);
  EXPECT_NEAR(AngleTables.cos[255], 1.0, 1e-12);
  EXPECT_NEAR(AngleTables.sin[255], 0.0, 1e-12);
  EXPECT_NEAR(AngleTables.sin[64], std::sin(64 * 2 * std::numbers::pi / 255), 1e-12);
}

TEST(IntroTablesTest, PulseTableSwingsTwiceBetween2And42) {
  BuildPulseTable();
  const std::map<int, int> given = {{0, 22}, {16, 36}, {28, 42}, {64, 22}, {92, 2}};
  for (auto [k, value] : given) EXPECT_EQ(PulseTable[size_t(k)], value) << k;
  EXPECT_EQ(*std::min_element(PulseTable.begin(), PulseTable.end()), 2);
  EXPECT_EQ(*std::max_element(PulseTable.begin(), PulseTable.end()), 42);
}

TEST(IntroTablesTest, BounceTableFallsToTheFloorAndBounces) {
  BuildBounceTable();
  auto y = [](int x) { return BounceTable[size_t(x - kBounceFirstX)]; };
  EXPECT_EQ(y(319), 82);
  // The floor, 161: first reached at x = 219, again around x = 66 and at x = -48.
  std::vector<int> floor;
  for (int x = 319; x >= -50; --x) {
    EXPECT_LE(y(x), 161) << x;
    if (y(x) == 161) floor.push_back(x);
  }
  ASSERT_GE(floor.size(), 3u);
  EXPECT_EQ(floor.front(), 219);
  EXPECT_NE(std::find(floor.begin(), floor.end(), -48), floor.end());
  EXPECT_TRUE(std::any_of(floor.begin(), floor.end(), [](int x) { return x >= 60 && x <= 72; }));
  EXPECT_LT(y(150), 161);  // in the air between the bounces
}

TEST(IntroTablesTest, IntroPaletteRampsAndGreys) {
  auto entry = [](int i) {
    return std::vector<int>{IntroPalette[size_t(i * 3)], IntroPalette[size_t(i * 3 + 1)],
                            IntroPalette[size_t(i * 3 + 2)]};
  };
  EXPECT_EQ(entry(0), (std::vector<int>{1, 0, 0}));
  EXPECT_EQ(entry(31), (std::vector<int>{63, 0, 0}));
  EXPECT_EQ(entry(32), (std::vector<int>{63, 1, 0}));
  EXPECT_EQ(entry(95), (std::vector<int>{63, 63, 63}));
  EXPECT_EQ(entry(64), (std::vector<int>{63, 63, 1}));
  EXPECT_EQ(entry(111), (std::vector<int>{63, 63, 63}));
  EXPECT_EQ(entry(128), (std::vector<int>{58, 49, 50}));
  EXPECT_EQ(entry(160), (std::vector<int>{37, 32, 32}));
  EXPECT_EQ(entry(215), (std::vector<int>{13, 10, 10}));
  EXPECT_EQ(entry(231), (std::vector<int>{0, 0, 0}));
  for (int i = 232; i < 256; ++i) EXPECT_EQ(entry(i), (std::vector<int>{0, 0, 0})) << i;
}

TEST(IntroGeometryTest, RotationKeepsLengthsAndZeroAnglesKeepThePoint) {
  InitEffects();
  double x = 10, y = -10, z = 10;
  RotatePoint(x, y, z, 0, 0, 0);
  EXPECT_DOUBLE_EQ(x, 10);
  EXPECT_DOUBLE_EQ(y, -10);
  EXPECT_DOUBLE_EQ(z, 10);
  RotatePoint(x, y, z, 37, 200, 91);
  EXPECT_NEAR(x * x + y * y + z * z, 300, 1e-9);
}

TEST(IntroGeometryTest, BackFacingTrianglesAreTheOnesTurnedAway) {
  // Screen y grows downwards: (0,0), (10,0), (0,10) runs clockwise on the screen.
  EXPECT_FALSE(IsBackFacing(0, 0, 10, 0, 0, 10));
  EXPECT_TRUE(IsBackFacing(0, 0, 0, 10, 10, 0));
  EXPECT_FALSE(IsBackFacing(0, 0, 5, 5, 10, 10));  // on a line: drawn
}

TEST(IntroGeometryTest, ATexturedTriangleCoversItsInsideWithItsTexture) {
  std::vector<uint8_t> texture(kTextureBytes);
  for (int row = 0; row < kTextureHeight; ++row) {
    for (int col = 0; col < kTextureWidth; ++col) {
      texture[size_t(row * kTextureWidth + col)] = static_cast<uint8_t>(col / 10 + 16 * (row / 20));
    }
  }
  platform::Boot(platform::MachineConfig{}, nullptr);
  TriangleSurface = kScreenSegment;
  uint8_t* screen = platform::GraphicsMemory();
  // A right triangle whose texture lies in the same place as it does on the screen.
  DrawTexturedTriangle(20, 30, 20, 30, 120, 30, 120, 30, 20, 130, 20, 130, texture.data(), 100);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const uint8_t pixel = screen[y * 320 + x];
      const bool near = x >= 19 && x <= 121 && y >= 30 && y <= 131;
      if (!near) {
        ASSERT_EQ(pixel, 0) << x << "," << y;
      } else if (x >= 22 && y >= 32 && x + y <= 146) {
        // Inside, the texel comes from within one texel band of the same place.
        const int col = (pixel - 100) % 16 * 10, row = (pixel - 100) / 16 * 20;
        ASSERT_NEAR(col + 5, x, 8) << x << "," << y;
        ASSERT_NEAR(row + 10, y, 13) << x << "," << y;
      }
    }
  }
}

TEST(IntroTimelineTest, LettersPassFromT38ToT464AndAreDrawnFromXMinus50) {
  InitEffects();
  BuildBounceTable();
  std::array<LetterPlacement, 16> placed;
  for (int t = 0; t <= 700; t += 2) {
    const int count = PlaceTitleLetters(t, placed);
    EXPECT_EQ(count > 0, t >= 38 && t < 464) << t;
  }
  ASSERT_EQ(PlaceTitleLetters(38, placed), 1);
  EXPECT_EQ(placed[0].letter, 1);
  EXPECT_EQ(placed[0].x, 319);
  EXPECT_EQ(placed[0].y, 82);
  // Letter 7 starts 191 pixels along the title: at t = 318 it stands at x = -50.
  auto at = [&](int t, int letter) -> const LetterPlacement* {
    const int count = PlaceTitleLetters(t, placed);
    for (int i = 0; i < count; ++i) {
      if (placed[size_t(i)].letter == letter) return &placed[size_t(i)];
    }
    return nullptr;
  };
  ASSERT_NE(at(318, 7), nullptr);
  EXPECT_EQ(at(318, 7)->x, -50);
  EXPECT_EQ(at(318, 7)->y, BounceTable[0]);
  // Letter 5 starts at 130: at t = 288 it would stand at x = -51.
  EXPECT_EQ(at(288, 5), nullptr);
  ASSERT_NE(at(286, 5), nullptr);
  EXPECT_EQ(at(286, 5)->x, -47);
}

TEST(IntroTimelineTest, OuterCubesSettleOnTheFloorWhileTheMiddleOneBouncesForEver) {
  CubeHeights cubes;
  std::vector<int16_t> outerPeaks, middlePeaks;
  for (int frame = 0; frame < 3000; ++frame) {
    const int16_t vA = cubes.vA, vB = cubes.vB;
    MoveCubes(cubes);
    if (vA < 0 && cubes.vA >= 0) outerPeaks.push_back(cubes.hA);
    if (vB < 0 && cubes.vB >= 0) middlePeaks.push_back(cubes.hB);
    ASSERT_LE(cubes.hA, 25600);
    ASSERT_LE(cubes.hB, 25600);
    ASSERT_GE(cubes.hB, 0);
  }
  // Each bounce of the outer cubes ends lower (8.8 fixed point: higher numbers are lower),
  // until they lie within a pixel of the floor; the middle one comes back up every time to
  // within three pixels of where it started.
  ASSERT_GT(outerPeaks.size(), 3u);
  for (size_t i = 1; i < outerPeaks.size(); ++i) EXPECT_GE(outerPeaks[i], outerPeaks[i - 1]);
  EXPECT_GT(cubes.hA, 25600 - 256);
  ASSERT_GT(middlePeaks.size(), 20u);
  for (int16_t peak : middlePeaks) EXPECT_LT(peak, 3 * 256);
}

// The intro run as the main sequence runs it, on a machine whose timer, keyboard and file are
// the magazine's.
class IntroRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = "/tmp/intro-test-" + std::to_string(getpid());
    // Six faces of bands in the greys 128..231, the gutters and the rest black (231).
    test::Picture faces;
    faces.width = 320;
    faces.height = 200;
    faces.colours = 256;
    faces.palette.assign(768, 0);
    faces.pixels.assign(320 * 200, 0);
    for (int y = 0; y < 180; ++y) {
      for (int x = 0; x < 270; ++x) {
        const int i = y / 89, j = x / 89, u = x % 89, v = y % 89;
        faces.pixels[size_t(y * 320 + x)] =
            static_cast<uint8_t>(u < 88 && v < 88 ? 128 + 16 * (3 * i + j) + u / 11 : 231);
      }
    }
    test::StartMagazine(path_, test::ProgramFileWith(test::EncodeGif(faces)));
  }
  void TearDown() override {
    platform::SetPortRecorder(nullptr);
    test::StopMagazine();
    std::remove(path_.c_str());
  }

  // The colour-table loads while `action` runs, with the value sent for entry 96's red, which
  // IntroPalette has at 63, so 63 * level / 64 (0 for a blank load).
  static std::vector<test::DacLoad> Loads(const std::function<void()>& action) {
    return test::DacLoads(action, 96 * 3);
  }
  static int Value(int level) { return 63 * level >> 6; }

  std::string path_;
};

TEST_F(IntroRunTest, WithoutAKeyTheFadeOutStartsAtT666) {
  const std::vector<test::DacLoad> loads = Loads([] { IntroEffect(); });
  std::vector<test::DacLoad> lit;
  for (const test::DacLoad& l : loads) {
    if (l.value != 0) lit.push_back(l);
  }
  ASSERT_GT(lit.size(), 20u);
  EXPECT_EQ(lit.front().value, Value(2));
  const auto full =
      std::find_if(lit.begin(), lit.end(), [](const test::DacLoad& l) { return l.value == 63; });
  ASSERT_NE(full, lit.end());
  for (auto l = lit.begin() + 1; l <= full; ++l) EXPECT_GT(l->value, (l - 1)->value);
  ASSERT_NE(full + 1, lit.end());
  // t = 666 is 666 ticks of 20 ms after the first frame; the next frame shows the first step.
  const double fadeOut = static_cast<double>((full + 1)->when - lit.front().when) / 1e9;
  EXPECT_GT(fadeOut, 13.32);
  EXPECT_LT(fadeOut, 13.38);
  for (auto l = full + 2; l != lit.end(); ++l) EXPECT_LT(l->value, (l - 1)->value);
  EXPECT_EQ(lit.back().value, Value(2));
  EXPECT_EQ(platform::BiosCurrentMode(), 0x03);
  EXPECT_EQ(DrawSurface, kScreenSegment);
}

TEST_F(IntroRunTest, AKeyDuringTheFadeInIsHonouredOnceItIsOver) {
  const platform::Time start = platform::Now();
  test::PressKeyAt(start + 300 * platform::kMillisecond);
  const std::vector<test::DacLoad> loads = Loads([] { IntroEffect(); });
  std::vector<test::DacLoad> lit;
  for (const test::DacLoad& l : loads) {
    if (l.value != 0) lit.push_back(l);
  }
  const auto full =
      std::find_if(lit.begin(), lit.end(), [](const test::DacLoad& l) { return l.value == 63; });
  ASSERT_NE(full, lit.end());
  EXPECT_LT(lit.front().when, start + 300 * platform::kMillisecond);
  EXPECT_GT(full->when, start + 300 * platform::kMillisecond);  // the key came during the fade-in
  for (auto l = lit.begin() + 1; l <= full; ++l) EXPECT_GT(l->value, (l - 1)->value);
  ASSERT_NE(full + 1, lit.end());
  EXPECT_LT((full + 1)->value, 63);
  EXPECT_LE((full + 1)->when - full->when, 80 * platform::kMillisecond);  // the next frame
  EXPECT_LT(platform::Now() - start, 2 * platform::kSecond);
  EXPECT_FALSE(platform::KeyPressed());  // read and discarded
}

// The screen as each frame leaves it: sampled at the tick before the frame's second one.
std::map<int, std::vector<uint8_t>> frames;
std::set<int> wantedFrames;
platform::InterruptHandler chainedTimer = nullptr;
void SampleFrame() {
  if ((TickCount & 1) && wantedFrames.count(TickCount - 1)) {
    frames[TickCount - 1].assign(platform::GraphicsMemory(), platform::GraphicsMemory() + 64000);
  }
  chainedTimer();
}

bool SameRows(const std::vector<uint8_t>& a, int aFirst, const std::vector<uint8_t>& b, int bFirst,
              int rows) {
  return std::equal(a.begin() + aFirst * 320, a.begin() + (aFirst + rows) * 320,
                    b.begin() + bFirst * 320);
}

TEST_F(IntroRunTest, TitleEntersAtT38AndTheCubesFallFromT392) {
  frames.clear();
  wantedFrames = {36, 38, 130, 386, 144, 400, 146, 402, 452, 456};
  chainedTimer = platform::GetVector(0x08);
  platform::SetVector(0x08, SampleFrame);
  IntroEffect();
  platform::SetVector(0x08, chainedTimer);
  ASSERT_EQ(frames.size(), wantedFrames.size());
  auto letterColumns = [](const std::vector<uint8_t>& frame) {
    std::set<int> columns;
    for (int i = 0; i < 64000; ++i) {
      if (frame[size_t(i)] >= 1 && frame[size_t(i)] <= 111) columns.insert(i % 320);
    }
    return columns;
  };
  EXPECT_TRUE(letterColumns(frames[36]).empty());
  EXPECT_EQ(letterColumns(frames[38]), std::set<int>{319});
  EXPECT_EQ(letterColumns(frames[452]), (std::set<int>{0, 1, 2}));  // letter 16, x = -28
  EXPECT_TRUE(letterColumns(frames[456]).empty());
  // The cubes turn with the angles and the pulse, all back where they were 256 ticks later;
  // the fall that starts at t = 392 first moves them a row down at t = 402.
  EXPECT_TRUE(SameRows(frames[386], 0, frames[130], 0, 81));
  EXPECT_TRUE(SameRows(frames[400], 0, frames[144], 0, 81));
  EXPECT_FALSE(SameRows(frames[402], 0, frames[146], 0, 81));
  EXPECT_TRUE(SameRows(frames[402], 1, frames[146], 0, 81));
}

TEST_F(IntroRunTest, AnUnreachableIntroPictureEndsTheProgramWithOne) {
  test::StopMagazine();
  // A program file too short for the picture's offset: only the archive's trailer.
  test::StartMagazine(path_,
                      std::vector<uint8_t>(std::begin(kArchiveTrailer), std::end(kArchiveTrailer)));
  int code = -1;
  try {
    IntroEffect();
  } catch (const test::Ended& e) {
    code = e.code;
  }
  EXPECT_EQ(code, 1);
}

}  // namespace
}  // namespace skarnvale
