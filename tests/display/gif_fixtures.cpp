/*
 * Makes GIF fixtures with giflib and reads them back. RandomPicture builds a reproducible Picture.
 * EncodeGif turns it into bytes through a write callback that appends to a vector. ReferenceDecode
 * reads bytes back through a read callback driven by a Reading cursor. Rechunk and ImageDataStart
 * rewrite the image data's sub-block layout of those bytes. MemorySource wraps a private copy of
 * bytes as a GifSource callable.
 */
#include "gif_fixtures.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace skarnvale::test {
namespace {

// Output callback for EGifOpen: UserData is the vector passed there, and every byte is appended,
// so giflib never sees a short write.
int WriteToVector(GifFileType* gif, const GifByteType* bytes, int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), bytes, bytes + length);
  return length;
}

struct Reading {
  const std::vector<uint8_t>* bytes;
  size_t position;
};

// Input callback for DGifOpen: UserData is a Reading cursor.
int ReadFromVector(GifFileType* gif, GifByteType* into, int length) {
  auto* in = static_cast<Reading*>(gif->UserData);
  // Near the end the read is short: with 10 bytes, position 8 and length 5, n is 2. The position
  // can never pass the end.
  const size_t n = std::min<size_t>(static_cast<size_t>(length), in->bytes->size() - in->position);
  std::memcpy(into, in->bytes->data() + in->position, n);
  in->position += n;
  return static_cast<int>(n);
}

// Smallest bit count, at least 1, whose power of two holds `colours`: 5 gives 3, while 1 or 2 give
// 1.
int BitsFor(int colours) {
  int bits = 1;
  while ((1 << bits) < colours) ++bits;
  return bits;
}

}  // namespace

Picture RandomPicture(int width, int height, int colours, int maxRun, uint32_t seed) {
  Picture p;
  p.width = width;
  p.height = height;
  p.colours = colours;
  // A linear congruential step on the by-reference seed, wrapping modulo 2^32, so the same seed
  // gives the same picture. The shift drops the low bits, which cycle quickly in such a generator.
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  p.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (size_t i = 0; i < p.pixels.size();) {
    // The value is drawn before the run, and this order fixes the sequence. `colours` and `maxRun`
    // must be positive because they are divisors.
    const auto value = static_cast<uint8_t>(next() % static_cast<uint32_t>(colours));
    const size_t run = 1 + next() % static_cast<uint32_t>(maxRun);
    // Runs continue across row ends, and the last run is cut at the last pixel.
    for (size_t k = 0; k < run && i < p.pixels.size(); ++k) p.pixels[i++] = value;
  }
  for (int c = 0; c < colours; ++c) {
    p.palette.push_back(static_cast<uint8_t>(c));
    p.palette.push_back(static_cast<uint8_t>(255 - c));
    // The product wraps to 8 bits: c = 7 gives 259, stored as 3.
    p.palette.push_back(static_cast<uint8_t>(c * 37));
  }
  return p;
}

std::vector<uint8_t> EncodeGif(const Picture& picture, bool gif89) {
  std::vector<uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, WriteToVector, &error);
  // Returns an empty vector when giflib cannot open the writer.
  if (!gif) return {};
  EGifSetGifVersion(gif, gif89);
  // `palette` must hold at least 3 * `colours` bytes.
  std::vector<GifColorType> colours(static_cast<size_t>(picture.colours));
  for (size_t c = 0; c < colours.size(); ++c) {
    colours[c] = {picture.palette[c * 3], picture.palette[c * 3 + 1], picture.palette[c * 3 + 2]};
  }
  ColorMapObject* map = GifMakeMapObject(picture.colours, colours.data());
  EGifPutScreenDesc(gif, picture.width, picture.height, BitsFor(picture.colours), 0, map);
  // A single image at the origin covers the whole screen, is not interlaced and has no local
  // colour table.
  EGifPutImageDesc(gif, 0, 0, picture.width, picture.height, false, nullptr);
  std::vector<GifPixelType> row(static_cast<size_t>(picture.width));
  for (int y = 0; y < picture.height; ++y) {
    std::copy_n(&picture.pixels[static_cast<size_t>(y) * static_cast<size_t>(picture.width)],
                picture.width, row.begin());
    EGifPutLine(gif, row.data(), picture.width);
  }
  // The bytes in `out` are complete only after the close.
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

