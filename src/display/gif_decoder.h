// GIF pictures: one picture read from where the caller positioned the file, its size choosing
// the screen mode (320x200, 320x240 or 640x480), decoded in one pass straight into video memory
// while the colour table is black. Its colours are left in PicturePalette.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "platform/dos.h"

namespace skarnvale {

// The last picture's colours in the 6-bit scale. Only the entries of its global colour table
// are written; the others keep what an earlier picture left.
extern std::array<uint8_t, 768> PicturePalette;

enum GifResult : uint8_t {
  kGifShown = 0,       // colour table black, palette in PicturePalette
  kGifUnreadable = 1,  // not GIF87a/GIF89a, no global colour table, or interlaced
  kGifWrongSize = 2,   // not 320x200, 320x240 or 640x480
  kGifNoVesaMode = 3,  // 640x480 without a usable VESA BIOS or mode
  kGifReadFailed = 4,
};

// Where a picture comes from: fills up to `count` bytes at `into` and returns how many it gave;
// fewer at the end of the data, which is no error; sets `failed` when a read failed.
using GifSource = std::function<uint32_t(uint8_t* into, uint32_t count, bool& failed)>;

// Decodes the picture at the file's position; `buffer` is the 64 KB WorkBuffer.
uint8_t DecodeGif(platform::dos::File& file, uint8_t* buffer);
// The same from any source: a buffer in memory for tests and fuzzing needs no file and no
// window, only a booted machine.
uint8_t DecodeGifFrom(const GifSource& source, uint8_t* buffer);

}  // namespace skarnvale
