// What the virtual PC costs on the host: one virtual second of an idle machine on the headless
// host, and the rendering of one text frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/host/host.h"
#include "platform/machine.h"
#include "platform/render.h"
#include "platform/vga.h"

namespace {

using namespace platform;

void BM_IdleVirtualSecond(benchmark::State& state) {
  std::unique_ptr<Host> host = MakeHeadlessHost("", 1e9);
  Boot(MachineConfig{}, host.get());
  host->Start();
  for (auto _ : state) {
    Time end = Now() + kSecond;
    while (Now() < end) Idle();
  }
  state.counters["virtual_s_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_IdleVirtualSecond)->Unit(benchmark::kMicrosecond);

void FillTextPage() {
  uint8_t* text = TextMemory();
  uint32_t seed = 12345;
  for (size_t i = 0; i < kTextMemorySize; ++i) {
    seed = seed * 1103515245 + 12345;
    text[i] = static_cast<uint8_t>(seed >> 16);
  }
}

void BM_RenderTextFrame(benchmark::State& state) {
  Boot(MachineConfig{}, nullptr);
  FillTextPage();
  std::vector<uint32_t> pixels;
  int w = 0, h = 0;
  for (auto _ : state) {
    RenderRgb(pixels, w, h);
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_RenderTextFrame)->Unit(benchmark::kMicrosecond);

// The check made at every retrace that decides whether a frame is rendered at all.
void BM_DisplayChangedUnchanged(benchmark::State& state) {
  Boot(MachineConfig{}, nullptr);
  FillTextPage();
  DisplayChanged();
  for (auto _ : state) benchmark::DoNotOptimize(DisplayChanged());
}
BENCHMARK(BM_DisplayChangedUnchanged)->Unit(benchmark::kMicrosecond);

void BM_ShotScaling(benchmark::State& state) {
  Boot(MachineConfig{}, nullptr);
  FillTextPage();
  std::vector<uint32_t> pixels, shot(960 * 720);
  int w = 0, h = 0;
  RenderRgb(pixels, w, h);
  for (auto _ : state) {
    ScaleSharp(pixels.data(), w, h, shot.data(), 960, 720);
    benchmark::DoNotOptimize(shot.data());
  }
}
BENCHMARK(BM_ShotScaling)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
