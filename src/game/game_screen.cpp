/*
 * Draws the maze game on the 320x200 surfaces. DrawFrame builds each frame in the work buffer:
 * first the maze tiles, then the ghosts and the player, then a cleared status bar with the score,
 * popups, labels and lives. It then copies the whole buffer to the screen. The labels, digits and
 * reward picture are made once by PrepareTextImages, which writes BIOS text on the visible screen,
 * shades it with DrawShadedText and grabs it into the globals below; later frames only put those
 * images back. FollowPlayer moves the view whose origin the drawing code subtracts from maze
 * pixels.
 */
#include "game/game_screen.h"

#include <algorithm>
#include <string>

#include "display/display_driver.h"
#include "game/game_art.h"
#include "game/maze_rules.h"
#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/vga.h"
#include "shell/startup.h"

namespace skarnvale {

// Each bitmap is a 4-byte size header plus pixels, sized to the rectangle PrepareTextImages grabs.
// For example, "Score" is 5 characters of 8 pixels, the 40x8 block (8,8)..(47,15).
std::array<uint8_t, 4 + 40 * 8> ScoreLabel{};
std::array<uint8_t, 4 + 24 * 8> ShortNameLabel{};
std::array<std::array<uint8_t, 4 + 8 * 8>, 10> DigitImages{};
// Holds kRewardImageBytes only while RunMazeGame runs. Every use checks the size first, so outside
// a game the reward image is neither grabbed nor drawn.
std::vector<uint8_t> RewardImage;

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr uint32_t kSurfaceBytes = kWidth * kHeight;
constexpr int kViewRows = 176;  // the maze view above the status bar
// With these values the 16x16 sprite centres on (160, 88), the middle of the 320x176 view.
constexpr int kPlayerScreenX = 152;
constexpr int kPlayerScreenY = 80;
// DrawShadedText divides sums of up to three of these by 6, which gives shades 0..15.
constexpr uint8_t kTextColour = 31;

// When this is null, DrawTile and DrawShadedText draw nothing.
uint8_t* SurfacePixels(uint16_t segment) {
  return platform::dos::Pointer(segment, kSurfaceBytes);
}

// Cell values past the last tile are clamped to it rather than read past the tile set.
const uint8_t* TileOf(int frame, uint8_t cell) {
  return TileSet()[static_cast<size_t>(frame)][std::min<uint8_t>(cell, kCellValues - 1)].data();
}

const uint8_t* PlayerPicture(int set, int frame) {
  return PlayerSprites()[static_cast<size_t>(set)][static_cast<size_t>(frame)].data();
}

// 21x12 tiles cover the view at any sub-cell offset, since 21*16 = 336 >= 320 + 15 and 12*16 = 192
// >= 176 + 15. For example, viewX 328 gives firstColumn 20 and offsetX 8, so column 20 starts at x
// = -8 and DrawTile cuts its left half. Rows drawn past 175 are later cleared by DrawFrame's
// FillRect.
void DrawMaze(int anim) {
  const GameState& s = Game;
  const int firstColumn = s.viewX / kCellPixels, firstRow = s.viewY / kCellPixels;
  const int offsetX = s.viewX % kCellPixels, offsetY = s.viewY % kCellPixels;
  for (int i = 0; i <= 20; ++i) {
    for (int j = 0; j <= 11; ++j) {
      DrawTile(TileOf(anim, CellAt(firstColumn + i, firstRow + j)), 16 * i - offsetX,
               16 * j - offsetY, false);
    }
  }
}

void DrawGhosts(int anim) {
  const GameState& s = Game;
  for (int g = 0; g < kGhostCount; ++g) {
    const GhostState& ghost = s.ghosts[static_cast<size_t>(g)];
    const int x = ghost.PixelX(), y = ghost.PixelY();
    if (!(s.viewX <= x + 16 && x < s.viewX + kWidth && s.viewY <= y + 16 &&
          y < s.viewY + kViewRows)) {
      continue;
    }
    // Eyes take precedence over frightened, and frightened over the ghost's own colour. anim picks
    // one of each pair, so ghost 2 uses pictures 7 and 8.
    int picture;
    if (ghost.eaten) {
      picture = kGhostEyes;
    } else if (ghost.frightened) {
      picture = kGhostFrightened + anim;
      // During the warning stretch, ticks 16..31, 48..63 and so on add 10, which turns pictures 1
      // and 2 into 11 and 12.
      if (s.powerTimer <= kPowerWarningFrames) picture += 10 * ((TickCount / 16) % 2);
    } else {
      picture = kGhostOwnColours + 2 * g + anim;
    }
    DrawTile(GhostSprites()[ghost.direction][static_cast<size_t>(picture)].data(), x - s.viewX,
             y - s.viewY, true);
  }
}

void DrawPlayer() {
  const GameState& s = Game;
  const int x = s.player.PixelX() - s.viewX, y = s.player.PixelY() - s.viewY;
  if (s.deathTimer == 0) {
    DrawTile(PlayerPicture(s.player.facing, (TickCount / 2) % kPlayerFrames), x, y, true);
  } else {
    // While dying, the sprite shows the spin's current direction, with frames 1 and 2 swapping
    // every 16 ticks.
    DrawTile(PlayerPicture(SpinOrder[s.spinIndex % 4], (TickCount / 16) % 2 + 1), x, y, true);
  }
}

void DrawScore() {
  const std::string digits = std::to_string(Game.score);
  // k counts from 1, so the first digit sits at x = 52, right of the 40-pixel Score label at x =
  // 4. A score of 1250 puts its digits at 52, 60, 68 and 76.
  for (size_t k = 1; k <= digits.size(); ++k) {
    PutImage(static_cast<int16_t>(44 + 8 * k), 184,
             DigitImages[static_cast<size_t>(digits[k - 1] - '0')].data(), 1);
  }
}

void DrawPopups() {
  GameState& s = Game;
  // Slot n holds the popup of the nth ghost in a chain, so slot 1 shows badge 0 (200) and slot 4
  // shows badge 3 (1600).
  for (size_t slot = 1; slot <= 4; ++slot) {
    ScorePopup& popup = s.popups[slot];
    if (popup.framesLeft <= 0) continue;
    PutImage(static_cast<int16_t>(popup.x - s.viewX), static_cast<int16_t>(popup.y + 5 - s.viewY),
             ScoreBadges()[slot - 1].data(), 1);
    // The countdown happens here, so a popup lasts kPopupFrames drawn frames.
    --popup.framesLeft;
  }
}

void DrawLives() {
  const GameState& s = Game;
  const int lives = s.lives;
  // Spare lives stand leftward from x = 300, and the current life follows them. With 3 lives the
  // spares are at 300 and 280 and the animated one at 260. With 0 lives x is 320, so DrawTile
  // draws nothing.
  for (int k = 0; k <= lives - 2; ++k) DrawTile(PlayerPicture(kLeft, 0), 300 - 20 * k, 180, false);
  const int x = 300 - 20 * (lives - 1);
  if (s.deathTimer == 0) {
    // The +6 and +16 put this picture half a cycle out of step with the player in the maze: 3 of 6
    // frames, or the other of the two death frames.
    DrawTile(PlayerPicture(s.player.facing, ((TickCount + 6) / 2) % kPlayerFrames), x, 180, false);
  } else {
    DrawTile(PlayerPicture(SpinOrder[s.spinIndex % 4], ((TickCount + 16) / 16) % 2 + 1), x, 180,
             false);
  }
}

// The text's characters that fall on the 40 columns: a text starting left of the grid or
// running past its right edge is cut there.
void WriteBiosText(std::string_view text, int column, int row) {
  for (size_t i = 0; i < text.size(); ++i) {
    const int c = column + static_cast<int>(i);
    if (c < 1 || c > 40) continue;
    // BIOS rows and columns count from 0, while the grid here counts from 1.
    platform::BiosSetCursorPosition(static_cast<uint8_t>(row - 1), static_cast<uint8_t>(c - 1));
    platform::BiosWriteCharacter(static_cast<uint8_t>(text[i]), kTextColour, 1);
  }
}

int CentredColumn(std::string_view text) {
  // "Press a key to continue" has 23 characters, so it starts at 21 - 12 = 9 and ends at 31.
  return 21 - (static_cast<int>(text.size()) + 1) / 2;
}

}  // namespace

