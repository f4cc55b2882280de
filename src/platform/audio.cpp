#include "platform/audio.h"

#include <algorithm>
#include <map>
#include <vector>

#include "platform/machine_internal.h"

namespace platform::audio {
namespace {

struct Audio {
  std::map<int, Source> sources;
  int nextId = 1;
  Sink sink;
  int64_t framesMade = 0;  // frames produced since boot (or since the sink was attached)
  std::vector<int32_t> mix;
  std::vector<int16_t> out;
};
Audio audio;

int64_t FramesAt(Time t) {
  return static_cast<int64_t>(static_cast<Int128>(t) * kSampleRate / kSecond);
}

Time TimeOfFrame(int64_t frame) {
  return static_cast<Time>(static_cast<Int128>(frame) * kSecond / kSampleRate);
}

}  // namespace

int AddSource(Source source) {
  int id = audio.nextId++;
  audio.sources[id] = std::move(source);
  return id;
}

void RemoveSource(int id) { audio.sources.erase(id); }

void SetSink(Sink sink) {
  audio.sink = std::move(sink);
  audio.framesMade = FramesAt(Now());
}

void Advance(Time now) {
  if (!audio.sink) return;
  int64_t target = FramesAt(now);
  while (audio.framesMade < target) {
    size_t frames = static_cast<size_t>(std::min<int64_t>(target - audio.framesMade, 4096));
    audio.mix.assign(frames * 2, 0);
    Time start = TimeOfFrame(audio.framesMade);
    for (auto& [id, source] : audio.sources) source(audio.mix.data(), frames, start);
    audio.out.resize(frames * 2);
    for (size_t i = 0; i < frames * 2; ++i) {
      audio.out[i] = static_cast<int16_t>(std::clamp(audio.mix[i], -32768, 32767));
    }
    audio.sink(audio.out.data(), frames);
    audio.framesMade += static_cast<int64_t>(frames);
  }
}

void ResetAudio() { audio = Audio{}; }

}  // namespace platform::audio
