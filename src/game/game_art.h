// The maze game's artwork, made by code when the program starts: the palette, the maze tiles,
// the player's and the ghosts' sprites and the score badges.
#pragma once

#include <array>
#include <cstdint>

namespace skarnvale {

// A tile or sprite: 16 rows of 16 pixels, no header.
constexpr int kTileSize = 16;
using TilePicture = std::array<uint8_t, kTileSize * kTileSize>;

constexpr int kPlayerFrames = 6;
constexpr int kGhostPictures = 13;
constexpr int kGhostEyes = 0;
constexpr int kGhostFrightened = 1;  // and 2
constexpr int kGhostOwnColours = 3;  // 3 + 2g and 4 + 2g for ghost g
constexpr int kGhostWarning = 11;    // and 12: the frightened ghost flashing grey

// The game's art is made by code the first time the game asks for it, so that it costs the
// magazine's start nothing.
// Eight 16-step ramps in 00h..7Fh, black in 80h..FEh, white in FFh; 6-bit components.
const std::array<uint8_t, 768>& GamePalette();
// [animation frame][cell value]: floor, dot, power pellet and the wall pieces, drawn opaque.
const std::array<std::array<TilePicture, 19>, 2>& TileSet();
// [direction left, right, up, down][frame]: colour 0 transparent.
const std::array<std::array<TilePicture, kPlayerFrames>, 4>& PlayerSprites();
// [direction][picture]: colour 0 transparent.
const std::array<std::array<TilePicture, kGhostPictures>, 4>& GhostSprites();
// 200, 400, 800, 1600 as Bitmaps of 17x7.
constexpr int kBadgeWidth = 17;
constexpr int kBadgeHeight = 7;
const std::array<std::array<uint8_t, 4 + kBadgeWidth * kBadgeHeight>, 4>& ScoreBadges();

}  // namespace skarnvale
