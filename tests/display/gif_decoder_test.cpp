#include "display/gif_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "display/picture_modes.h"
#include "gif_fixtures.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/render.h"
#include "platform/vesa.h"
#include "platform/vga.h"

namespace skarnvale {
namespace {

using test::EncodeGif;
using test::ImageDataStart;
using test::Picture;
using test::RandomPicture;
using test::ReferenceDecode;

// Codes packed least significant bit first, each with its width.
std::vector<uint8_t> PackCodes(const std::vector<std::pair<int, int>>& codes) {
  std::vector<uint8_t> out;
  uint32_t bits = 0;
  int count = 0;
  for (auto [code, width] : codes) {
    bits |= static_cast<uint32_t>(code) << count;
    count += width;
    while (count >= 8) {
      out.push_back(static_cast<uint8_t>(bits));
      bits >>= 8;
      count -= 8;
    }
  }
  if (count > 0) out.push_back(static_cast<uint8_t>(bits));
  return out;
}

// A 320x200 GIF87a of four colours (minimum code size 2) around hand-made LZW data.
std::vector<uint8_t> HandMadeGif(const std::vector<uint8_t>& lzw) {
  std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '7', 'a', 64, 1, 200, 0, 0x81, 0, 0};
  for (int c = 0; c < 4; ++c) gif.insert(gif.end(), {uint8_t(c * 60), 0, 0});
  gif.insert(gif.end(), {0x2C, 0, 0, 0, 0, 64, 1, 200, 0, 0, 2});
  gif.push_back(static_cast<uint8_t>(lzw.size()));
  gif.insert(gif.end(), lzw.begin(), lzw.end());
  gif.insert(gif.end(), {0, 0x3B});
  return gif;
}

class GifDecoderTest : public ::testing::Test {
 protected:
  void SetUp() override { Boot(true); }
  void TearDown() override { platform::SetPortRecorder(nullptr); }

  static void Boot(bool vesa) {
    platform::MachineConfig cfg;
    cfg.vesa = vesa;
    platform::Boot(cfg, nullptr);
    ReadVideoPorts();
  }

  // The WorkBuffer's part: any 64 KB serves, and a vector lets a sanitizer see its end.
  uint8_t Decode(const std::vector<uint8_t>& gif) {
    return DecodeGifFrom(test::MemorySource(gif), buffer_.data());
  }

  static platform::NativeFrame Frame() {
    platform::NativeFrame frame;
    platform::RenderNative(frame);
    return frame;
  }

  // Decodes and compares the frame with what giflib makes of the same file.
  void ExpectLikeGiflib(const std::vector<uint8_t>& gif, const std::string& name) {
    const Picture reference = ReferenceDecode(gif);
    ASSERT_FALSE(reference.pixels.empty()) << name;
    ASSERT_EQ(Decode(gif), kGifShown) << name;
    const platform::NativeFrame frame = Frame();
    ASSERT_TRUE(frame.indexed) << name;
    ASSERT_EQ(frame.width, reference.width) << name;
    ASSERT_EQ(frame.height, reference.height) << name;
    const auto mismatch =
        std::mismatch(frame.pixels.begin(), frame.pixels.end(), reference.pixels.begin());
    EXPECT_EQ(mismatch.first, frame.pixels.end())
        << name << ": pixel " << (mismatch.first - frame.pixels.begin()) << " is "
        << int{*mismatch.first} << ", giflib has " << int{*mismatch.second};
    for (size_t i = 0; i < reference.palette.size(); ++i) {
      ASSERT_EQ(PicturePalette[i], reference.palette[i] >> 2) << name << " palette byte " << i;
    }
    // The colour table stays black for the caller's fade.
    for (uint8_t v : platform::DacPalette()) ASSERT_EQ(v, 0) << name;
  }

  std::vector<uint8_t> buffer_ = std::vector<uint8_t>(65536);
};

TEST_F(GifDecoderTest, DecodesAsGiflibDoesInEverySizeWithTwoTo256Colours) {
  struct Case {
    int width, height, colours, maxRun;
  };
  // Random pixels fill the code table again and again: the encoder clears it mid-stream.
  const Case cases[] = {{320, 200, 2, 30},  {320, 200, 16, 4}, {320, 200, 32, 2},
                        {320, 200, 64, 1},  {320, 240, 4, 8},  {320, 240, 128, 3},
                        {320, 240, 256, 1}, {640, 480, 8, 6},  {640, 480, 256, 2}};
  int gif89 = 0;
  for (const Case& c : cases) {
    const Picture picture = RandomPicture(c.width, c.height, c.colours, c.maxRun, 7u + c.colours);
    const std::vector<uint8_t> gif = EncodeGif(picture, (gif89++ & 1) != 0);
    const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height) + ", " +
                             std::to_string(c.colours) + " colours";
    int bits = 1;
    while ((1 << bits) < c.colours) ++bits;
    EXPECT_EQ(gif[ImageDataStart(gif) - 1], std::max(2, bits)) << name << ": minimum code size";
    if (c.colours >= 16) {
      // 6400 bytes of image data hold more than 4096 codes of at most 12 bits: giflib's
      // table filled up and was cleared in mid-stream.
      EXPECT_GT(gif.size() - ImageDataStart(gif), 6400u) << name;
    }
    ExpectLikeGiflib(gif, name);
    EXPECT_EQ(Frame().pixels, picture.pixels) << name;
  }
}

