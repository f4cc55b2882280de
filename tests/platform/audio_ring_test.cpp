#include "platform/host/audio_ring.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace platform {
namespace {

constexpr int kRate = 1000;  // one frame a millisecond keeps the clock arithmetic readable
constexpr int64_t kMs = 1000000;

// Frames numbered 1, 2, 3 ... on both sides, so what was played tells where it came from.
class Stream {
 public:
  explicit Stream(AudioRing& ring) : ring_(ring) {}
  void Write(size_t count) {
    std::vector<int16_t> frames;
    for (size_t i = 0; i < count; ++i) {
      ++next_;
      frames.push_back(next_);
      frames.push_back(static_cast<int16_t>(-next_));
    }
    ring_.Write(frames.data(), count);
  }
  // The left samples of `count` frames read at `ms`.
  std::vector<int16_t> Read(size_t count, int64_t ms) {
    std::vector<int16_t> out(count * 2, 7);
    ring_.KeepTime(ms * kMs);
    ring_.Read(out.data(), count, ms * kMs);
    std::vector<int16_t> left;
    for (size_t i = 0; i < count; ++i) left.push_back(out[2 * i]);
    return left;
  }

 private:
  AudioRing& ring_;
  int16_t next_ = 0;
};

using Frames = std::vector<int16_t>;

TEST(AudioRingTest, PlaysOnlyOnceTheMarginIsQueuedAndWaitsForItAgainAfterRunningDry) {
  AudioRing ring(/*margin*/ 4, /*most*/ 100, /*slack*/ 8, kRate);
  Stream s(ring);
  s.Write(3);
  EXPECT_EQ(s.Read(2, 0), (Frames{0, 0}));  // three queued: not yet
  s.Write(1);
  EXPECT_EQ(s.Read(2, 1), (Frames{1, 2}));
  EXPECT_TRUE(ring.Flowing());
  EXPECT_EQ(s.Read(3, 3), (Frames{3, 4, 0}));  // ran dry: the rest is silence
  EXPECT_EQ(ring.Underruns(), 1u);
  EXPECT_FALSE(ring.Flowing());
  s.Write(2);
  EXPECT_EQ(s.Read(2, 6), (Frames{0, 0}));
  s.Write(2);
  EXPECT_EQ(s.Read(2, 7), (Frames{5, 6}));
}

// The device keeps time with the clock: after standing still it skips what it missed (beyond
// the slack its bursts need), and it never lets more than the bound queue up.
TEST(AudioRingTest, SkipsWhatTheDeviceMissedAndBoundsTheQueue) {
  AudioRing ring(4, 40, 8, kRate);
  Stream s(ring);
  s.Write(10);
  EXPECT_EQ(s.Read(2, 0), (Frames{1, 2}));
  s.Write(20);
  EXPECT_EQ(s.Read(2, 9), (Frames{3, 4}));  // 7 behind the clock: within the slack
  EXPECT_EQ(s.Read(2, 20), (Frames{21, 22}));  // 16 behind: skips to frame 20 of the clock
  EXPECT_EQ(ring.Skipped(), 16u);
  s.Write(50);  // 58 queued: more than the bound
  EXPECT_EQ(s.Read(1, 22), (Frames{77}));  // back to the margin before the end
}

TEST(AudioRingTest, DropsWhatDoesNotFit) {
  AudioRing ring(2, 4, 100, kRate);
  Stream s(ring);
  s.Write(20000);
  EXPECT_LE(ring.Queued(), 4u * 2 + 1024);
}

}  // namespace
}  // namespace platform
