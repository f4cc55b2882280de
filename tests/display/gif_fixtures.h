// GIF pictures for the tests, made and read by giflib: an encoder and a decoder that are not
// ours, to hold the reader's decoder against.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "display/gif_decoder.h"

namespace skarnvale::test {

struct Picture {
  int width = 0;
  int height = 0;
  int colours = 0;               // entries of the global colour table, a power of two
  std::vector<uint8_t> pixels;   // one index per pixel, row after row
  std::vector<uint8_t> palette;  // 8-bit red, green, blue per entry
};

// A picture of pseudo-random pixels below `colours` (a power of two from 2 to 256), in runs of
// up to `maxRun` equal pixels; the palette's entry c is (c, 255 - c, 37c mod 256).
Picture RandomPicture(int width, int height, int colours, int maxRun, uint32_t seed);

// The picture as giflib writes it: global colour table, one image right after it, 255-byte
// sub-blocks. `gif89` chooses the signature.
std::vector<uint8_t> EncodeGif(const Picture& picture, bool gif89 = false);

// What giflib reads from a GIF: the first image's pixels and the global colour table. Empty
// pixels when giflib refuses it.
Picture ReferenceDecode(const std::vector<uint8_t>& gif);

// The offset of the first sub-block length of the image data (after the minimum code size).
size_t ImageDataStart(const std::vector<uint8_t>& gif);

// The same GIF with its image data cut into new sub-blocks so that a sub-block length byte lies
// at each of the file offsets `lengthBytesAt` (ascending), the other sub-blocks full.
std::vector<uint8_t> Rechunk(const std::vector<uint8_t>& gif,
                             const std::vector<size_t>& lengthBytesAt);

// A source that hands out the bytes as a file would, short at the end.
GifSource MemorySource(const std::vector<uint8_t>& bytes);

}  // namespace skarnvale::test