TEST_F(GifDecoderTest, SubBlocksCutAtTheRawBufferBoundaries) {
  // Raw buffers end at 32756, 65512, 98268...: one ends with a sub-block's length byte, the
  // next begins with one, the others cut sub-blocks in the middle.
  const Picture picture = RandomPicture(640, 480, 256, 1, 99);
  const std::vector<uint8_t> gif = test::Rechunk(EncodeGif(picture), {32755, 65512});
  ASSERT_GT(gif.size(), 4u * 32756);
  std::vector<size_t> lengthBytes;
  for (size_t at = ImageDataStart(gif); gif[at] != 0; at += 1 + gif[at]) lengthBytes.push_back(at);
  for (size_t at : {32755, 65512}) {
    EXPECT_NE(std::find(lengthBytes.begin(), lengthBytes.end(), at), lengthBytes.end()) << at;
  }
  ExpectLikeGiflib(gif, "rechunked");
  EXPECT_EQ(Frame().pixels, picture.pixels);
}

TEST_F(GifDecoderTest, RefusesWhatItCannotShowBeforeChangingTheMode) {
  const std::vector<uint8_t> good = EncodeGif(RandomPicture(320, 200, 16, 5, 3));
  const size_t descriptor = ImageDataStart(good) - 11;
  auto with = [&good](size_t at, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> gif = good;
    std::copy(bytes.begin(), bytes.end(), gif.begin() + static_cast<long>(at));
    return gif;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> gif;
    uint8_t result;
  };
  const Case cases[] = {
      {"GIF89a", with(0, {'G', 'I', 'F', '8', '9', 'a'}), kGifShown},
      {"gif87a", with(0, {'g', 'i', 'f', '8', '7', 'a'}), kGifUnreadable},
      {"GIF87A", with(5, {'A'}), kGifUnreadable},
      {"GIF88a", with(4, {'8'}), kGifUnreadable},
      {"JIF87a", with(0, {'J'}), kGifUnreadable},
      {"GIF8 a", with(4, {' '}), kGifUnreadable},
      {"no global colour table", with(10, {static_cast<uint8_t>(good[10] & 0x7F)}), kGifUnreadable},
      {"interlaced", with(descriptor + 9, {0x40}), kGifUnreadable},
      {"641 wide", with(descriptor + 5, {0x81, 2}), kGifWrongSize},
      {"481 high", with(descriptor + 7, {0xE1, 1}), kGifWrongSize},
      {"320x100", with(descriptor + 7, {100, 0}), kGifWrongSize},
      {"640x200", with(descriptor + 5, {0x80, 2}), kGifWrongSize},
      {"minimum code size 12", with(descriptor + 10, {12}), kGifUnreadable},
  };
  for (const Case& c : cases) {
    Boot(true);
    EXPECT_EQ(Decode(c.gif), c.result) << c.what;
    if (c.result != kGifShown) {
      EXPECT_FALSE(platform::GraphicsModeActive()) << c.what;
    }
  }
}

TEST_F(GifDecoderTest, A640x480PictureWithoutTheVesaModeGivesThree) {
  const std::vector<uint8_t> gif = EncodeGif(RandomPicture(640, 480, 16, 9, 5));
  Boot(false);
  EXPECT_EQ(Decode(gif), kGifNoVesaMode);
  EXPECT_FALSE(platform::GraphicsModeActive());

  // A mode list without 101h, one that leads nowhere, and the BIOS's own.
  Boot(true);
  ASSERT_TRUE(VesaPresent());
  EXPECT_TRUE(VesaModeListed(kVesa640x480));
  uint8_t* list = platform::dos::Pointer(0x2000, 6);
  const uint8_t modes[] = {0x00, 0x01, 0x03, 0x01, 0xFF, 0xFF};  // 100h, 103h
  std::copy(std::begin(modes), std::end(modes), list);
  VesaInfo[14] = 0;
  VesaInfo[15] = 0;
  VesaInfo[16] = 0x00;
  VesaInfo[17] = 0x20;
  EXPECT_FALSE(VesaModeListed(kVesa640x480));
  EXPECT_TRUE(VesaModeListed(0x103));
  VesaInfo[17] = 0xF0;  // F000h: no memory there
  EXPECT_FALSE(VesaModeListed(kVesa640x480));
}

