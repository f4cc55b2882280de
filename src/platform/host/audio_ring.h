// The queue between the machine's audio stream and an audio device: the machine's thread writes
// the stream as it is produced, the device's thread reads it as it plays. Lock-free, one writer
// and one reader.
//
// The device plays the stream a small margin behind its production, so that it never runs dry
// between two productions. It starts, and after running dry starts again, only once the margin
// is queued. Once playing, the device keeps time with the clock: when it has fallen behind (the
// whole computer stood still, and the sound server played silence meanwhile), it skips what it
// missed, so that the delay from the machine to the loudspeaker stays what it was; and it never
// lets more than a bound queue up.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

class AudioRing {
 public:
  // Sizes in stereo frames: the margin the device plays behind, the most it lets queue, and
  // how far it may fall behind the clock (its own periods come in bursts) before it skips.
  AudioRing(size_t marginFrames, size_t mostQueuedFrames, size_t slackFrames, int rate);

  // Machine's thread: appends the frames (interleaved stereo). Frames that do not fit are
  // dropped.
  void Write(const int16_t* frames, size_t count);

  // Device's thread, at `nowNs` of a monotonic clock: skips what the device fell behind.
  void KeepTime(int64_t nowNs);
  // Device's thread: fills `count` frames of `out`, silence where the stream is not flowing.
  void Read(int16_t* out, size_t count, int64_t nowNs);

  size_t Queued() const;
  // Device's thread: the device is playing the stream (not waiting for the margin).
  bool Flowing() const { return flowing_; }
  // How often the device found the queue empty while it was playing; frames it skipped.
  uint64_t Underruns() const { return underruns_.load(std::memory_order_relaxed); }
  uint64_t Skipped() const { return skipped_.load(std::memory_order_relaxed); }

 private:
  std::vector<int16_t> buffer_;  // capacity_ frames
  size_t capacity_;
  size_t margin_;
  size_t mostQueued_;
  size_t slack_;
  int rate_;
  std::atomic<uint64_t> written_{0};  // frames ever written (only the writer stores it)
  std::atomic<uint64_t> read_{0};     // frames ever read or skipped (only the reader stores it)
  bool flowing_ = false;              // the reader's own, like the two below
  int64_t flowStartNs_ = 0;           // when the device began playing
  uint64_t flowStartRead_ = 0;        // and where in the stream
  std::atomic<uint64_t> underruns_{0};
  std::atomic<uint64_t> skipped_{0};
};

}  // namespace platform