void DrawTile(const uint8_t* picture, int x, int y, bool transparent) {
  uint8_t* surface = SurfacePixels(DrawSurface);
  // Tiles wholly off the surface return early, and the rest is clipped by column and row. For
  // example, x = -8 copies only columns 8..15.
  if (!surface || x > kWidth - 1 || x + kTileSize <= 0 || y + kTileSize <= 0 || y > kHeight - 1) {
    return;
  }
  const int firstColumn = std::max(0, -x), lastColumn = std::min(kTileSize, kWidth - x);
  const int firstRow = std::max(0, -y), lastRow = std::min(kTileSize, kHeight - y);
  for (int row = firstRow; row < lastRow; ++row) {
    const uint8_t* from = picture + row * kTileSize;
    uint8_t* to = surface + (y + row) * kWidth + x;
    if (transparent) {
      for (int c = firstColumn; c < lastColumn; ++c) {
        if (from[c] != 0) to[c] = from[c];
      }
    } else {
      std::copy(from + firstColumn, from + lastColumn, to + firstColumn);
    }
  }
}

void DrawShadedText(std::string_view text, int column, int row, uint8_t base) {
  if (text.empty()) return;
  WriteBiosText(text, column, row);
  const uint8_t* screen = SurfacePixels(kScreenSegment);
  uint8_t* scratch = WorkBuffer;
  const int x1 = std::max(0, 8 * (column - 1));
  const int x2 = std::min(kWidth, 8 * (column - 1 + static_cast<int>(text.size()))) - 1;
  const int y1 = 8 * (row - 1), y2 = y1 + 7;
  if (!screen || !scratch || x1 > x2 || y1 < 0 || y2 >= kHeight) return;
  // The pixel before (x, y) in memory and the one above it; none before the screen's start.
  auto at = [screen](int offset) { return offset < 0 ? 0 : screen[offset]; };
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) {
      const int offset = y * kWidth + x;
      // Each pixel takes the sum of itself, its left neighbour and its upper neighbour, divided by
      // 6. A lit pixel alone gives 5, and with a lit left neighbour 10. An unlit pixel right of or
      // below the text gives 5 or 10, which forms a soft shadow.
      const int v = (at(offset - 1) + at(offset - kWidth) + screen[offset]) / 6;
      // Results go to the work buffer, not the screen, so pixels already shaded don't feed their
      // neighbours' sums. A result of 0 stays 0, for the transparent copy back.
      scratch[offset] = v == 0 ? 0 : static_cast<uint8_t>(base + v);
    }
  }
  CopyRectTransparent(WorkBufferSegment, kScreenSegment, static_cast<int16_t>(x1),
                      static_cast<int16_t>(y1), static_cast<int16_t>(x2), static_cast<int16_t>(y2));
}