TEST_F(GifDecoderTest, A640x480PictureFillsBanksZeroToFour) {
  const Picture picture = RandomPicture(640, 480, 256, 3, 11);
  ASSERT_EQ(Decode(EncodeGif(picture)), kGifShown);
  EXPECT_TRUE(platform::VesaModeActive());
  EXPECT_EQ(platform::VesaWindowPosition(), 4);
  const uint8_t* frame = platform::VesaFrameBuffer();
  EXPECT_EQ(frame[65535], picture.pixels[65535]);
  EXPECT_EQ(frame[65536], picture.pixels[65536]);  // the first byte of bank 1
  EXPECT_EQ(frame[307199], picture.pixels[307199]);
  EXPECT_TRUE(std::equal(picture.pixels.begin(), picture.pixels.end(), frame));
}

TEST_F(GifDecoderTest, A320x240PictureGoesToThePlanesEightyBytesOfEvery128) {
  const Picture picture = RandomPicture(320, 240, 64, 4, 13);
  std::vector<uint8_t> masks;
  platform::SetPortRecorder([&masks](platform::Time, uint16_t port, uint8_t value) {
    if (port == 0x3C5) masks.push_back(value);
  });
  ASSERT_EQ(Decode(EncodeGif(picture)), kGifShown);
  platform::SetPortRecorder(nullptr);
  const uint8_t* memory = platform::GraphicsMemory();
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) {
      ASSERT_EQ(memory[(y * 128 + x / 4) * 4 + x % 4], picture.pixels[size_t(y * 320 + x)])
          << x << "," << y;
    }
    for (int offset = 80; offset < 128; ++offset) {
      for (int plane = 0; plane < 4; ++plane) {
        ASSERT_EQ(memory[(y * 128 + offset) * 4 + plane], 0) << offset << "," << y;
      }
    }
  }
  // Every pixel selects its plane through the map mask: 1, 2, 4, 8, 1, ...
  ASSERT_GE(masks.size(), 320u * 240);
  for (size_t i = 0; i < 320u * 240; ++i) {
    ASSERT_EQ(masks[masks.size() - 320 * 240 + i], 1 << (i % 4)) << i;
  }
}

TEST_F(GifDecoderTest, A16ColourPictureSetsPaletteEntries0To15Only) {
  ASSERT_EQ(Decode(EncodeGif(RandomPicture(320, 200, 256, 5, 17))), kGifShown);
  const std::array<uint8_t, 768> before = PicturePalette;
  const Picture small = RandomPicture(320, 200, 16, 5, 19);
  ASSERT_EQ(Decode(EncodeGif(small)), kGifShown);
  for (size_t i = 0; i < 48; ++i) EXPECT_EQ(PicturePalette[i], small.palette[i] >> 2) << i;
  for (size_t i = 48; i < 768; ++i) EXPECT_EQ(PicturePalette[i], before[i]) << i;
}

TEST_F(GifDecoderTest, APictureReadAfterAnotherDecodesAsWhenReadFirst) {
  const std::vector<uint8_t> second = EncodeGif(RandomPicture(320, 200, 8, 20, 23));
  ASSERT_EQ(Decode(second), kGifShown);
  const std::vector<uint8_t> alone = Frame().pixels;
  Boot(true);
  ASSERT_EQ(Decode(EncodeGif(RandomPicture(640, 480, 256, 1, 29))), kGifShown);
  std::vector<uint8_t> damaged = EncodeGif(RandomPicture(320, 240, 128, 2, 31));
  for (size_t i = ImageDataStart(damaged) + 40; i < damaged.size(); i += 7) damaged[i] ^= 0x5A;
  Decode(damaged);
  ASSERT_EQ(Decode(second), kGifShown);
  EXPECT_EQ(Frame().pixels, alone);
}

TEST_F(GifDecoderTest, TheCodeBeingDefinedIsTheLastStringAndItsFirstPixel) {
  // Four colours: clear 4, end 5, first free code 6. "1", "2" define 6 = "1 2"; 6 outputs it
  // and defines 7 = "2 1" (codes now four bits wide); 8 is the code being defined: "1 2 1".
  const std::vector<uint8_t> gif =
      HandMadeGif(PackCodes({{4, 3}, {1, 3}, {2, 3}, {6, 3}, {8, 4}, {5, 4}}));
  ASSERT_EQ(Decode(gif), kGifShown);
  const std::vector<uint8_t> pixels = Frame().pixels;
  EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 8),
            (std::vector<uint8_t>{1, 2, 1, 2, 1, 2, 1, 0}));
}

