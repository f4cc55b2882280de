/*
 * Two ever-growing 64-bit frame counters sit over a fixed buffer, and a position modulo the
 * capacity gives its slot. Write advances only `written_`, while Read and KeepTime advance only
 * `read_`. The reader alone owns `flowing_` and the flow start, which Read records and KeepTime
 * measures the clock against.
 */
#include "platform/host/audio_ring.h"

#include <algorithm>
#include <cstring>

namespace platform {

// Capacity is twice the larger bound plus 1024 frames, so with a margin of 2048 and a bound of
// 4096 it is 9216 frames. Raising the bound to at least the margin keeps `queued - margin_` in
// Read from wrapping.
AudioRing::AudioRing(size_t marginFrames, size_t mostQueuedFrames, size_t slackFrames, int rate)
    : capacity_(std::max(mostQueuedFrames, marginFrames) * 2 + 1024),
      margin_(marginFrames),
      mostQueued_(std::max(mostQueuedFrames, marginFrames)),
      slack_(slackFrames),
      rate_(rate) {
  // Each stereo frame takes two 16-bit samples.
  buffer_.resize(capacity_ * 2);
}

size_t AudioRing::Queued() const {
  return static_cast<size_t>(written_.load(std::memory_order_acquire) -
                             read_.load(std::memory_order_acquire));
}

void AudioRing::Write(const int16_t* frames, size_t count) {
  uint64_t w = written_.load(std::memory_order_relaxed);
  uint64_t r = read_.load(std::memory_order_acquire);
  // The free space is `capacity_ - (w - r)`, so the queue never exceeds capacity and surplus
  // frames are dropped.
  count = std::min(count, capacity_ - static_cast<size_t>(w - r));
  for (size_t done = 0; done < count;) {
    size_t at = static_cast<size_t>((w + done) % capacity_);
    // A copy splits into at most two runs where the slot index wraps to 0, at 4 bytes per frame.
    size_t run = std::min(count - done, capacity_ - at);
    std::memcpy(&buffer_[at * 2], frames + done * 2, run * 4);
    done += run;
  }
  // The release store publishes the copied samples before the new count.
  written_.store(w + count, std::memory_order_release);
}

void AudioRing::KeepTime(int64_t nowNs) {
  if (!flowing_) return;
  uint64_t r = read_.load(std::memory_order_relaxed);
  uint64_t w = written_.load(std::memory_order_acquire);
  // Frames the clock says have played since the flow began: at 44100 Hz, 0.5 s later this is the
  // start position plus 22050.
  auto due = flowStartRead_ + static_cast<uint64_t>((nowNs - flowStartNs_) * rate_ / 1000000000);
  if (r + slack_ >= due) return;
  // Never skips past what has been written.
  uint64_t skip = std::min(due - r, w - r);
  skipped_.fetch_add(skip, std::memory_order_relaxed);
  read_.store(r + skip, std::memory_order_release);
}

void AudioRing::Read(int16_t* out, size_t count, int64_t nowNs) {
  uint64_t r = read_.load(std::memory_order_relaxed);
  uint64_t w = written_.load(std::memory_order_acquire);
  size_t queued = static_cast<size_t>(w - r);
  // Over the bound, only the newest margin is kept: with margin 1000 and 3500 queued, 2500 frames
  // are skipped.
  if (queued > mostQueued_) {
    skipped_.fetch_add(queued - margin_, std::memory_order_relaxed);
    r = w - margin_;
    queued = margin_;
  }
  if (!flowing_ && queued >= margin_) {
    flowing_ = true;
    flowStartNs_ = nowNs;
    flowStartRead_ = r;
  }
  size_t have = flowing_ ? std::min(count, queued) : 0;
  for (size_t done = 0; done < have;) {
    size_t at = static_cast<size_t>((r + done) % capacity_);
    size_t run = std::min(have - done, capacity_ - at);
    std::memcpy(out + done * 2, &buffer_[at * 2], run * 4);
    done += run;
  }
  // Frames not copied are filled with silence.
  std::memset(out + have * 2, 0, (count - have) * 4);
  // A short read while flowing counts an underrun and waits for the margin again.
  if (flowing_ && have < count) {
    flowing_ = false;
    underruns_.fetch_add(1, std::memory_order_relaxed);
  }
  read_.store(r + have, std::memory_order_release);
}

}  // namespace platform
