// The game's rules stepped frame by frame on a fresh maze: the player's movement, the ghosts'
// choices, collisions, scores and the death sequence.
#include "game/maze_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "game/game_screen.h"
#include "game_machine.h"
#include "shell/random.h"
#include "shell/startup.h"

namespace skarnvale {
namespace {

// Counts how many times the game played one effect number; SetUp clears the log, so the count
// covers only the current case.
int Count(int effect) {
  const auto& played = test::PlayedEffects();
  return static_cast<int>(std::count_if(played.begin(), played.end(),
                                        [effect](const auto& p) { return p.effect == effect; }));
}

// A fresh level with the ghosts parked as eyes on their home cell, where they revive into the
// house on the first step and stay far from the corners the cases use.
class MazeRulesTest : public ::testing::Test {
 protected:
  // A fixed RandSeed makes the ghosts' random choices repeat on every run; clearing the effect log
  // and KeyHeld keeps an earlier case's sounds and arrow keys from leaking in. Cases that loop
  // call SetUp again to start each one afresh.
  void SetUp() override {
    RandSeed = 12345;
    StartLevel();
    for (int g = 0; g < kGhostCount; ++g) PlaceGhost(g, 16);
    test::PlayedEffects().clear();
    for (auto& held : KeyHeld) held = 0;
  }

  // Position is a cell plus a pixel offset within it (subX, subY) and a velocity per axis; the
  // pending turn is cleared so only what the case requests applies.
  static void PutPlayer(int column, int row, int subX = 0, int subY = 0, int vx = 0, int vy = 0) {
    PlayerState& p = Game.player;
    p.column = static_cast<int16_t>(column);
    p.row = static_cast<int16_t>(row);
    p.subX = static_cast<int16_t>(subX);
    p.subY = static_cast<int16_t>(subY);
    p.velocityX = static_cast<int8_t>(vx);
    p.velocityY = static_cast<int8_t>(vy);
    p.requested = kNoRequest;
  }

  // Puts a ghost exactly on a cell, not eaten, and returns it so the case can then set an offset
  // or mark it eaten.
  static GhostState& PutGhost(int g, int column, int row, uint8_t direction, bool frightened) {
    GhostState& ghost = Game.ghosts[static_cast<size_t>(g)];
    ghost.column = static_cast<int16_t>(column);
    ghost.row = static_cast<int16_t>(row);
    ghost.subX = ghost.subY = 0;
    ghost.direction = direction;
    ghost.frightened = frightened;
    ghost.eaten = false;
    return ghost;
  }

