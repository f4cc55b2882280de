#include "display/gif_decoder.h"

#include <algorithm>
#include <cstring>

#include "display/display_driver.h"
#include "display/picture_modes.h"
#include "platform/machine.h"
#include "platform/vga.h"

namespace skarnvale {

std::array<uint8_t, 768> PicturePalette{};

namespace {

// The WorkBuffer's halves: raw bytes as read, then the image data with its sub-block lengths
// taken out (never more than was read, so it ends before 64 KB).
constexpr uint32_t kRawBytes = 32756;
constexpr int kTableSize = 4096;
constexpr int kMaxCodeSize = 12;
constexpr int kStackBytes = 1026;
constexpr int kReadPastEnd = 100;  // the I/O result of a short block read
constexpr uint16_t kSequencerIndex = 0x3C4;
constexpr uint16_t kSequencerData = 0x3C5;
constexpr uint8_t kSeqMapMask = 0x02;
constexpr int kModeXRowBytes = 80;
constexpr int kModeXRowSkip = 48;  // the rest of a 128-byte row

// The code tables and the decode stack, kept for the whole run.
uint16_t prefix[kTableSize];
uint8_t suffix[kTableSize];
uint8_t stack[kStackBytes];

// The picture reader: the raw buffer, the unpacked data and the read position in one of them.
struct ByteSource {
  const GifSource* source = nullptr;
  uint8_t* raw = nullptr;
  uint8_t* data = nullptr;
  const uint8_t* position = nullptr;
  uint16_t left = 0;       // bytes left at the position
  uint16_t lastCount = 0;  // what the last block read returned
  uint16_t carried = 0;    // bytes of a sub-block still due from the next raw buffer
  bool readError = false;
  bool imageData = false;  // from the image data on, every buffer read is unpacked
  uint32_t pastEnd = 0;    // bytes taken after the data ran out (each read as 0)

  void ReadBlock() {
    bool failed = false;
    lastCount = static_cast<uint16_t>(std::min((*source)(raw, kRawBytes, failed), kRawBytes));
    readError = readError || failed;
    position = raw;
  }

  // Turns the raw bytes from `from` to the end of what was read into pure LZW data: sub-block
  // lengths are dropped wherever they occur, and a sub-block cut off by the end of the raw
  // bytes is carried over into the next buffer.
  void Unpack(const uint8_t* from) {
    const uint8_t* end = raw + lastCount;
    uint8_t* to = data;
    uint32_t n = carried;
    carried = 0;
    for (;;) {
      const auto there = static_cast<uint32_t>(end - from);
      if (n > there) {
        carried = static_cast<uint16_t>(n - there);
        n = there;
      }
      std::memcpy(to, from, n);
      to += n;
      from += n;
      n = from < end ? *from++ : 0;
      if (n == 0 && from >= end) break;
    }
    left = static_cast<uint16_t>(to - data);
    position = data;
  }

  // The next buffer, read as soon as the last one is used up. A buffer of nothing but
  // sub-block lengths yields no data, and the one after it is read at once.
  void NextBuffer() {
    do {
      ReadBlock();
      if (lastCount == 0) return;  // the end of the data
      if (!imageData) {
        left = lastCount;
        return;
      }
      Unpack(raw);
    } while (left == 0 && !readError);
  }

  uint8_t Take() {
    if (left == 0) {
      ++pastEnd;
      return 0;
    }
    const uint8_t b = *position++;
    if (--left == 0) NextBuffer();
    return b;
  }

  uint16_t Take16() {
    const uint8_t low = Take();
    return static_cast<uint16_t>(low | Take() << 8);
  }
};

// Where the decoded pixels go: the 64 KB video window at A000h, moved on by bank in the VESA
// mode, or through the map mask in the unchained mode. Pixels beyond the picture's own count
// are not written.
struct PixelOutput {
  uint8_t* window = nullptr;
  uint32_t address = 0;  // 0..FFFFh
  uint16_t bank = 0;
  bool planar = false;
  uint8_t plane = 0;
  uint8_t rowLeft = kModeXRowBytes;
  uint32_t pixelsLeft = 0;