Picture ReferenceDecode(const std::vector<uint8_t>& bytes) {
  Picture p;
  // The cursor lives on the stack until DGifCloseFile, after the last read.
  Reading reading{&bytes, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&reading, ReadFromVector, &error);
  if (!gif) return p;
  // The Picture is filled only when slurping succeeds, at least one image exists and there is a
  // global colour table. Otherwise it stays empty.
  if (DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0 && gif->SColorMap) {
    const SavedImage& image = gif->SavedImages[0];
    p.width = image.ImageDesc.Width;
    p.height = image.ImageDesc.Height;
    p.colours = gif->SColorMap->ColorCount;
    // The raster size is taken from the first image's descriptor.
    p.pixels.assign(image.RasterBits, image.RasterBits + p.width * p.height);
    for (int c = 0; c < p.colours; ++c) {
      const GifColorType& colour = gif->SColorMap->Colors[c];
      p.palette.insert(p.palette.end(), {colour.Red, colour.Green, colour.Blue});
    }
  }
  DGifCloseFile(gif, &error);
  return p;
}

size_t ImageDataStart(const std::vector<uint8_t>& gif) {
  // The GIF header plus the logical screen descriptor take 13 bytes. Byte 10 is the packed field.
  size_t at = 13;
  // If bit 7 is set, a global table of 3 * 2^(n+1) bytes follows, where n is the low three bits:
  // packed 0xF7 gives 768 bytes. The image descriptor is assumed to follow at once, as EncodeGif
  // writes it.
  if (gif[10] & 0x80) at += 3u << ((gif[10] & 7) + 1);
  return at + 10 + 1;  // the image descriptor and the minimum code size
}

std::vector<uint8_t> Rechunk(const std::vector<uint8_t>& gif,
                             const std::vector<size_t>& lengthBytesAt) {
  const size_t start = ImageDataStart(gif);
  std::vector<uint8_t> data;
  size_t at = start;
  // The loop joins every sub-block payload up to the zero terminator into one continuous data
  // stream.
  while (at < gif.size() && gif[at] != 0) {
    data.insert(data.end(), gif.begin() + static_cast<long>(at) + 1,
                gif.begin() + static_cast<long>(at) + 1 + gif[at]);
    at += 1 + gif[at];
  }
  // Everything up to and including the minimum code size is kept unchanged.
  std::vector<uint8_t> out(gif.begin(), gif.begin() + static_cast<long>(start));
  size_t taken = 0;
  auto target = lengthBytesAt.begin();
  while (taken < data.size()) {
    while (target != lengthBytesAt.end() && *target <= out.size()) ++target;
    size_t length = 255;
    if (target != lengthBytesAt.end()) {
      // Sub-blocks of 1 + length bytes must fill the gap to the next target exactly.
      const size_t gap = *target - out.size();
      // With out at 800 and a target at 900, the gap is 100, so 99 bytes follow the length byte
      // and the next length byte lands at 900.
      if (gap <= 256) {
        length = gap - 1;
      } else if (gap - 256 < 2) {
        length = 200;
      }
    }
    // The last sub-block takes whatever data remains, and targets beyond the data are ignored.
    length = std::min(length, data.size() - taken);
    out.push_back(static_cast<uint8_t>(length));
    out.insert(out.end(), data.begin() + static_cast<long>(taken),
               data.begin() + static_cast<long>(taken + length));
    taken += length;
  }
  // The terminator and the trailer are written anew, so anything after the original image data is
  // dropped.
  out.push_back(0);
  out.push_back(0x3B);
  return out;
}

GifSource MemorySource(const std::vector<uint8_t>& bytes) {
  // The state and the copy are shared by every copy of the returned callable. Copies therefore
  // advance one position, and the bytes outlive the argument.
  auto state = std::make_shared<Reading>(Reading{nullptr, 0});
  auto copy = std::make_shared<std::vector<uint8_t>>(bytes);
  state->bytes = copy.get();
  return [state, copy](uint8_t* into, uint32_t count, bool& failed) {
    failed = false;
    // Returns short at the end and 0 after it, and never reports failure.
    const size_t n = std::min<size_t>(count, copy->size() - state->position);
    if (n > 0) std::memcpy(into, copy->data() + state->position, n);
    state->position += n;
    return static_cast<uint32_t>(n);
  };
}

}  // namespace skarnvale::test
