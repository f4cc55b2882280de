#include "maze_bot.h"

#include <array>
#include <deque>
#include <limits>

#include "game/maze_rules.h"
#include "platform/keyboard.h"
#include "platform/machine.h"

namespace skarnvale::test {
namespace {

constexpr int kFar = std::numeric_limits<int>::max() / 4;
constexpr int kStepX[4] = {-1, 1, 0, 0};
constexpr int kStepY[4] = {0, 0, -1, 1};
constexpr int kReverse[4] = {kRight, kLeft, kDown, kUp};
constexpr const char* kKeyNames[4] = {"Left", "Right", "Up", "Down"};
constexpr int kNone = -1;
constexpr int kGoOn = -2;  // the dot is on the cell ahead
// A cell within kHorizon steps is taken only when every ghost is more than kMargin steps
// further from it than the player; turning back costs kTurnBack steps, so the bot does not
// dither between two dots.
constexpr int kMargin = 2;
constexpr int kHorizon = 8;
constexpr int kTurnBack = 2;

platform::EventSlot slot = -1;
platform::Time period = 0;
int heldKey = kNone;
bool running = false;

int Index(int column, int row) {
  return row * kMazeColumns + column;
}

// Steps from the nearest ghost that can hurt: each ghost counts on the cells it stands between.
std::array<int, kMazeCells> GhostDistances() {
  std::array<int, kMazeCells> distance;
  distance.fill(kFar);
  std::deque<int> queue;
  auto seed = [&](int column, int row) {
    if (!Passable(column, row) || distance[static_cast<size_t>(Index(column, row))] == 0) return;
    distance[static_cast<size_t>(Index(column, row))] = 0;
    queue.push_back(Index(column, row));
  };
  for (const GhostState& g : Game.ghosts) {
    // Blue ghosts are harmless until their last second; eyes become a ghost in the house.
    if (g.frightened && Game.powerTimer > 70) continue;
    if (g.eaten) {
      seed(29, 12);
      continue;
    }
    seed(g.column, g.row);
    seed(g.column + (g.subX != 0), g.row + (g.subY != 0));
  }
  while (!queue.empty()) {
    const int at = queue.front();
    queue.pop_front();
    for (int d = 0; d < 4; ++d) {
      const int column = at % kMazeColumns + kStepX[d], row = at / kMazeColumns + kStepY[d];
      if (!Passable(column, row)) continue;
      int& next = distance[static_cast<size_t>(Index(column, row))];
      if (next > distance[static_cast<size_t>(at)] + 1) {
        next = distance[static_cast<size_t>(at)] + 1;
        queue.push_back(Index(column, row));
      }
    }
  }
  return distance;
}

// The direction to hold: toward the nearest dot over cells the player reaches before a ghost
// could, or without one toward the safest reachable cell. The search starts at the cell ahead
// and, kTurnBack steps dearer, at the cell behind, which the player
// reaches by turning back at once.
struct Start {
  int column, row, steps, direction;  // direction: kNone to go on from the cell, or the turn back
};

int Plan(const Start* starts, int count, const std::array<int, kMazeCells>& ghost) {
  std::array<int, kMazeCells> distance, first;
  distance.fill(kFar);
  first.fill(kNone);
  std::deque<int> queue;
  for (int i = 0; i < count; ++i) {
    const int at = Index(starts[i].column, starts[i].row);
    if (ghost[static_cast<size_t>(at)] <= starts[i].steps + 1 ||
        distance[static_cast<size_t>(at)] != kFar)
      continue;
    distance[static_cast<size_t>(at)] = starts[i].steps;
    first[static_cast<size_t>(at)] = starts[i].direction;
    queue.push_back(at);
  }
  int bestFlight = kNone, bestMargin = -kFar;
  while (!queue.empty()) {
    const int at = queue.front();
    queue.pop_front();
    const int steps = distance[static_cast<size_t>(at)];
    const uint8_t cell = Game.maze[static_cast<size_t>(at)];
    if (cell == kCellDot || cell == kCellPellet) {
      return first[static_cast<size_t>(at)] == kNone ? kGoOn : first[static_cast<size_t>(at)];
    }
    const int margin = ghost[static_cast<size_t>(at)] - steps;
    if (first[static_cast<size_t>(at)] != kNone && margin > bestMargin) {
      bestMargin = margin;
      bestFlight = first[static_cast<size_t>(at)];
    }
    for (int d = 0; d < 4; ++d) {
      const int column = at % kMazeColumns + kStepX[d], row = at / kMazeColumns + kStepY[d];
      if (!Passable(column, row)) continue;
      const int next = Index(column, row);
      if (distance[static_cast<size_t>(next)] != kFar) continue;
      if (steps < kHorizon && ghost[static_cast<size_t>(next)] <= steps + kMargin)
        continue;  // a ghost could be there first
      distance[static_cast<size_t>(next)] = steps + 1;
      first[static_cast<size_t>(next)] =
          first[static_cast<size_t>(at)] == kNone ? d : first[static_cast<size_t>(at)];
      queue.push_back(next);
    }
  }
  return bestFlight;
}

void Hold(int direction) {
  if (direction == heldKey) return;
  platform::PcKey key;
  if (heldKey != kNone && platform::KeyFromName(kKeyNames[heldKey], key)) {
    platform::KeyEvent(key, false);
  }
  heldKey = direction;
  if (heldKey != kNone && platform::KeyFromName(kKeyNames[heldKey], key)) {
    platform::KeyEvent(key, true);
  }
}

void Look() {
  const PlayerState& p = Game.player;
  if (Game.deathTimer > 0 || Game.levelOver) {
    Hold(kNone);
    return;
  }
  const std::array<int, kMazeCells> ghost = GhostDistances();
  // The cell the player reaches next, and the one it would reach by turning back.
  int aheadColumn = p.column, aheadRow = p.row, behindColumn = p.column, behindRow = p.row;
  int back = kNone;
  if (p.subX != 0) {
    (p.velocityX > 0 ? aheadColumn : behindColumn) += 1;
    back = p.velocityX > 0 ? kLeft : kRight;
  } else if (p.subY != 0) {
    (p.velocityY > 0 ? aheadRow : behindRow) += 1;
    back = p.velocityY > 0 ? kUp : kDown;
  }
  Start starts[2] = {{aheadColumn, aheadRow, 0, kNone}, {behindColumn, behindRow, kTurnBack, back}};
  int direction = Plan(starts, back == kNone ? 1 : 2, ghost);
  if (direction == kGoOn) direction = back == kNone ? kNone : kReverse[back];
  Hold(direction);
}

void Fire() {
  Look();
  platform::ArmEvent(slot, platform::Now() + period);
}

}  // namespace

void StartMazeBot(int periodMs) {
  period = periodMs * platform::kMillisecond;
  slot = platform::RegisterEvent("maze bot", Fire);  // the machine's events start anew at boot
  heldKey = kNone;
  running = true;
  platform::ArmEvent(slot, platform::Now() + period);
}

void StopMazeBot() {
  if (!running) return;
  running = false;
  platform::DisarmEvent(slot);
  Hold(kNone);
}

}  // namespace skarnvale::test
