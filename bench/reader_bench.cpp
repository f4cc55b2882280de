// What the article viewer costs on the host: one render when the display start only moves,
// and one when the view crosses a 100-row boundary and half the text page is refilled.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "reader/article_viewer.h"
#include "shell/startup.h"

namespace skarnvale {

namespace {

struct Viewer {
  std::vector<uint8_t> article = std::vector<uint8_t>(300 * 160, 'x');
  Viewer() {
    platform::Boot(platform::MachineConfig{}, nullptr);
    WorkBufferSegment = platform::dos::AllocateMemory(4096);
    WorkBuffer = platform::dos::Pointer(WorkBufferSegment, kWorkBufferBytes);
    std::memcpy(platform::TextMemory(), article.data(), 125 * 160);
    WindowTop = 0;
  }
  uint32_t Size() const { return static_cast<uint32_t>(article.size()); }
};

void BM_RenderWithoutWindowMove(benchmark::State& state) {
  Viewer v;
  int fine = 0;
  for (auto _ : state) {
    RenderAndPoll(v.article.data(), v.Size(), fine, 50 * 80);
    fine = (fine + 1) & 15;
  }
}
BENCHMARK(BM_RenderWithoutWindowMove)->Unit(benchmark::kMicrosecond);

void BM_RenderWith100RowMove(benchmark::State& state) {
  Viewer v;
  bool down = true;
  for (auto _ : state) {
    // Alternately just below and just above row 100: every render moves the window.
    RenderAndPoll(v.article.data(), v.Size(), 0, down ? 100 * 80 : 99 * 80);
    down = !down;
  }
}
BENCHMARK(BM_RenderWith100RowMove)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace skarnvale

BENCHMARK_MAIN();
