// The reader's GIF decoder on any bytes: the picture's size picks the mode (320x200, 320x240,
// 640x480), and it is decoded straight into video memory from a buffer. The last input byte
// decides whether the machine has a VESA BIOS, so that the 640x480 refusal is reached too.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "display/gif_decoder.h"
#include "display/picture_modes.h"
#include "fuzz_machine.h"

using namespace skarnvale;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::BootMachine(size == 0 || (data[size - 1] & 0x0F) != 0x0F);
  ReadVideoPorts();
  // The WorkBuffer's part: any 64 KB serves, and a vector of its own lets the sanitizer see
  // its end.
  std::vector<uint8_t> buffer(65536);
  size_t position = 0;
  const GifSource source = [&](uint8_t* into, uint32_t count, bool& failed) {
    failed = false;
    const size_t n = std::min<size_t>(count, size - position);
    if (n > 0) std::memcpy(into, data + position, n);
    position += n;
    return static_cast<uint32_t>(n);
  };
  try {
    DecodeGifFrom(source, buffer.data());
  } catch (const test::Ended&) {
  }
  return 0;
}
