// The machine's sound output: sources (the FM synthesiser, the Sound Blaster) render into a
// stream that follows virtual time; the host plays it or records it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>

#include "platform/machine.h"

namespace platform::audio {

constexpr int kSampleRate = 48000;  // stereo frames per second of virtual time

// A source adds its output for `frames` frames starting at virtual time `start` into `mix`
// (interleaved stereo, 32-bit to leave headroom). Sources run on the machine's thread, and on an
// audio device's thread when it produces ahead (below), never both at once.
using Source = std::function<void(int32_t* mix, size_t frames, Time start)>;
int AddSource(Source source);
void RemoveSource(int id);

// A sink receives the stream as it is produced (16-bit interleaved stereo). Without a sink no
// sound is produced at all. Setting a sink first hands the stream up to now to the old one.
using Sink = std::function<void(const int16_t* frames, size_t count)>;
void SetSink(Sink sink);

// While the machine runs, the stream is made in blocks of this many frames (1 ms), so that the
// many small steps of a busy program do not each pay for a pass through every source.
constexpr size_t kBlockFrames = kSampleRate / 1000;

// Called by the machine as time advances: produces the stream up to `now` in whole blocks.
void Advance(Time now);
// Produces the stream up to `upTo`, block or not. A host calls it while the machine waits for
// a moment later than `upTo` (nothing can change the sound before then), so that the audio
// device is fed through a long wait; the machine calls it before it sleeps.
void Flush(Time upTo);

// An audio device's thread, about to run dry because the machine's thread is busy outside the
// program (presenting a frame, changing the window): produces the next `frames` frames ahead
// of the machine from the sources' state as it is. Writes the machine makes later for moments
// already produced take effect at once, a few milliseconds late, instead of the device playing
// silence. The headless host never calls it, so its recordings stay exact.
void ProduceAhead(size_t frames);

// Held by a device while it changes the state its source renders from (register writes).
std::unique_lock<std::mutex> LockSources();

// Internal to the machine: set up at boot.
void ResetAudio();

}  // namespace platform::audio