void PrepareTextImages(std::string_view line1, std::string_view line2) {
  DrawSurface = kScreenSegment;
  DrawShadedText("Score", 2, 2, 0x50);
  GetImage(8, 8, 47, 15, ScoreLabel.data());
  DrawShadedText("KVD", 8, 2, 0x40);
  GetImage(56, 8, 79, 15, ShortNameLabel.data());
  // Digit d sits at column 12 + 2d, which is x = 88 + 16d, the block the loop grabs.
  DrawShadedText("0 1 2 3 4 5 6 7 8 9", 12, 2, 0x30);
  for (int d = 0; d < 10; ++d) {
    GetImage(static_cast<int16_t>(88 + 16 * d), 8, static_cast<int16_t>(95 + 16 * d), 15,
             DigitImages[static_cast<size_t>(d)].data());
  }
  constexpr std::string_view kPressKey = "Press a key to continue";
  DrawShadedText(line1, CentredColumn(line1), 4, 0x30);
  DrawShadedText(line2, CentredColumn(line2), 6, 0x30);
  DrawShadedText(kPressKey, CentredColumn(kPressKey), 8, 0x50);
  // Moves the block at y 37..60 four pixels up before the grab of (40,23)..(279,60), which is
  // 240x38, matching kRewardImageBytes.
  CopyRect(kScreenSegment, kScreenSegment, 40, 37, 279, 60, 40, 33);
  if (RewardImage.size() >= kRewardImageBytes) GetImage(40, 23, 279, 60, RewardImage.data());
}

