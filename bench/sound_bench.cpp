// What the tune player costs on the host: the music ticks of one virtual second while a busy
// tune plays, as a share of one core, and the tick that starts a tune (as rotation does).
// The machine has no audio sink here, so the synthesiser renders nothing: the figures are the
// player's own work and its port traffic.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/machine.h"
#include "sound/tune_player.h"

namespace skarnvale {

namespace {

constexpr int kTicksPerSecond = 50;

// Speed 3, one pattern in which all nine channels play a note with an instrument on every
// line, a third of them with a volume slide and a third with a portamento: far busier than
// any real tune.
std::vector<uint8_t> BusyTune() {
  std::vector<uint8_t> image = {3};
  image.push_back(1);  // instrument 1
  const uint8_t instrument[11] = {0x21, 0x31, 0x50, 0x1A, 0xF2, 0xE3, 0x54, 0x65, 0x06, 0x01, 0x02};
  for (uint8_t b : instrument) image.push_back(b);
  image.push_back(0);
  image.push_back(1);  // the order list: pattern 0
  image.push_back(0);
  size_t table = image.size();
  image.resize(table + 64, 0);
  size_t offset = image.size() + 17;  // stored offsets count the file's signature and version
  image[table] = static_cast<uint8_t>(offset & 0xFF);
  image[table + 1] = static_cast<uint8_t>(offset >> 8);
  for (int line = 0; line < 64; ++line) {
    image.push_back(static_cast<uint8_t>(line | (line == 63 ? 0x80 : 0)));
    for (int c = 0; c < 9; ++c) {
      image.push_back(static_cast<uint8_t>(c | (c == 8 ? 0x80 : 0)));
      image.push_back(static_cast<uint8_t>(0x40 | (1 + (line + c) % 12)));  // octave 4
      switch (c % 3) {
        case 0:
          image.push_back(0x10);
          break;
        case 1:
          image.push_back(0x1A);  // volume slide up by 1
          image.push_back(51);
          break;
        default:
          image.push_back(0x11);  // portamento up by 2
          image.push_back(2);
          break;
      }
    }
  }
  return image;
}

struct Player {
  std::vector<uint8_t> tune = BusyTune();
  Player() {
    platform::Boot(platform::MachineConfig{}, nullptr);
    InstallMusicTimer();
    // The ticks run here as they do in the interrupt: with interrupts off, so the timer's own
    // interrupts never add ticks of their own.
    platform::DisableInterrupts();
    StartTune(tune.data());
  }
};

void BM_MusicTicksOfOneVirtualSecond(benchmark::State& state) {
  Player player;
  auto begin = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (int tick = 0; tick < kTicksPerSecond; ++tick) MusicTick();
  }
  // Each iteration is one virtual second: the time it takes is the player's share of a core.
  std::chrono::duration<double> spent = std::chrono::steady_clock::now() - begin;
  state.counters["core_percent"] = 100.0 * spent.count() / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MusicTicksOfOneVirtualSecond)->Unit(benchmark::kMicrosecond);

// The longest tick: the register reset of 214 writes and the tune set-up.
void BM_StartTune(benchmark::State& state) {
  Player player;
  for (auto _ : state) benchmark::DoNotOptimize(StartTune(player.tune.data()));
}
BENCHMARK(BM_StartTune)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace skarnvale

BENCHMARK_MAIN();
