#include "platform/audio.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <vector>

#include "platform/machine_internal.h"

namespace platform::audio {
namespace {

struct Audio {
  std::map<int, Source> sources;
  int nextId = 1;
  Sink sink;
  std::vector<int32_t> mix;
  std::vector<int16_t> out;
};
Audio audio;
// Frames produced since boot (or since the sink was attached). Written under the lock; read
// without it to see whether a block is due.
std::atomic<int64_t> framesMade{0};
std::atomic<bool> sinkAttached{false};
// Production and the sources' state: the machine's thread, and a device's thread producing
// ahead of the machine.
std::mutex mutex;

int64_t FramesAt(Time t) {
  return static_cast<int64_t>(static_cast<Int128>(t) * kSampleRate / kSecond);
}

Time TimeOfFrame(int64_t frame) {
  return static_cast<Time>(static_cast<Int128>(frame) * kSecond / kSampleRate);
}

// Produces the stream up to frame `target`; the lock is held.
void Produce(int64_t target) {
  if (!audio.sink) return;
  int64_t made = framesMade.load(std::memory_order_relaxed);
  while (made < target) {
    size_t frames = static_cast<size_t>(std::min<int64_t>(target - made, 4096));
    audio.mix.assign(frames * 2, 0);
    Time start = TimeOfFrame(made);
    for (auto& [id, source] : audio.sources) source(audio.mix.data(), frames, start);
    audio.out.resize(frames * 2);
    for (size_t i = 0; i < frames * 2; ++i) {
      audio.out[i] = static_cast<int16_t>(std::clamp(audio.mix[i], -32768, 32767));
    }
    audio.sink(audio.out.data(), frames);
    made += static_cast<int64_t>(frames);
    framesMade.store(made, std::memory_order_relaxed);
  }
}

}  // namespace

int AddSource(Source source) {
  std::lock_guard<std::mutex> lock(mutex);
  int id = audio.nextId++;
  audio.sources[id] = std::move(source);
  return id;
}

void RemoveSource(int id) {
  std::lock_guard<std::mutex> lock(mutex);
  audio.sources.erase(id);
}

void SetSink(Sink sink) {
  std::lock_guard<std::mutex> lock(mutex);
  Produce(FramesAt(Now()));
  audio.sink = std::move(sink);
  sinkAttached.store(static_cast<bool>(audio.sink));
  framesMade.store(FramesAt(Now()));
}

void Advance(Time now) {
  if (sinkAttached.load(std::memory_order_relaxed) &&
      FramesAt(now) - framesMade.load(std::memory_order_relaxed) >=
          static_cast<int64_t>(kBlockFrames)) {
    Flush(now);
  }
}

void Flush(Time upTo) {
  std::lock_guard<std::mutex> lock(mutex);
  Produce(FramesAt(upTo));
}

void ProduceAhead(size_t frames) {
  std::lock_guard<std::mutex> lock(mutex);
  Produce(framesMade.load(std::memory_order_relaxed) + static_cast<int64_t>(frames));
}

std::unique_lock<std::mutex> LockSources() { return std::unique_lock<std::mutex>(mutex); }

void ResetAudio() {
  std::lock_guard<std::mutex> lock(mutex);
  audio = Audio{};
  sinkAttached.store(false);
  framesMade.store(0);
}

}  // namespace platform::audio
