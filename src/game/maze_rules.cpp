/*
 * Keeps the game's one shared state, Game, and the rules that advance it by one step per frame.
 * StartLevel copies MazeGrid, compiled from the letter rows below, into Game.maze and places the
 * actors. StepLogic then runs the power timer, the death spin or the player's move, each ghost's
 * step, the collision test and FollowPlayer, in that order. Positions are a cell plus a 0..15
 * sub-pixel on each axis, and turns are decided only when a mover sits exactly on a cell.
 */
#include "game/maze_rules.h"

#include "game/game_screen.h"
#include "shell/random.h"
#include "shell/startup.h"
#include "sound/sound_effects.h"

namespace skarnvale {

// Read by the drawing code and by GameFrame. RunMazeGame resets it with GameState{} before each
// game.
GameState Game;

namespace {

// The maze as drawn: '.' a dot, 'o' a power pellet, blank floor, the letters A..P the wall
// pieces 3..18 (straight, corners, ends, single block, junctions, crossing).
constexpr const char* kStoredMaze[kMazeRows] = {
    "CAAAAAAAAAAANAAAAAAAAAAAANANAAANANAAAAAAAAAAAANAAAAAAAAAAAD",
    "Bo..........Bo...........J.B.o.B.J...........oB..........oB",
    "B.I..GAD.GD.B.I.GAAD.GAD...B.I.B...CAH.CAAH.I.B.CH.CAH..I.B",
    "B.ED...B..B.B.B....B...EAH.J.B.J.GAF...B....B.B.B..B...CF.B",
    "B..J.CAF.GF.B.LAAD.LAH.......B.......GAM.CAAM.B.EH.EAD.J..B",
    "LH...J......J.J..B.J...CAH.I.J.I.GAD...J.B..J.J......J...GM",
    "B..I...I.I......CF...CAF...B...B...EAD...ED......I.I...I..B",
    "B.GOAD.LAOH.GNH.B..I.B...I.EANAF.I...B.I..B.GNH.GOAM.CAOH.B",
    "B....B.Bo....B..EH.B.B.GAM...B...LAH.B.B.GF..B....oB.B....B",
    "B.CANF.ENAD.GPH....J.B...EAH.J.GAF...B.J....GPH.CANF.ENAD.B",
    "B.J.J...B.J..B..GD...B.I..       ..I.B...CH..B..J.B...J.J.B",
    "B.....I.B...GPH..LAH.J.EAH CH GD GAF.J.GAM..GPH...B.I.....B",
    "B.CAAAF.J.I..B..CF........ B   B ........ED..B..I.J.EAAAD.B",
    "B.J.......EAAF.GF..I.I.GAH EAAAF GAH.I.I..EH.EAAF.......J.B",
    "B...CAD.I.........GF.B....       ....B.EH.........I.CAD...B",
    "LAAAF.J.B.CAAAD.I....EAD.GAAAAAAAH.CAF....I.CAAAD.B.J.EAAAM",
    "Bo......B.B..oB.EH.I...B..... .....B...I.GF.Bo..B.B......oB",
    "B.GAAAAAF.B.K.B....B.I.J.GNAAAAANH.J.I.B....B.K.B.EAAAAAH.B",
    "B.........B...B.I.GF.B....B.....B....B.EH.I.B...B.........B",
    "B.GAD.CAD.J.CAF.B....EAAH.J.I.I.J.GAAF....B.EAD.J.CAD.CAH.B",
    "B...B.B.B...B...EAH.........B.B.........GAF...B...B.B.B...B",
    "B.I.J.J.EAAAF.I.....CAH.GAH.J.J.GAH.GAD.....I.EAAAF.J.J.I.B",
    "B.B...........EAAAH.B.................B.GAAAF...........B.B",
    "B.EAH.I.CAD.I.......J.I.I.GAD.CAH.I.I.J.......I.CAD.I.GAF.B",
    "B.....B.BoJ.EAD.CAH...B.B...B.B...B.B...GAD.CAF.JoB.B.....B",
    "B.I.GAF.J.....B.J...GAF.EAH.J.J.GAF.EAH...J.B.....J.EAH.I.B",
    "B.B.......I.I.J...I.....................I...J.I.I.......B.B",
    "B.EAH.I.I.B.B...CAF.GAD.I.GNH.GNH.I.CAH.EAD...B.B.I.I.GAF.B",
    "B.....B.B.J.EAH.B.....B.B..B...B..B.B.....B.GAF.J.B.B.....B",
    "B.I.CAM.B.......B.CAH.B.ED.B.I.B.CF.B.GAD.B.......B.LAD.I.B",
    "B.J.J.J.EAH.GAH.B.J...J..J.B.J.B.J..J...J.B.GAH.GAF.J.J.J.B",
    "Bo..............Bo..I......B.o.B......I..oB..............oB",
    "EAAAAAAAAAAAAAAAOAAAOAAAAAAOAAAOAAAAAAOAAAOAAAAAAAAAAAAAAAF",
};

// For example, 'C' gives kFirstWall + 2, while a space or any other character gives floor.
constexpr uint8_t CellValue(char letter) {
  if (letter == '.') return kCellDot;
  if (letter == 'o') return kCellPellet;
  if (letter >= 'A' && letter <= 'P') return static_cast<uint8_t>(kFirstWall + (letter - 'A'));
  return kCellFloor;
}

// Built at compile time, row-major as CellAt indexes it. Each row string must hold at least
// kMazeColumns characters.
constexpr std::array<uint8_t, kMazeCells> StoreMaze() {
  std::array<uint8_t, kMazeCells> grid{};
  for (int row = 0; row < kMazeRows; ++row) {
    for (int column = 0; column < kMazeColumns; ++column) {
      grid[static_cast<size_t>(row * kMazeColumns + column)] = CellValue(kStoredMaze[row][column]);
    }
  }
  return grid;
}

constexpr int kStartColumn = 29;
constexpr int kStartRow = 16;
constexpr int kHouseColumn = 28;  // the house's left floor cell; its door is above column 29
constexpr int kHouseRow = 12;
constexpr int kHomeX = 29 * kCellPixels;  // where the eyes fly: column 29, row 12
constexpr int kHomeY = kHouseRow * kCellPixels;
// PlaceGhost counts 16 places per cell, so 16 gives column 28 + 1 = 29 with sub-pixel 0, under the
// door.
constexpr int kRevivePlace = 16;  // a revived ghost stands on column 29

// Indexed by direction. These tables rely on the order left, right, up, down, as does
// LookForPlayer's kLeft + fr.
constexpr int kStepX[4] = {-1, 1, 0, 0};
constexpr int kStepY[4] = {0, 0, -1, 1};
constexpr uint8_t kReverse[4] = {kRight, kLeft, kDown, kUp};

// One pixel in a direction: from a cell leftward or upward to the cell before it at 15, and
// rightward or downward on to 16, which is the next cell at 0.
void MovePixel(MazePosition& p, uint8_t direction) {
  switch (direction) {
    case kLeft:
      if (p.subX == 0) {
        --p.column;
        p.subX = 15;
      } else {
        --p.subX;
      }
      break;
    case kRight:
      if (++p.subX == kCellPixels) {
        ++p.column;
        p.subX = 0;
      }
      break;
    case kUp:
      if (p.subY == 0) {
        --p.row;
        p.subY = 15;
      } else {
        --p.subY;
      }
      break;
    default:
      if (++p.subY == kCellPixels) {
        ++p.row;
        p.subY = 0;
      }
      break;
  }
}

// Inverts the pixel position for non-negative x and y. For example, x = 465 gives column 29 and
// sub-pixel 1.
void SetPixel(MazePosition& p, int x, int y) {
  p.column = static_cast<int16_t>(x / kCellPixels);
  p.subX = static_cast<int16_t>(x % kCellPixels);
  p.row = static_cast<int16_t>(y / kCellPixels);
  p.subY = static_cast<int16_t>(y % kCellPixels);
}

// Looks one cell past the mover's cell whatever its sub-pixel, so the result means something only
// on a cell.
bool NeighbourPassable(const MazePosition& p, uint8_t direction) {
  return Passable(p.column + kStepX[direction], p.row + kStepY[direction]);
}

// Between cells: a request along the axis of travel turns at once (the request stays), and
// the player moves on by its velocity.
void MoveBetweenCells() {
  PlayerState& p = Game.player;
  // A non-zero subX means the player is between two cells of a row, so only left and right
  // requests act here and up or down waits for the next cell. For example, a player moving right
  // at subX 5 turns back at once on a left request.
  if (p.subX != 0) {
    // At the halfway point both cells the player overlaps are eaten. EatCell ignores any cell that
    // is not a dot or a pellet.
    if (p.subX == 8) {
      EatCell(p.column, p.row);
      EatCell(p.column + 1, p.row);
    }
    if (p.requested == kLeft) p.velocityX = -1;
    if (p.requested == kRight) p.velocityX = 1;
    if (p.velocityX != 0) MovePixel(p, p.velocityX < 0 ? kLeft : kRight);
    p.facing = p.velocityX < 0 ? kLeft : kRight;
  } else {
    if (p.subY == 8) {
      EatCell(p.column, p.row);
      EatCell(p.column, p.row + 1);
    }
    if (p.requested == kUp) p.velocityY = -1;
    if (p.requested == kDown) p.velocityY = 1;
    if (p.velocityY != 0) MovePixel(p, p.velocityY < 0 ? kUp : kDown);
    p.facing = p.velocityY < 0 ? kUp : kDown;
  }
}

void MovePlayer() {
  PlayerState& p = Game.player;
  if (!p.OnCell()) {
    MoveBetweenCells();
    return;
  }
  EatCell(p.column, p.row);
  // A request that cannot turn here is kept and tried again at each later cell, so a turn can be
  // pressed early. A request that does turn is used up.
  if (p.requested != kNoRequest && NeighbourPassable(p, p.requested)) {
    p.velocityX = static_cast<int8_t>(kStepX[p.requested]);
    p.velocityY = static_cast<int8_t>(kStepY[p.requested]);
    p.requested = kNoRequest;
  }
  // Against a wall the player stays on the cell but keeps its velocity, and it moves again once a
  // request opens a way.
  if (p.velocityX < 0 && NeighbourPassable(p, kLeft)) {
    MovePixel(p, kLeft);
  } else if (p.velocityX > 0 && NeighbourPassable(p, kRight)) {
    MovePixel(p, kRight);
  } else if (p.velocityY < 0 && NeighbourPassable(p, kUp)) {
    MovePixel(p, kUp);
  } else if (p.velocityY > 0 && NeighbourPassable(p, kDown)) {
    MovePixel(p, kDown);
  }
}

// The player seen from the ghost's cell along its row or column, in the order left, right, up,
// down; the first sighting whose way is open sets the direction (toward the player, or away
// when frightened). False when the ghost sees nothing it can act on.
bool LookForPlayer(GhostState& ghost, const bool open[4], int fr) {
  const PlayerState& p = Game.player;
  // The player counts as on the ghost's row when on it or partly into it from the row above, and
  // likewise for columns.
  const bool onRow = p.row == ghost.row || (p.row == ghost.row - 1 && p.subY != 0);
  const bool onColumn = p.column == ghost.column || (p.column == ghost.column - 1 && p.subX != 0);
  if (onRow) {
    // The scans pass only through passable cells and stop at the first wall, so the player is seen
    // only along an open corridor. A player on the ghost's own cell matches the first scan whose
    // way is open.
    for (int c = ghost.column; Passable(c, ghost.row); --c) {
      if ((p.column == c || (p.column == c + 1 && p.subX < 8)) && open[kLeft + fr]) {
        // With fr = 1 the direction flips, since kLeft + 1 is kRight and kRight - 1 is kLeft.
        ghost.direction = static_cast<uint8_t>(kLeft + fr);
        return true;
      }
    }
    for (int c = ghost.column; Passable(c, ghost.row); ++c) {
      if (p.column == c && open[kRight - fr]) {
        ghost.direction = static_cast<uint8_t>(kRight - fr);
        return true;
      }
    }
  }
  if (onColumn) {
    for (int r = ghost.row; Passable(ghost.column, r); --r) {
      if ((p.row == r || (p.row == r + 1 && p.subY < 8)) && open[kUp + fr]) {
        ghost.direction = static_cast<uint8_t>(kUp + fr);
        return true;
      }
    }
    for (int r = ghost.row; Passable(ghost.column, r); ++r) {
      if (p.row == r && open[kDown - fr]) {
        ghost.direction = static_cast<uint8_t>(kDown - fr);
        return true;
      }
    }
  }
  return false;
}

// A random open direction in the order left, right, up, down; not back where the ghost came
// from while its way ahead is open.
void ChooseAnew(GhostState& ghost, bool open[4]) {
  // For example, a ghost going left with left, right and up open has right struck out, so n = 2,
  // and k = 1 picks up.
  if (open[ghost.direction]) open[kReverse[ghost.direction]] = false;
  int n = 0;
  for (int d = 0; d < 4; ++d) n += open[d];
  int k = Random(static_cast<uint16_t>(n));
  for (uint8_t d = 0; d < 4; ++d) {
    if (open[d] && k-- == 0) {
      ghost.direction = d;
      return;
    }
  }
}

void DecideDirection(GhostState& ghost) {
  bool open[4];
  for (uint8_t d = 0; d < 4; ++d) open[d] = NeighbourPassable(ghost, d);
  const int fr = ghost.frightened ? 1 : 0;
  if (LookForPlayer(ghost, open, fr)) return;
  // While the way ahead is open, a Random(50) below 25 keeps the ghost going. Otherwise it may
  // turn only where a side way opens, and even then ChooseAnew can pick straight on.
  if (open[ghost.direction]) {
    if (Random(50) < 25) return;
    const bool horizontal = ghost.direction == kLeft || ghost.direction == kRight;
    const bool canTurn = horizontal ? (open[kUp] || open[kDown]) : (open[kLeft] || open[kRight]);
    if (canTurn) ChooseAnew(ghost, open);
  } else {
    // When the way ahead is blocked, ChooseAnew leaves the reverse allowed, so a ghost at a dead
    // end turns back.
    ChooseAnew(ghost, open);
  }
}

void StepGhost(int g) {
  GhostState& ghost = Game.ghosts[static_cast<size_t>(g)];
  // Eyes move one pixel per axis per frame straight toward home and check no cells on the way. On
  // arrival, PlaceGhost revives the ghost under the door, no longer frightened.
  if (ghost.eaten) {
    int x = ghost.PixelX(), y = ghost.PixelY();
    x += x > kHomeX ? -1 : x < kHomeX ? 1 : 0;
    y += y > kHomeY ? -1 : y < kHomeY ? 1 : 0;
    SetPixel(ghost, x, y);
    if (x == kHomeX && y == kHomeY) PlaceGhost(g, kRevivePlace);
    return;
  }
  if (ghost.OnCell()) {
    DecideDirection(ghost);
    // Boxed in on every side, a ghost stays where it is rather than enter a wall.
    if (!NeighbourPassable(ghost, ghost.direction)) return;
  }
  // Frightened ghosts move only on every other frame, but they still choose a direction on each
  // frame they are on a cell.
  if (ghost.frightened && Game.frameParity != 0) return;
  MovePixel(ghost, ghost.direction);
}

void DeathSequence() {
  GameState& s = Game;
  --s.deathTimer;
  // The spin advances one direction once holdCount reaches holdLength, which grows by 1 each time,
  // so the holds last 1, 2, 3 ... frames. Once 100 or fewer frames are left, it spins on only
  // until the picture faces right.
  if (s.deathTimer > 100 || SpinOrder[s.spinIndex % 4] != kRight) {
    if (++s.holdCount >= s.holdLength) {
      ++s.spinIndex;
      s.holdCount = 0;
      ++s.holdLength;
    }
  }
  if (s.deathTimer == 0) {
    if (s.lives > 0) {
      --s.lives;
      PlaySoundEffect(4);
    }
    if (s.lives == 0) {
      // With no lives left, the timer is set back to 1 each time it runs out. The player therefore
      // stays in the dying picture, unsteered and untouchable, while GameFrame fades out.
      s.deathTimer = 1;
    } else {
      // Lives remain, so the player and ghosts restart while the eaten dots stay eaten.
      ResetActors();
    }
  }
}

void Collisions() {
  GameState& s = Game;
  const int px = s.player.PixelX(), py = s.player.PixelY();
  for (GhostState& ghost : s.ghosts) {
    // The check runs per ghost, so once one ghost kills the player the remaining ghosts are
    // skipped in the same pass.
    if (ghost.eaten || s.deathTimer != 0) continue;
    const int dx = ghost.PixelX() - px, dy = ghost.PixelY() - py;
    // A touch is a horizontal offset from -14 to 13 pixels and a vertical offset from -13 to 12
    // pixels.
    if (dx < -14 || dx > 13 || dy < -13 || dy > 12) continue;
    if (ghost.frightened) {
      PlaySoundEffect(5);
      // chainIndex restarts at 1 with each pellet, so a chain scores 200, 400, 800 and 1600, and
      // the popup slot equals chainIndex for DrawPopups.
      s.score += 100u << s.chainIndex;
      // A chain never passes 4 on one pellet (four ghosts); a popup needs a slot.
      if (s.chainIndex < s.popups.size()) {
        s.popups[s.chainIndex] = {kPopupFrames, static_cast<int16_t>(ghost.PixelX()),
                                  static_cast<int16_t>(ghost.PixelY())};
      }
      ghost.eaten = true;
      ++s.chainIndex;
    } else {
      PlaySoundEffect(6);
      s.deathTimer = kDeathFrames;
      s.holdCount = 0;
      s.spinIndex = SpinOrder[s.player.facing];
      s.holdLength = 1;
    }
  }
}

}  // namespace

// The untouched maze. StartLevel copies it into Game.maze, whose cells EatCell changes.
const std::array<uint8_t, kMazeCells> MazeGrid = StoreMaze();

uint8_t CellAt(int column, int row) {
  // Off the grid reads as a wall, so sight scans and NeighbourPassable stop there and DrawMaze
  // draws walls there.
  if (column < 0 || column >= kMazeColumns || row < 0 || row >= kMazeRows) return kFirstWall;
  return Game.maze[static_cast<size_t>(row * kMazeColumns + column)];
}

bool Passable(int column, int row) {
  return CellAt(column, row) < kFirstWall;
}

void StartLevel() {
  GameState& s = Game;
  s.maze = MazeGrid;
  s.dotsLeft = 0;
  // Dots and pellets both count, because EatCell lowers dotsLeft for either. GameFrame ends the
  // game when this reaches 0.
  for (uint8_t cell : s.maze)
    s.dotsLeft = static_cast<uint16_t>(s.dotsLeft + (cell == kCellDot || cell == kCellPellet));
  s.viewX = kViewStartX;
  s.viewY = kViewStartY;
  ResetActors();
  s.deathTimer = 0;
  s.lives = kStartLives;
  s.powerTimer = 0;
  s.score = 0;
  s.quit = false;
  s.levelOver = false;
  TickCount = 0;
}

void ResetActors() {
  PlayerState& p = Game.player;
  p = PlayerState{};
  p.column = kStartColumn;
  p.row = kStartRow;
  p.facing = kLeft;
  // Random(33) spreads the ghosts over the house floor: place 0 is column 28 and place 32 is
  // column 30, in pixel steps between.
  for (int g = 0; g < kGhostCount; ++g) PlaceGhost(g, Random(33));
  for (ScorePopup& popup : Game.popups) popup = ScorePopup{};
}

void PlaceGhost(int g, int p) {
  GhostState& ghost = Game.ghosts[static_cast<size_t>(g)];
  ghost.column = static_cast<int16_t>(kHouseColumn + p / 16);
  ghost.subX = static_cast<int16_t>(p % 16);
  ghost.row = kHouseRow;
  ghost.subY = 0;
  ghost.direction = kLeft;
  ghost.frightened = false;
  ghost.eaten = false;
}

void StepLogic() {
  GameState& s = Game;
  // When the power timer runs out, frightened ends for every ghost at once, eyes included. Eyes
  // stay eaten until they reach home.
  if (s.powerTimer > 0 && --s.powerTimer == 0) {
    for (GhostState& ghost : s.ghosts) ghost.frightened = false;
  }
  // A dying player does not move, but the ghosts keep moving. Collisions are tested after all
  // moves, and FollowPlayer runs last so the next DrawFrame uses a matching view.
  if (s.deathTimer > 0) {
    DeathSequence();
  } else {
    MovePlayer();
  }
  for (int g = 0; g < kGhostCount; ++g) StepGhost(g);
  Collisions();
  FollowPlayer();
}

void EatCell(int column, int row) {
  GameState& s = Game;
  const uint8_t cell = CellAt(column, row);
  // Off-grid cells read as walls and return here, so the write below stays in range.
  if (cell != kCellDot && cell != kCellPellet) return;
  s.maze[static_cast<size_t>(row * kMazeColumns + column)] = kCellFloor;
  --s.dotsLeft;
  if (cell == kCellDot) {
    PlaySoundEffect(2);
    s.score += 10;
  } else {
    PlaySoundEffect(8);
    s.score += 50;
    s.powerTimer = kPowerFrames;
    s.chainIndex = 1;
    // Every ghost is frightened, including eaten ones, which are still drawn as eyes because
    // DrawGhosts checks eaten first.
    for (GhostState& ghost : s.ghosts) ghost.frightened = true;
  }
}

}  // namespace skarnvale
