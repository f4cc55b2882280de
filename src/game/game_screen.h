// What the maze game shows: the view of the maze that follows the player, the sprites, the
// status bar, the shaded text images made before play, and the reward screen.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace skarnvale {

// The maze view fills screen rows 0..175, the status bar rows 176..199.
constexpr int kViewStartX = 328;
constexpr int kViewStartY = 176;
constexpr int kViewMaxX = 623;
constexpr int kViewMaxY = 351;

// Bitmaps (16-bit width, 16-bit height, pixels) made by PrepareTextImages.
constexpr size_t kRewardImageBytes = 4 + 240 * 38;
extern std::array<uint8_t, 4 + 40 * 8> ScoreLabel;
extern std::array<uint8_t, 4 + 24 * 8> ShortNameLabel;
extern std::array<std::array<uint8_t, 4 + 8 * 8>, 10> DigitImages;
// Reserved by the game for the time it runs (empty otherwise).
extern std::vector<uint8_t> RewardImage;

// Draws a 16x16 picture with its top-left corner at (x, y) into the DrawSurface; transparent
// skips colour 0. Cut off above, left and right of the surface (and below it).
void DrawTile(const uint8_t* picture, int x, int y, bool transparent);
// Writes `text` at text cell (column, row) of the 40x25 grid, shaded in the ramp at `base`.
void DrawShadedText(std::string_view text, int column, int row, uint8_t base);
// The labels, the digits and the reward image, drawn on the screen while the colour table is
// black.
void PrepareTextImages(std::string_view line1, std::string_view line2);
// Draws the frame of play into the back buffer and shows it.
void DrawFrame();
// Keeps the player's sprite at screen (152, 80) within the maze's edges.
void FollowPlayer();
void DrawTileFrame(int x0, int y0, int across, int down);
void ShowRewardScreen();

}  // namespace skarnvale
