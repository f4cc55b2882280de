// What the maze game costs on the host: one frame of play (drawn into the back buffer, copied
// to the screen, one logic step), against one step of the article viewer's smooth scrolling.
// The summary puts both per second of use: the game at 70 frames a second, the viewer holding
// Down (a render and 64 line waits per scan line, about 330 a second).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "display/display_driver.h"
#include "game/game_screen.h"
#include "game/maze_rules.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "reader/article_viewer.h"
#include "shell/startup.h"

namespace skarnvale {
namespace {

void BootMachine() {
  platform::MachineConfig config;
  config.rtcSet = true;
  platform::Boot(config, nullptr);
  WorkBufferSegment = platform::dos::AllocateMemory(kWorkBufferBytes / 16);
  WorkBuffer = platform::dos::Pointer(WorkBufferSegment, kWorkBufferBytes);
}

// A game in play: the level started, the player running left along its row.
void StartGame() {
  BootMachine();
  SetGraphicsMode();
  RewardImage.assign(kRewardImageBytes, 0);
  PrepareTextImages("The password is", "\"HARBOURLIGHT\"");
  Game = GameState{};
  StartLevel();
  FadeLevel = 64;
  Game.lastFadeLevel = 64;
  Game.player.requested = kLeft;
}

// One frame as GameFrame plays it, without the keyboard: the picture, then the logic step.
void PlayFrame() {
  DrawFrame();
  Game.frameParity ^= 1;
  StepLogic();
  if (Game.deathTimer > 0 || Game.player.OnCell())
    Game.player.requested = Game.frameParity ? kUp : kLeft;
}

void BM_GameFrame(benchmark::State& state) {
  StartGame();
  for (auto _ : state) PlayFrame();
}
BENCHMARK(BM_GameFrame)->Unit(benchmark::kMicrosecond);

// The game's own work in a frame: the same without the wait for the retrace (the frame is drawn
// as when a new fade level was applied), that is the drawing, the copy and the logic.
void PlayFrameWithoutWait() {
  Game.paletteChanged = true;
  PlayFrame();
}

void BM_GameFrameWithoutWait(benchmark::State& state) {
  StartGame();
  for (auto _ : state) PlayFrameWithoutWait();
}
BENCHMARK(BM_GameFrameWithoutWait)->Unit(benchmark::kMicrosecond);

struct Article {
  std::vector<uint8_t> text = std::vector<uint8_t>(300 * 160, 'x');
  Article() {
    BootMachine();
    std::memcpy(platform::TextMemory(), text.data(), 125 * 160);
    WindowTop = 0;
  }
};

// One scan line of held Down: the render and the 64 line waits that pace it.
void BM_ViewerScrollStep(benchmark::State& state) {
  Article a;
  int fine = 0;
  for (auto _ : state) {
    RenderAndPoll(a.text.data(), static_cast<uint32_t>(a.text.size()), fine, 50 * 80);
    for (int i = 0; i < 64; ++i) WaitHorizontalRetrace();
    fine = (fine + 1) & 15;
  }
}
BENCHMARK(BM_ViewerScrollStep)->Unit(benchmark::kMicrosecond);

// The host's CPU time for `count` calls of `step`.
template <typename Step>
double CpuSeconds(int count, Step step) {
  const std::clock_t start = std::clock();
  for (int i = 0; i < count; ++i) step();
  return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

void PrintShares() {
  StartGame();
  const double game = CpuSeconds(7000, PlayFrame) / 7000;
  StartGame();
  const double work = CpuSeconds(7000, PlayFrameWithoutWait) / 7000;
  Article a;
  int fine = 0;
  const double step =
      CpuSeconds(33000,
                 [&] {
                   RenderAndPoll(a.text.data(), static_cast<uint32_t>(a.text.size()), fine,
                                 50 * 80);
                   for (int i = 0; i < 64; ++i) WaitHorizontalRetrace();
                   fine = (fine + 1) & 15;
                 }) /
      33000;
  // Held Down: a step every 96 line periods of 31.78 us.
  const double stepsPerSecond = 1.0 / (96 * 31.78e-6);
  std::printf(
      "maze game, headless host: %.1f us a frame, %.2f %% of a core at 70 frames a second\n",
      game * 1e6, game * 70 * 100);
  std::printf(
      "  of which the drawing, the copy and the logic step: %.1f us; the rest is the wait\n",
      work * 1e6);
  std::printf(
      "viewer scrolling, headless host: %.1f us a scan line, %.2f %% of a core at %.0f "
      "lines a second   (goal: the game at most this)\n",
      step * 1e6, step * stepsPerSecond * 100, stepsPerSecond);
}

}  // namespace
}  // namespace skarnvale

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  skarnvale::PrintShares();
  benchmark::Shutdown();
  return 0;
}
