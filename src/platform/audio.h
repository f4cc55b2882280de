// The machine's sound output: sources (the FM synthesiser, the Sound Blaster) render into a
// stream that follows virtual time; the host plays it or records it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/machine.h"

namespace platform::audio {

constexpr int kSampleRate = 48000;  // stereo frames per second of virtual time

// A source adds its output for `frames` frames starting at virtual time `start` into `mix`
// (interleaved stereo, 32-bit to leave headroom).
using Source = std::function<void(int32_t* mix, size_t frames, Time start)>;
int AddSource(Source source);
void RemoveSource(int id);

// A sink receives the stream as it is produced (16-bit interleaved stereo). Without a sink no
// sound is produced at all.
using Sink = std::function<void(const int16_t* frames, size_t count)>;
void SetSink(Sink sink);

// Produces the stream up to virtual time `now`. Called by the machine as time advances.
void Advance(Time now);

// Internal to the machine: set up at boot.
void ResetAudio();

}  // namespace platform::audio