void DrawFrame() {
  GameState& s = Game;
  DrawSurface = WorkBufferSegment;
  // Tiles and ghosts swap between their two pictures every 8 ticks.
  const int anim = (TickCount / 8) % 2;
  DrawMaze(anim);
  DrawGhosts(anim);
  DrawPlayer();
  // Runs after the sprites so that it erases whatever the maze and sprites drew below row 175.
  FillRect(0, 176, 319, 199, 0);
  DrawScore();
  DrawPopups();
  PutImage(148, 184, ShortNameLabel.data(), 1);
  DrawLives();
  PutImage(4, 184, ScoreLabel.data(), 1);
  // The retrace wait is skipped on a frame whose palette GameFrame has just changed.
  if (!s.paletteChanged) WaitVerticalRetrace();
  CopySurface(WorkBufferSegment, kScreenSegment);
}

void FollowPlayer() {
  GameState& s = Game;
  const int px = s.player.PixelX(), py = s.player.PixelY();
  while (s.viewY > 0 && py - s.viewY < kPlayerScreenY) --s.viewY;
  while (s.viewY < kViewMaxY && py - s.viewY > kPlayerScreenY) ++s.viewY;
  while (s.viewX > 0 && px - s.viewX < kPlayerScreenX) --s.viewX;
  while (s.viewX < kViewMaxX && px - s.viewX > kPlayerScreenX) ++s.viewX;
}

void DrawTileFrame(int x0, int y0, int across, int down) {
  // Pieces 3..8 are the stored maze's letters A..F: the horizontal straight, the vertical
  // straight, then the top-left, top-right, bottom-left and bottom-right corners.
  auto tile = [](uint8_t cell) { return TileOf(0, cell); };
  const int right = x0 + 16 * (across - 1), bottom = y0 + 16 * (down - 1);
  DrawTile(tile(5), x0, y0, false);
  DrawTile(tile(6), right, y0, false);
  DrawTile(tile(7), x0, bottom, false);
  DrawTile(tile(8), right, bottom, false);
  for (int i = 1; i <= across - 2; ++i) {
    DrawTile(tile(3), x0 + 16 * i, y0, false);
    DrawTile(tile(3), x0 + 16 * i, bottom, false);
  }
  for (int i = 1; i <= down - 2; ++i) {
    DrawTile(tile(4), x0, y0 + 16 * i, false);
    DrawTile(tile(4), right, y0 + 16 * i, false);
  }
}

void ShowRewardScreen() {
  ClearSurface();
  // The 17x5 frame at (24,60) has right = 280 and bottom = 124, so it covers x 24..295 and y
  // 60..139. The 240x38 image at (40,81) fits inside its inner edges.
  DrawTileFrame(24, 60, 17, 5);
  if (RewardImage.size() >= kRewardImageBytes) PutImage(40, 81, RewardImage.data(), 1);
  FadeStep = 2;
  TickCount = 0;
  for (;;) {
    ApplyFadeLevel(FadeLevel);
    // For the first 50 ticks keys are thrown away, so a key held from play cannot skip the screen.
    if (TickCount < 50) {
      DiscardKeys();
    } else if (platform::KeyPressed()) {
      break;
    }
  }
  DiscardKeys();
  FadeStep = -2;
  // Until the dark level has been applied, not only reached.
  for (;;) {
    const uint8_t level = FadeLevel;
    ApplyFadeLevel(level);
    if (level == 2) break;
  }
}

}  // namespace skarnvale
