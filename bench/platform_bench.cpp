// What the virtual PC costs on the host: one virtual second of an idle machine on the headless
// host, the rendering of one text frame, and one virtual second of the FM synthesiser.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/audio.h"
#include "platform/host/host.h"
#include "platform/machine.h"
#include "platform/opl.h"
#include "platform/render.h"
#include "platform/vga.h"

namespace {

using namespace platform;

void BM_IdleVirtualSecond(benchmark::State& state) {
  std::unique_ptr<Host> host = MakeHeadlessHost("", 1e9);
  Boot(MachineConfig{}, host.get());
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

void WriteOpl(int reg, int value) {
  Out8(kOplAddressPort, static_cast<uint8_t>(reg));
  Out8(kOplDataPort, static_cast<uint8_t>(value));
}

// Nine sustained notes rendered into the audio stream. core_share is the host time one virtual
// second costs, as a share of one core (1.0 = a whole core).
void BM_OplNineVoicesVirtualSecond(benchmark::State& state) {
  Boot(MachineConfig{}, nullptr);
  int64_t sum = 0;
  audio::SetSink([&sum](const int16_t* frames, size_t count) { sum += frames[count - 1]; });
  static constexpr int kModulator[9] = {0, 1, 2, 8, 9, 10, 16, 17, 18};
  WriteOpl(0x01, 0x20);
  for (int c = 0; c < 9; ++c) {
    int op = kModulator[c];
    for (int reg : {0x20, 0x23}) WriteOpl(reg + op, 0x21);
    WriteOpl(0x40 + op, 0x10);
    WriteOpl(0x43 + op, 0x04);
    for (int reg : {0x60, 0x63}) WriteOpl(reg + op, 0xF2);
    for (int reg : {0x80, 0x83}) WriteOpl(reg + op, 0x24);
    WriteOpl(0xC0 + c, 0x0A);
    int fnumber = 363 + 36 * c;
    WriteOpl(0xA0 + c, fnumber & 0xFF);
    WriteOpl(0xB0 + c, 0x20 | (2 + c / 3) << 2 | fnumber >> 8);
  }
  for (auto _ : state) WaitUntil(Now() + kSecond);
  benchmark::DoNotOptimize(sum);
  audio::SetSink(nullptr);
  state.counters["core_share"] =
      benchmark::Counter(static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_OplNineVoicesVirtualSecond)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
