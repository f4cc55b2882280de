// The maze game's state and rules: the stored maze, the player's and the ghosts' movement, the
// death sequence, collisions and scores, and the frame loop that paces it all by the retrace.
#pragma once

#include <array>
#include <cstdint>

namespace skarnvale {

constexpr int kMazeColumns = 59;
constexpr int kMazeRows = 33;
constexpr int kMazeCells = kMazeColumns * kMazeRows;
constexpr int kCellPixels = 16;
constexpr int kGhostCount = 4;

// Cell values of the maze: floor, dot, power pellet; every value from 3 up is a wall, whose
// value only chooses its picture.
constexpr uint8_t kCellFloor = 0;
constexpr uint8_t kCellDot = 1;
constexpr uint8_t kCellPellet = 2;
constexpr uint8_t kFirstWall = 3;
constexpr uint8_t kCellValues = 19;

// The stored maze, one row per line, as cell values.
extern const std::array<uint8_t, kMazeCells> MazeGrid;

// Directions, and the request that is none.
enum Direction : uint8_t { kLeft = 0, kRight = 1, kUp = 2, kDown = 3 };
constexpr uint8_t kNoRequest = 0xFF;
// The death spin's sequence left, up, right, down; its own inverse.
constexpr uint8_t SpinOrder[4] = {kLeft, kUp, kRight, kDown};

constexpr int kPowerFrames = 600;
constexpr int kPowerWarningFrames = 300;
constexpr int kDeathFrames = 200;
constexpr int kPopupFrames = 150;
constexpr int kStartLives = 3;

// A position in the maze: a cell and 0..15 pixels on from it. Pixel x is column * 16 + subX.
struct MazePosition {
  int16_t column = 0, row = 0, subX = 0, subY = 0;
  int PixelX() const { return column * kCellPixels + subX; }
  int PixelY() const { return row * kCellPixels + subY; }
  bool OnCell() const { return subX == 0 && subY == 0; }
};

struct PlayerState : MazePosition {
  uint8_t facing = kLeft;
  uint8_t requested = kNoRequest;
  int8_t velocityX = 0, velocityY = 0;
};

struct GhostState : MazePosition {
  uint8_t direction = kLeft;
  bool frightened = false;
  bool eaten = false;  // only the eyes are left, flying home
};

struct ScorePopup {
  int16_t framesLeft = 0;
  int16_t x = 0, y = 0;  // maze pixels
};

struct GameState {
  std::array<uint8_t, kMazeCells> maze{};
  uint16_t dotsLeft = 0;
  PlayerState player;
  std::array<GhostState, kGhostCount> ghosts;
  uint16_t lives = kStartLives;
  uint32_t score = 0;
  int16_t powerTimer = 0;
  uint8_t chainIndex = 1;  // the number of the next ghost eaten on this pellet, 1..5
  int16_t deathTimer = 0;
  uint16_t spinIndex = 0, holdCount = 0, holdLength = 0;
  uint8_t frameParity = 0;
  std::array<ScorePopup, 5> popups;  // slots 1..4; slot 0 is unused
  int viewX = 0, viewY = 0;          // the maze pixel at the screen's top-left corner
  bool quit = false, levelOver = false, paletteChanged = false;
  uint8_t lastFadeLevel = 0;
};

// Lives for one call of the game.
extern GameState Game;

// The cell at (column, row); outside the maze a wall.
uint8_t CellAt(int column, int row);
bool Passable(int column, int row);

void StartLevel();
void ResetActors();
void PlaceGhost(int g, int p);
// One frame: the picture shown, the logic stepped, the keys read. False once the level is over
// and the screen has gone dark.
bool GameFrame();
void StepLogic();
// The arrow keys held in this frame become the requested direction (GameFrame, while alive).
void Steer();
void EatCell(int column, int row);

}  // namespace skarnvale