TEST_F(GifDecoderTest, DamagedStreamsStayInTheirPlaceAndEndWithTheData) {
  // Codes that make entries 6 and 7 each other's prefix: their string would never end.
  const std::vector<uint8_t> loop =
      HandMadeGif(PackCodes({{4, 3}, {7, 3}, {6, 3}, {7, 3}, {6, 4}, {5, 4}}));
  EXPECT_EQ(Decode(loop), kGifShown);

  // A picture that runs on past its pixels writes none of the extra ones.
  Picture tall = RandomPicture(320, 400, 16, 3, 37);
  for (uint8_t& p : tall.pixels) p = static_cast<uint8_t>(p | 1);
  std::vector<uint8_t> runOn = EncodeGif(tall);
  runOn[ImageDataStart(runOn) - 4] = 200;  // the image's height, low byte
  runOn[ImageDataStart(runOn) - 3] = 0;
  ASSERT_EQ(Decode(runOn), kGifShown);
  EXPECT_TRUE(
      std::equal(tall.pixels.begin(), tall.pixels.begin() + 64000, platform::GraphicsMemory()));
  EXPECT_TRUE(std::all_of(platform::GraphicsMemory() + 64000, platform::GraphicsMemory() + 65536,
                          [](uint8_t v) { return v == 0; }));

  // Cut anywhere: the pixels decoded are the picture's first ones, the rest stays as the mode
  // set left it.
  const Picture picture = RandomPicture(320, 200, 16, 6, 41);
  const std::vector<uint8_t> gif = EncodeGif(picture);
  for (size_t cut : {size_t{0}, size_t{4}, size_t{12}, size_t{30}, ImageDataStart(gif),
                     ImageDataStart(gif) + 2, gif.size() / 3, gif.size() / 2, gif.size() - 3}) {
    Boot(true);
    const uint8_t result = Decode(std::vector<uint8_t>(gif.begin(), gif.begin() + long(cut)));
    if (cut < ImageDataStart(gif) - 1) {
      EXPECT_NE(result, kGifShown) << cut;
      continue;
    }
    ASSERT_EQ(result, kGifShown) << cut;
    const std::vector<uint8_t> pixels = Frame().pixels;
    const auto decoded = std::mismatch(pixels.begin(), pixels.end(), picture.pixels.begin()).first;
    EXPECT_TRUE(std::all_of(decoded, pixels.end(), [](uint8_t v) { return v == 0; })) << cut;
    if (cut >= gif.size() / 3) {
      EXPECT_GT(decoded - pixels.begin(), 10000) << cut;
    }
  }

  // Noise for image data, at every minimum code size, and bytes changed anywhere: every
  // decode ends, and nothing is written outside video memory and the stack (the sanitizer
  // build watches the buffer's end).
  uint32_t seed = 1;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int codeSize = 0; codeSize <= 11; ++codeSize) {
    std::vector<uint8_t> noise = HandMadeGif({});
    noise.resize(noise.size() - 3);  // the empty sub-block, terminator and trailer
    noise.back() = static_cast<uint8_t>(codeSize);
    for (int block = 0; block < 300; ++block) {
      noise.push_back(255);
      for (int i = 0; i < 255; ++i) noise.push_back(static_cast<uint8_t>(next()));
    }
    EXPECT_EQ(Decode(noise), kGifShown) << codeSize;
  }
  const std::vector<uint8_t> wide = EncodeGif(RandomPicture(640, 480, 32, 4, 43));
  for (int round = 0; round < 200; ++round) {
    std::vector<uint8_t> mutated = round % 2 ? wide : gif;
    for (int k = 0; k < 1 + round % 5; ++k) {
      mutated[next() % mutated.size()] = static_cast<uint8_t>(next());
    }
    EXPECT_LE(Decode(mutated), kGifReadFailed);
  }
}

TEST_F(GifDecoderTest, AFailedReadGivesFour) {
  const std::vector<uint8_t> gif = EncodeGif(RandomPicture(640, 480, 256, 1, 47));
  int calls = 0;
  const GifSource failing = [&](uint8_t* into, uint32_t count, bool& failed) -> uint32_t {
    if (++calls == 1) {
      std::copy_n(gif.begin(), count, into);
      return count;
    }
    failed = true;
    return 0;
  };
  EXPECT_EQ(DecodeGifFrom(failing, buffer_.data()), kGifReadFailed);
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace skarnvale