  // Pixels of a string, in order.
  void Put(const uint8_t* pixels, uint32_t n) {
    if (n > pixelsLeft) n = pixelsLeft;
    pixelsLeft -= n;
    if (!planar && address + n < 0x10000) {
      uint8_t* to = window + address;
      for (uint32_t i = 0; i < n; ++i) to[i] = pixels[i];
      address += n;
    } else {
      PutSlowly(pixels, n);
    }
  }

  [[gnu::noinline]] void PutSlowly(const uint8_t* pixels, uint32_t n) {
    if (planar) {
      for (uint32_t i = 0; i < n; ++i) PutPlanar(pixels[i]);
    } else {
      PutAcrossBanks(pixels, n);
    }
  }

  // When the 16-bit address wraps to 0 the window moves on by one bank.
  void PutAcrossBanks(const uint8_t* pixels, uint32_t n) {
    while (n > 0) {
      const uint32_t run = std::min<uint32_t>(n, 0x10000 - address);
      std::memcpy(window + address, pixels, run);
      pixels += run;
      n -= run;
      address = (address + run) & 0xFFFF;
      if (address == 0) {
        ++bank;
        VesaSetBank(bank);
        window = platform::VideoWindow();
      }
    }
  }

  // Each pixel selects its plane: four pixels share an address, 80 addresses make an image row
  // of a 128-byte video row.
  void PutPlanar(uint8_t pixel) {
    platform::Out8(kSequencerData, static_cast<uint8_t>(1 << plane));
    platform::WriteVideo(static_cast<uint16_t>(address), pixel);
    plane = (plane + 1) & 3;
    if (plane == 0) {
      ++address;
      if (--rowLeft == 0) {
        rowLeft = kModeXRowBytes;
        address += kModeXRowSkip;
      }
      address &= 0xFFFF;
    }
  }
};

// The screen mode for a picture's size; the result when there is none.
uint8_t SetModeForSize(uint16_t width, uint16_t height, PixelOutput& out) {
  if (width == 320 && height == 200) {
    SetGraphicsMode();
    out.planar = false;
  } else if (width == 320 && height == 240) {
    SetModeX();
    out.planar = true;
  } else if (width == 640 && height == 480) {
    if (!VesaPresent() || !VesaModeListed(kVesa640x480) || !VesaSetMode(kVesa640x480) ||
        !VesaSetBank(0)) {
      return kGifNoVesaMode;
    }
    out.planar = false;
  } else {
    return kGifWrongSize;
  }
  return kGifShown;
}

// The LZW decoder: codes of 3 to 12 bits, least significant bit first, read through a 24-bit
// window that takes whole bytes only when a code needs them. Decodes until the end code, the
// end of the data, a read error, or a string too long for the decode stack (which only a
// damaged picture has).
void DecodeLzw(ByteSource& in, PixelOutput& out, uint8_t minimumCodeSize, uint8_t highest) {
  const int initialSize = minimumCodeSize + 1;
  const int clear = 1 << minimumCodeSize, end = clear + 1, firstFree = clear + 2;
  int size = initialSize, limit = 1 << size, mask = limit - 1, nextFree = firstFree;
  int oldCode = 0;
  uint8_t firstCharacter = 0;
  bool afterClear = false;
  uint32_t window = 0;
  int bitPosition = 24;
  uint8_t* const stackEnd = stack + kStackBytes;

  for (;;) {
    // The next code; none when a read failed or it would need bits past the end of the data.
    switch (bitPosition >> 3) {
      case 0: break;
      case 1: window = window >> 8 | uint32_t{in.Take()} << 16; break;
      case 2:
        window >>= 16;
        window |= uint32_t{in.Take()} << 8;
        window |= uint32_t{in.Take()} << 16;
        break;
      default:
        window = in.Take();
        window |= uint32_t{in.Take()} << 8;
        window |= uint32_t{in.Take()} << 16;
        break;
    }
    const int shift = bitPosition & 7;
    if (in.readError) return;
    if (in.pastEnd > 0) [[unlikely]] {
      const int realBits = 24 - 8 * static_cast<int>(std::min<uint32_t>(in.pastEnd, 3));
      if (shift + size > realBits) return;
    }
    bitPosition = shift + size;
    int code = static_cast<int>(window >> shift) & mask;

    // The code after a clear code is a single pixel.
    if (afterClear) {
      afterClear = false;
      oldCode = code;
      firstCharacter = static_cast<uint8_t>(code & highest);
      out.Put(&firstCharacter, 1);
      continue;
    }
    if (code == end) return;
    if (code == clear) {
      size = initialSize;
      limit = 1 << size;
      mask = limit - 1;
      nextFree = firstFree;
      afterClear = true;
      continue;
    }
    const int incoming = code;
    uint8_t* top = stackEnd;
    if (code >= nextFree) {  // the string being defined: the last one and its first pixel
      *--top = firstCharacter;
      code = oldCode;
    }
    while (code > highest) {
      if (top == stack) return;
      *--top = suffix[code];
      code = prefix[code];
    }
    if (top == stack) return;
    firstCharacter = static_cast<uint8_t>(code & highest);
    *--top = firstCharacter;
    out.Put(top, static_cast<uint32_t>(stackEnd - top));
    if (nextFree < kTableSize) {
      suffix[nextFree] = firstCharacter;
      prefix[nextFree] = static_cast<uint16_t>(oldCode);
      ++nextFree;
    }
    oldCode = incoming;
    if (nextFree >= limit && size < kMaxCodeSize) {
      ++size;
      limit <<= 1;
      mask = limit - 1;
    }
  }
}

}  // namespace

uint8_t DecodeGif(platform::dos::File& file, uint8_t* buffer) {
  return DecodeGifFrom(
      [&file](uint8_t* into, uint32_t count, bool& failed) {
        const uint32_t got = platform::dos::BlockRead(file, into, count);
        const int result = platform::dos::IOResult();
        failed = result != 0 && result != kReadPastEnd;
        return got;
      },
      buffer);
}

uint8_t DecodeGifFrom(const GifSource& source, uint8_t* buffer) {
  ByteSource in;
  in.source = &source;
  in.raw = buffer;
  in.data = buffer + kRawBytes;
  PixelOutput out;
  // The tables start empty for every picture, so that what a damaged picture shows depends on
  // it alone.
  std::fill(std::begin(prefix), std::end(prefix), uint16_t{0});
  std::fill(std::begin(suffix), std::end(suffix), uint8_t{0});

  in.ReadBlock();
  in.left = in.lastCount;

  char signature[6];
  for (char& c : signature) c = static_cast<char>(in.Take());
  if (std::memcmp(signature, "GIF87a", 6) != 0 && std::memcmp(signature, "GIF89a", 6) != 0) {
    return kGifUnreadable;
  }
  in.Take16();  // logical screen width and height
  in.Take16();
  const uint8_t flags = in.Take();
  if (!(flags & 0x80)) return kGifUnreadable;
  const auto highestColour = static_cast<uint8_t>((1 << ((flags & 7) + 1)) - 1);
  in.Take();  // background colour
  in.Take();  // aspect
  for (int i = 0; i <= highestColour * 3 + 2; ++i) {
    PicturePalette[static_cast<size_t>(i)] = static_cast<uint8_t>(in.Take() >> 2);
  }

  in.Take();    // the image separator
  in.Take16();  // left and top
  in.Take16();
  const uint16_t width = in.Take16();
  const uint16_t height = in.Take16();
  if (width > 640 || height > 480) return kGifWrongSize;
  if (in.Take() & 0x40) return kGifUnreadable;  // interlaced
  // A code size above 11 leaves no room in a table of 12-bit codes: no GIF has it.
  const uint8_t minimumCodeSize = in.Take();
  if (minimumCodeSize > kMaxCodeSize - 1) return kGifUnreadable;

  if (uint8_t result = SetModeForSize(width, height, out); result != kGifShown) return result;
  BlankPalette();
  out.window = platform::VideoWindow();
  out.pixelsLeft = uint32_t{width} * height;
  if (out.planar) platform::Out8(kSequencerIndex, kSeqMapMask);

  in.imageData = true;
  in.Unpack(in.position);
  if (in.left == 0 && in.lastCount != 0) in.NextBuffer();
  DecodeLzw(in, out, minimumCodeSize, highestColour);
  return in.readError ? kGifReadFailed : kGifShown;
}

}  // namespace skarnvale