  // Each StepLogic call is one frame of the rules.
  static void Steps(int n) {
    for (int i = 0; i < n; ++i) StepLogic();
  }
};

TEST_F(MazeRulesTest, TheStoredMazeIsClosedAndHoldsItsDotsAndTheHouse) {
  int dots = 0, pellets = 0;
  for (uint8_t cell : MazeGrid) {
    dots += cell == kCellDot;
    pellets += cell == kCellPellet;
  }
  // 990 dots and 18 pellets make the 1008 that dotsLeft starts from, so it counts pellets as well
  // as dots.
  EXPECT_EQ(dots, 990);
  EXPECT_EQ(pellets, 18);
  EXPECT_EQ(Game.dotsLeft, 1008);
  for (int c = 0; c < kMazeColumns; ++c) EXPECT_FALSE(Passable(c, 0) || Passable(c, 32)) << c;
  for (int r = 0; r < kMazeRows; ++r) EXPECT_FALSE(Passable(0, r) || Passable(58, r)) << r;
  // The house is the three floor cells 28..30 of row 12, walled below and at the sides, with 29,11
  // as its only way out.
  for (int c = 28; c <= 30; ++c) {
    EXPECT_EQ(CellAt(c, 12), kCellFloor);
    EXPECT_FALSE(Passable(c, 13));
  }
  EXPECT_FALSE(Passable(27, 12));
  EXPECT_FALSE(Passable(31, 12));
  EXPECT_TRUE(Passable(29, 11));
  EXPECT_FALSE(Passable(28, 11) || Passable(30, 11));
  EXPECT_TRUE(Passable(29, 16));
  // Corners, ends and a junction by their letters.
  EXPECT_EQ(MazeGrid[0], 5);              // C
  // The grid is row-major, 59 cells to a row: 32 * 59 + 58 is the last cell.
  EXPECT_EQ(MazeGrid[32 * 59 + 58], 8);   // F
  EXPECT_EQ(MazeGrid[5 * 59 + 0], 14);    // L
  EXPECT_EQ(MazeGrid[17 * 59 + 12], 13);  // K
  EXPECT_EQ(MazeGrid[9 * 59 + 13], 18);   // P
}

TEST_F(MazeRulesTest, ResetActorsPlacesEveryoneAndKeepsTheMaze) {
  // A cell changed by hand and a nonzero score show that ResetActors moves only the actors.
  Game.maze[1 * 59 + 2] = kCellFloor;
  Game.score = 70;
  ResetActors();
  EXPECT_EQ(Game.player.column, 29);
  EXPECT_EQ(Game.player.row, 16);
  EXPECT_EQ(Game.player.facing, kLeft);
  EXPECT_EQ(Game.player.requested, kNoRequest);
  for (const GhostState& g : Game.ghosts) {
    EXPECT_EQ(g.row, 12);
    // 448 and 480 are columns 28 and 30 at 16 pixels a cell, so every ghost starts inside the
    // house.
    EXPECT_GE(g.PixelX(), 448);
    EXPECT_LE(g.PixelX(), 480);
    EXPECT_FALSE(g.frightened || g.eaten);
  }
  EXPECT_EQ(Game.maze[1 * 59 + 2], kCellFloor);
  EXPECT_EQ(Game.score, 70u);
}

// Row 1 is a corridor from column 1 to 11 (walls at 0 and 12); below it column 2 is a wall and
// column 3 open.
TEST_F(MazeRulesTest, ATurnIsRememberedUntilTheWayIsOpen) {
  PutPlayer(2, 1, 0, 0, 1, 0);
  Game.player.requested = kDown;
  // At one pixel a frame, 16 frames cross exactly one cell: from column 2 on its cell to column 3
  // on its cell, the request kept because column 2 had no way down.
  Steps(16);  // past column 2, whose way down is walled, on to column 3
  EXPECT_EQ(Game.player.column, 3);
  EXPECT_TRUE(Game.player.OnCell());
  EXPECT_EQ(Game.player.requested, kDown);
  // Where the way is open the turn takes effect in that frame and the request is used up; the
  // facing follows a frame later.
  Steps(1);
  EXPECT_EQ(Game.player.row, 1);
  EXPECT_EQ(Game.player.subY, 1);
  EXPECT_EQ(Game.player.velocityY, 1);
  EXPECT_EQ(Game.player.requested, kNoRequest);
  Steps(1);
  EXPECT_EQ(Game.player.facing, kDown);
}

TEST_F(MazeRulesTest, TheOppositeDirectionBetweenCellsReversesAtOnce) {
  // Halfway between columns 5 and 6, an opposite request turns the player in the same frame: subX
  // goes from 5 back to 4.
  PutPlayer(5, 1, 5, 0, 1, 0);
  Game.player.requested = kLeft;
  Steps(1);
  EXPECT_EQ(Game.player.subX, 4);
  EXPECT_EQ(Game.player.velocityX, -1);
  EXPECT_EQ(Game.player.facing, kLeft);
}

TEST_F(MazeRulesTest, AWallStopsThePlayerUntilAnOpenWayIsRequested) {
  PutPlayer(10, 1, 0, 0, 1, 0);
  // From column 10 the wall at column 12 stops the player on column 11 after 16 frames; the other
  // 24 frames show it stays put.
  Steps(40);
  EXPECT_EQ(Game.player.column, 11);
  EXPECT_TRUE(Game.player.OnCell());
  EXPECT_EQ(Game.player.velocityX, 1);  // the velocity stays
  Game.player.requested = kUp;          // a wall: still standing
  Steps(3);
  EXPECT_TRUE(Game.player.OnCell());
  Game.player.requested = kDown;
  Steps(1);
  EXPECT_EQ(Game.player.subY, 1);
  EXPECT_EQ(Game.player.velocityX, 0);
}

TEST_F(MazeRulesTest, TheNextDotGoesWhenThePlayerIsHalfWay) {
  PutPlayer(3, 1, 0, 0, 1, 0);
  // Clearing column 3's dot leaves column 4's as the only one the walk can eat.
  Game.maze[1 * 59 + 3] = kCellFloor;
  Steps(8);
  // After 8 frames subX is 8, exactly half a cell, and the dot is still there; the ninth frame
  // passes half and eats it: +10 score, 1008 to 1007 dots left, effect 2 once.
  EXPECT_EQ(Game.player.subX, 8);
  EXPECT_EQ(CellAt(4, 1), kCellDot);
  Steps(1);
  EXPECT_EQ(CellAt(4, 1), kCellFloor);
  EXPECT_EQ(Game.score, 10u);
  EXPECT_EQ(Game.dotsLeft, 1007);
  EXPECT_EQ(Count(2), 1);
}

TEST_F(MazeRulesTest, ASecondPelletRestartsThePowerAndTheChain) {
  // Cell 1,1 holds a pellet: 50 points, effect 8 and 600 frames of power.
  EatCell(1, 1);
  EXPECT_EQ(Count(8), 1);
  EXPECT_EQ(Game.powerTimer, 600);
  EXPECT_EQ(Game.score, 50u);
  // A chain already under way, an eaten ghost and a normal one show that the second pellet
  // restarts the timer and the chain and frightens every ghost.
  Game.chainIndex = 3;
  Game.ghosts[0].eaten = true;
  Game.ghosts[1].frightened = false;
  Game.powerTimer = 120;
  EatCell(13, 1);
  EXPECT_EQ(Game.powerTimer, 600);
  EXPECT_EQ(Game.chainIndex, 1);
  for (const GhostState& g : Game.ghosts) EXPECT_TRUE(g.frightened);  // the eyes too
  // The power runs out after 600 steps and every ghost is normal again.
  for (int g = 0; g < kGhostCount; ++g) PutGhost(g, 29, 12, kLeft, true);
  PutPlayer(2, 31);
  Steps(599);
  EXPECT_TRUE(Game.ghosts[0].frightened);
  Steps(1);
  for (const GhostState& g : Game.ghosts) EXPECT_FALSE(g.frightened);
}

TEST_F(MazeRulesTest, FourGhostsOnOnePelletScore200To1600) {
  PutPlayer(11, 1);  // against the wall, standing
  Game.maze[1 * 59 + 11] = kCellFloor;
  Game.frameParity = 1;  // blue ghosts stand still this frame
  EatCell(1, 1);
  const uint32_t before = Game.score;
  for (int g = 0; g < kGhostCount; ++g) {
    // The four ghosts stand at pixel x 162, 165, 168 and 171, all touching the player at 176, and
    // all are caught in one frame.
    GhostState& ghost = PutGhost(g, 10, 1, kRight, true);
    ghost.subX = static_cast<int16_t>(2 + 3 * g);
  }
  Steps(1);
  // Each catch doubles the score: 200, 400, 800, 1600, and chainIndex goes from 1 to 5.
  EXPECT_EQ(Game.score - before, 200u + 400u + 800u + 1600u);
  EXPECT_EQ(Count(5), 4);
  EXPECT_EQ(Game.chainIndex, 5);
  for (int slot = 1; slot <= 4; ++slot) {
    EXPECT_EQ(Game.popups[static_cast<size_t>(slot)].framesLeft, 150);
    // Popup slot g + 1 is placed at ghost g's pixel x, 160 + 2 + 3 * g.
    EXPECT_EQ(Game.popups[static_cast<size_t>(slot)].x, 160 + 2 + 3 * (slot - 1));
    EXPECT_TRUE(Game.ghosts[static_cast<size_t>(slot - 1)].eaten);
  }
  EXPECT_EQ(Game.deathTimer, 0);
}

TEST_F(MazeRulesTest, TouchingIsWithinFourteenPixelsLeftAndThirteenRight) {
  struct Case {
    int dx, dy;
    bool touch;
  };
  const Case cases[] = {{-14, 0, true}, {-15, 0, false}, {13, 0, true}, {14, 0, false},
                        {0, -13, true}, {0, -14, false}, {0, 12, true}, {0, 13, false}};
  for (const Case& c : cases) {
    SetUp();
    PutPlayer(5, 6);  // column 5, row 6: a wall below, the way up open
    Game.frameParity = 1;
    GhostState& ghost = PutGhost(0, 0, 0, kLeft, true);
    // The ghost's pixel position is split into cell and offset: dx = -14 gives x = 66, column 4,
    // subX 2. Touching a blue ghost eats it, so eaten reports the touch.
    const int x = 5 * 16 + c.dx, y = 6 * 16 + c.dy;
    ghost.column = static_cast<int16_t>(x / 16);
    ghost.subX = static_cast<int16_t>(x % 16);
    ghost.row = static_cast<int16_t>(y / 16);
    ghost.subY = static_cast<int16_t>(y % 16);
    Steps(1);
    EXPECT_EQ(ghost.eaten, c.touch) << c.dx << "," << c.dy;
  }
}

// Line of sight along row 1 (columns 1..11) and column 1 (rows 1..4), the player standing.
TEST_F(MazeRulesTest, AGhostThatSeesThePlayerTurnsTowardItOrAwayWhenBlue) {
  struct Case {
    int ghostColumn, ghostRow, playerColumn, playerRow;
    uint8_t normal, frightened;
  };
  // A ghost that sees the player heads toward it, and a blue one heads away, along a row and along
  // a column.
  const Case cases[] = {
      {6, 1, 2, 1, kLeft, kRight},
      {6, 1, 10, 1, kRight, kLeft},
      {1, 3, 1, 2, kUp, kDown},
      {1, 2, 1, 4, kDown, kUp},
  };
  for (const Case& c : cases) {
    for (bool blue : {false, true}) {
      SetUp();
      Game.frameParity = 1;
      PutPlayer(c.playerColumn, c.playerRow);
      GhostState& ghost = PutGhost(0, c.ghostColumn, c.ghostRow, kLeft, blue);
      Steps(1);
      EXPECT_EQ(ghost.direction, blue ? c.frightened : c.normal)
          << "ghost " << c.ghostColumn << "," << c.ghostRow << " blue " << blue;
    }
  }
}

TEST_F(MazeRulesTest, AGhostNeverTurnsBackWhileItsWayAheadIsOpen) {
  // Column 4 of row 1: open left, right and down; the player far away, out of sight.
  int turns = 0;
  // Over 400 seeds the ghost at 4,1 heading right never reverses, and more than 50 take the open
  // way down.
  for (uint32_t seed = 1; seed <= 400; ++seed) {
    SetUp();
    RandSeed = seed;
    PutPlayer(57, 31);
    GhostState& ghost = PutGhost(0, 4, 1, kRight, false);
    Steps(1);
    ASSERT_NE(ghost.direction, kLeft) << seed;
    turns += ghost.direction == kDown;
  }
  EXPECT_GT(turns, 50);  // it does turn where it may
  // At a dead end it turns back.
  SetUp();
  PutPlayer(57, 31);
  // With every way but back walled, reversing is the only choice.
  GhostState& ghost = PutGhost(0, 12, 10, kRight, false);  // (12,10): walls right, up and down
  Steps(1);
  EXPECT_EQ(ghost.direction, kLeft);
}

TEST_F(MazeRulesTest, EatenGhostsFlyHomeThroughWallsAndComeOutNormal) {
  GhostState& ghost = PutGhost(0, 1, 1, kLeft, true);
  ghost.eaten = true;
  PutPlayer(57, 31);
  bool throughWall = false;
  int x = ghost.PixelX(), y = ghost.PixelY(), frames = 0;
  // The 1000-frame bound only stops a ghost that never revives; the frame that revives it is left
  // out of the per-frame checks.
  while (ghost.eaten && frames < 1000) {
    Steps(1);
    ++frames;
    if (!ghost.eaten) break;
    // Eyes move one pixel right and one down per frame, the vertical stopping at 192, row 12; from
    // x 16 to 464, column 29, takes 448 frames.
    ASSERT_EQ(ghost.PixelX(), x + 1);
    ASSERT_EQ(ghost.PixelY(), std::min(y + 1, 192));
    x = ghost.PixelX();
    y = ghost.PixelY();
    throughWall |= !Passable(ghost.column, ghost.row);
  }
  EXPECT_EQ(frames, 464 - 16);
  EXPECT_TRUE(throughWall);
  EXPECT_EQ(ghost.column, 29);
  EXPECT_EQ(ghost.row, 12);
  EXPECT_TRUE(ghost.OnCell());
  EXPECT_FALSE(ghost.frightened);
}

TEST_F(MazeRulesTest, ThreeCatchesTakeThreeLivesWithTheSpin) {
  for (int life = 3; life >= 1; --life) {
    PutPlayer(11, 1);
    Game.player.facing = kUp;
    GhostState& ghost = PutGhost(0, 10, 1, kRight, false);
    // Pixel x 164 is 12 pixels left of the player at 176, inside the touch range, and the ghost is
    // not blue, so the player dies.
    ghost.subX = 4;
    Steps(1);
    ASSERT_EQ(Game.deathTimer, 200) << life;
    EXPECT_EQ(Game.spinIndex, SpinOrder[kUp]);
    EXPECT_EQ(Count(6), 4 - life);
    // The spin goes clockwise, ever slower, and in the last 100 frames stops facing right.
    std::vector<int> changes;
    uint16_t spin = Game.spinIndex;
    // The frames at which the spin changes are recorded so the gaps between them can be shown to
    // grow.
    for (int frame = 1; frame < 200; ++frame) {
      Steps(1);
      if (Game.spinIndex != spin) changes.push_back(frame);
      spin = Game.spinIndex;
    }
    EXPECT_EQ(SpinOrder[Game.spinIndex % 4], kRight);
    for (size_t i = 2; i < changes.size(); ++i) {
      EXPECT_GT(changes[i] - changes[i - 1], changes[i - 1] - changes[i - 2]);
    }
    // Effect 4 comes only on the frame that ends the 200-frame death, and a life is taken then.
    EXPECT_EQ(Count(4), 3 - life);
    Steps(1);
    EXPECT_EQ(Count(4), 4 - life);
    EXPECT_EQ(Game.lives, life - 1);
    if (life > 1) {
      EXPECT_EQ(Game.deathTimer, 0);
      EXPECT_EQ(Game.player.column, 29);
    }
  }
  // Out of lives the player stays in its death picture.
  Steps(5);
  // With no lives left deathTimer stays at 1 and no further effect 4 is played.
  EXPECT_EQ(Game.deathTimer, 1);
  EXPECT_EQ(Count(4), 3);
}

TEST_F(MazeRulesTest, HeldArrowKeysBecomeTheRequest) {
  struct Case {
    std::vector<HeldKey> held;
    int vx, vy;
    uint8_t requested;
  };
  const Case cases[] = {
      {{kHeldLeft}, 0, 0, kLeft},
      {{kHeldLeft, kHeldUp}, 0, 0, kUp},            // the vertical key wins
      {{kHeldLeft, kHeldRight}, 0, 0, kNoRequest},  // opposite keys cancel
      {{kHeldLeft, kHeldRight, kHeldDown}, 0, 0, kDown},
      {{kHeldLeft}, -1, 0, kNoRequest},  // already travelling left
      {{kHeldLeft}, 1, 0, kLeft},        // turning back
      {{kHeldDown}, 0, 1, kNoRequest},
      {{kHeldUp}, 0, 1, kUp},
  };
  for (const Case& c : cases) {
    SetUp();
    PutPlayer(5, 5, 0, 0, c.vx, c.vy);
    for (HeldKey k : c.held) KeyHeld[k] = 1;
    // Steer turns held keys into a request: a key matching the current motion requests nothing,
    // and a reversal is requested.
    Steer();
    EXPECT_EQ(Game.player.requested, c.requested) << c.held.size() << " " << c.vx << c.vy;
  }
}

TEST_F(MazeRulesTest, TheViewKeepsThePlayerInTheMiddleWithinTheMaze) {
  struct Case {
    int column, row, viewX, viewY;
  };
  // The view is the player's pixel position less 152 and 80, kept within the maze: 29,16 gives 464
  // - 152 and 256 - 80; 1,1 gives negatives, held at 0; 57,31 gives 760 and 416, held at 623 and
  // 351.
  const Case cases[] = {
      {29, 16, 464 - 152, 256 - 80}, {1, 1, 0, 0}, {57, 31, 623, 351}, {20, 3, 320 - 152, 0}};
  for (const Case& c : cases) {
    PutPlayer(c.column, c.row);
    Game.viewX = kViewStartX;
    Game.viewY = kViewStartY;
    // A single frame moves the view from its start all the way to these values.
    Steps(1);
    EXPECT_EQ(Game.viewX, c.viewX) << c.column << "," << c.row;
    EXPECT_EQ(Game.viewY, c.viewY) << c.column << "," << c.row;
  }
}

}  // namespace
}  // namespace skarnvale
