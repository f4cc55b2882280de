/*
 * Decodes PNG and GIF pictures into an IndexedImage of palette numbers, checks them against what
 * the reader can show, and produces the GIF bytes the reader is given. DecodePicture picks libpng
 * or giflib from the file's signature, and each library reads from an in-memory span through a
 * callback that advances a read offset. ReaderPicture checks the size and, for the intro, the grey
 * area, then passes a GIF the reader already takes through unchanged and re-encodes anything else
 * with EncodeReaderGif. TitleLettersFromStrip cuts a palette strip into letters, each written as
 * its width and height in little-endian words followed by its pixels.
 */
#include "issue_builder/picture_source.h"

#include <gif_lib.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "issue_builder/build_error.h"

namespace issue_builder {
namespace {

// Larger images are refused before any pixel memory is taken.
constexpr uint32_t kMaxSide = 4096;

std::string Size(int width, int height) {
  return std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

std::string Position(int x, int y) {
  return "x " + std::to_string(x) + ", y " + std::to_string(y);
}

// Refuse never returns, so callers use it to stop decoding; each message starts with the picture's
// name.
[[noreturn]] void Refuse(const PictureName& name, const std::string& problem) {
  Fail(name.place, name.name + " " + problem);
}

// ---- PNG, through libpng. Its errors jump back to ReadPng's setjmp, so the function that
// calls setjmp keeps no C++ object of its own: everything it fills lives in the caller's frame.

struct PngInput {
  // The whole file and the offset of the next unread byte; message receives libpng's error text in
  // a fixed array, filled on the error path just before the longjmp.
  std::span<const uint8_t> bytes;
  size_t at = 0;
  char message[200] = "";
};

struct PngPixels {
  uint32_t width = 0;
  uint32_t height = 0;
  bool too_large = false;
  // After the transforms in ReadPng, a palette image has one byte per pixel and any other image
  // has four, in red, green, blue, alpha order.
  bool palette = false;          // one colour number per pixel, else red, green, blue, alpha
  std::vector<Rgb> colours;      // the palette
  std::vector<uint8_t> opacity;  // per palette entry (tRNS), 255 when not given
  std::vector<uint8_t> data;     // the rows, one after another
  // One pointer per row into data, the form png_read_image fills.
  std::vector<png_bytep> rows;
};

// Refuses a read past the end instead of copying short, since libpng expects exactly count bytes;
// png_error hands the message to PngFail.
void PngRead(png_structp png, png_bytep out, size_t count) {
  auto* input = static_cast<PngInput*>(png_get_io_ptr(png));
  if (count > input->bytes.size() - input->at) png_error(png, "the file ends too early");
  std::memcpy(out, input->bytes.data() + input->at, count);
  input->at += count;
}

// Copies the message into the PngInput given as the error pointer, truncated to fit the array,
// then jumps back to ReadPng's setjmp.
void PngFail(png_structp png, png_const_charp message) {
  auto* input = static_cast<PngInput*>(png_get_error_ptr(png));
  std::snprintf(input->message, sizeof input->message, "%s", message);
  png_longjmp(png, 1);
}

void PngWarn(png_structp, png_const_charp) {}

bool ReadPng(PngInput& input, PngPixels& out) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &input, PngFail, PngWarn);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  // setjmp returns nonzero when PngFail jumps back; the structs are freed and false makes
  // DecodePng report input.message.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &input, PngRead);
  png_read_info(png, info);
  out.width = png_get_image_width(png, info);
  out.height = png_get_image_height(png, info);
  // The size is checked right after the header, before any row memory is sized. It returns true
  // with too_large set so DecodePng can name the dimensions.
  if (out.width > kMaxSide || out.height > kMaxSide) {
    out.too_large = true;
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
  }
  const int type = png_get_color_type(png, info);
  out.palette = type == PNG_COLOR_TYPE_PALETTE;
  // A palette image keeps its numbers; png_set_packing spreads 1, 2 or 4-bit pixels to one byte
  // each, so rows[y][x] is the palette index.
  if (out.palette) {
    png_colorp colours = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &colours, &count);
    for (int i = 0; i < count; ++i) {
      out.colours.push_back(Rgb{colours[i].red, colours[i].green, colours[i].blue});
    }
    // Every entry starts opaque, and tRNS overrides only its first alpha_count entries, never past
    // the palette.
    out.opacity.assign(out.colours.size(), 255);
    png_bytep alpha = nullptr;
    int alpha_count = 0;
    if (png_get_tRNS(png, info, &alpha, &alpha_count, nullptr) != 0) {
      for (int i = 0; i < alpha_count && i < count; ++i)
        out.opacity[static_cast<size_t>(i)] = alpha[i];
    }
    png_set_packing(png);
  } else {
    // Every other type becomes 8-bit RGBA: expand widens low-depth grey and turns tRNS into alpha,
    // strip_16 drops 16-bit samples to 8 bits, gray_to_rgb copies grey into three channels, and an
    // 0xFF filler after RGB supplies opaque alpha when the file has none.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    if ((type & PNG_COLOR_MASK_ALPHA) == 0 && png_get_valid(png, info, PNG_INFO_tRNS) == 0) {
      png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
  }
  // libpng de-interlaces the passes so png_read_image delivers whole rows.
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // The row size is read after png_read_update_info so it reflects the transforms, for example 4 *
  // width bytes for RGBA.
  const size_t row_bytes = png_get_rowbytes(png, info);
  out.data.resize(row_bytes * out.height);
  for (uint32_t y = 0; y < out.height; ++y) out.rows.push_back(out.data.data() + y * row_bytes);
  png_read_image(png, out.rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

IndexedImage DecodePng(std::span<const uint8_t> file, const PictureName& name) {
  PngInput input{file};
  PngPixels png;
  if (!ReadPng(input, png)) {
    Refuse(name, std::string("is not a PNG file the builder can read (") + input.message + ")");
  }
  const int width = static_cast<int>(png.width), height = static_cast<int>(png.height);
  if (png.too_large) Refuse(name, "is " + Size(width, height) + ", far too large for a picture");
  IndexedImage image;
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  if (png.palette) {
    image.palette = png.colours;
    image.numbered_by_file = true;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const uint8_t colour = png.rows[static_cast<size_t>(y)][x];
        // A pixel number beyond the palette, possible in a damaged file, is refused; after this
        // check it also indexes opacity, which is as long as the palette.
        if (colour >= image.palette.size()) {
          Refuse(name, "uses colour " + std::to_string(colour) + " at " + Position(x, y) +
                           ", which its palette of " + std::to_string(image.palette.size()) +
                           " colours does not have");
        }
        if (png.opacity[colour] != 255) {
          Refuse(name, "has transparent pixels (the first at " + Position(x, y) +
                           "); the reader shows no transparency: put the picture on a background");
        }
        image.pixels[static_cast<size_t>(y * width + x)] = colour;
      }
    }
    return image;
  }
  std::map<uint32_t, uint8_t> numbers;  // colour -> its number, in the order colours first appear
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const png_bytep p = png.rows[static_cast<size_t>(y)] + 4 * x;
      if (p[3] != 255) {
        Refuse(name, "has transparent pixels (the first at " + Position(x, y) +
                         "); the reader shows no transparency: put the picture on a background");
      }
      // Packs red, green and blue into one key: (255, 128, 0) becomes 0xFF8000.
      const uint32_t key = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
      auto found = numbers.find(key);
      if (found == numbers.end()) {
        // Once 256 colours hold numbers 0..255, a new colour has no number left in a uint8_t.
        if (numbers.size() == 256) {
          Refuse(name, "has more than 256 colours (the 257th at " + Position(x, y) +
                           "); the reader shows at most 256: reduce the colours first");
        }
        // The new number equals the palette's length before the push, so each pixel value indexes
        // image.palette directly.
        found = numbers.emplace(key, static_cast<uint8_t>(numbers.size())).first;
        image.palette.push_back(Rgb{p[0], p[1], p[2]});
      }
      image.pixels[static_cast<size_t>(y * width + x)] = found->second;
    }
  }
  return image;
}

// ---- GIF, through giflib.

struct GifInput {
  std::span<const uint8_t> bytes;
  size_t at = 0;
};

// Unlike PngRead, a short read returns fewer bytes and leaves giflib to report the truncated file.
int GifRead(GifFileType* gif, GifByteType* out, int count) {
  auto* input = static_cast<GifInput*>(gif->UserData);
  const size_t n = std::min(static_cast<size_t>(count), input->bytes.size() - input->at);
  std::memcpy(out, input->bytes.data() + input->at, n);
  input->at += n;
  return static_cast<int>(n);
}

// Lets the unique_ptr close the GIF on every exit from DecodeGifFile, including the exits through
// Refuse; the close's error code is ignored.
struct GifCloser {
  void operator()(GifFileType* gif) const {
    int ignored = 0;
    DGifCloseFile(gif, &ignored);
  }
};

// giflib's text for an error code; it has none for a code outside its table (a damaged file
// can leave one behind), and then the code itself is named.
std::string GifErrorText(int code) {
  const char* text = GifErrorString(code);
  return text != nullptr ? text : "error " + std::to_string(code);
}

IndexedImage DecodeGifFile(std::span<const uint8_t> file, const PictureName& name) {
  GifInput input{file};
  int error = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&input, GifRead, &error));
  const auto refuse = [&](int code) {
    Refuse(name,
           std::string("is not a GIF file the builder can read (") + GifErrorText(code) + ")");
  };
  if (!gif) refuse(error);
  // Skips extension blocks and any other record until the first image descriptor, so only the
  // first frame is decoded; a file that ends before any image is refused.
  for (;;) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) refuse(gif->Error);
    if (record == TERMINATE_RECORD_TYPE) Refuse(name, "holds no image");
    if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) refuse(gif->Error);
      while (block != nullptr) {
        if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) refuse(gif->Error);
      }
      continue;
    }
    if (record != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR) refuse(gif->Error);
    break;
  }
  const GifImageDesc& desc = gif->Image;
  // A local colour table takes the place of the global one for this image.
  const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
  if (map == nullptr) Refuse(name, "has no colour table");
  if (desc.Width <= 0 || desc.Height <= 0 || desc.Width > static_cast<int>(kMaxSide) ||
      desc.Height > static_cast<int>(kMaxSide)) {
    Refuse(name, "is " + Size(desc.Width, desc.Height) + ", not a size a picture can have");
  }
  IndexedImage image;
  image.width = desc.Width;
  image.height = desc.Height;
  // GIF pixels are already palette numbers, so the table is copied in file order.
  image.numbered_by_file = true;
  for (int i = 0; i < map->ColorCount; ++i) {
    image.palette.push_back(Rgb{map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue});
  }
  image.pixels.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
  const auto read_row = [&](int y) {
    if (DGifGetLine(gif.get(), image.pixels.data() + static_cast<size_t>(y * image.width),
                    image.width) == GIF_ERROR) {
      refuse(gif->Error);
    }
  };
  if (desc.Interlace) {
    // The interlace passes store rows 0, 8, 16, ..., then 4, 12, ..., then 2, 6, 10, ..., then the
    // odd rows, so each line giflib returns goes to its own row.
    constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
      for (int y = kStart[pass]; y < image.height; y += kStep[pass]) read_row(y);
    }
  } else {
    for (int y = 0; y < image.height; ++y) read_row(y);
  }
  // A colour table can be smaller than the pixel code range, so a 4-colour table with a pixel of 7
  // must be caught here.
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (image.At(x, y) >= image.palette.size()) {
        Refuse(name, "uses colour " + std::to_string(image.At(x, y)) + " at " + Position(x, y) +
                         ", which its colour table of " + std::to_string(image.palette.size()) +
                         " colours does not have");
      }
    }
  }
  return image;
}

bool IsGif(std::span<const uint8_t> file) {
  return file.size() >= 6 &&
         (std::memcmp(file.data(), "GIF87a", 6) == 0 || std::memcmp(file.data(), "GIF89a", 6) == 0);
}

bool IsPng(std::span<const uint8_t> file) {
  static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return file.size() >= 8 && std::memcmp(file.data(), kSignature, 8) == 0;
}

bool IsScreenSize(int width, int height) {
  return (width == 320 && height == 200) || (width == 320 && height == 240) ||
         (width == 640 && height == 480);
}

// A little-endian 16-bit word, as GIF stores its sizes; the caller has checked that both bytes are
// inside the file.
int WordAt(std::span<const uint8_t> file, size_t at) {
  return file[at] | file[at + 1] << 8;
}

// Appends the encoded bytes to the vector given to EGifOpen.
int GifWrite(GifFileType* gif, const GifByteType* bytes, int count) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), bytes, bytes + count);
  return count;
}

}  // namespace

// The choice rests on the signature bytes, not on the file's name.
IndexedImage DecodePicture(std::span<const uint8_t> file, const PictureName& name) {
  if (IsGif(file)) return DecodeGifFile(file, name);
  if (IsPng(file)) return DecodePng(file, name);
  Refuse(name, "is neither a PNG nor a GIF file");
}

// True only for a GIF whose first block after the global colour table is an image descriptor the
// reader takes directly, so an extension block there gives false. The screen descriptor ends at
// byte 13 and the table holds 3 * 2^bits bytes; the descriptor then has its width at +5, height at
// +7, flags at +9 and minimum code size at +10. Flags 0xF7 give 8 bits, a 768-byte table and the
// descriptor at byte 781.
bool ReaderShowsAsItIs(std::span<const uint8_t> file) {
  if (!IsGif(file) || file.size() < 13) return false;
  const uint8_t flags = file[10];
  if ((flags & 0x80) == 0) return false;  // no global colour table
  const int table_bits = (flags & 7) + 1;
  const size_t image = 13 + 3 * (size_t{1} << table_bits);
  if (file.size() < image + 11 || file[image] != 0x2C) return false;
  if (!IsScreenSize(WordAt(file, image + 5), WordAt(file, image + 7))) return false;
  const uint8_t image_flags = file[image + 9];
  if ((image_flags & 0xC0) != 0) return false;  // a local colour table, or interlaced
  // The reader takes every code up to the table's last colour for a pixel, so the codes of the
  // image must start above the table: a minimum code size of at least the table's bits.
  const int code_size = file[image + 10];
  return code_size >= std::max(2, table_bits) && code_size <= 8;
}

std::vector<uint8_t> EncodeReaderGif(const IndexedImage& image) {
  // bits is the smallest count, at least 1, with 2^bits entries covering the palette: a 5-colour
  // palette gives 3 bits and an 8-entry table padded with black.
  int bits = 1;
  while ((size_t{1} << bits) < image.palette.size()) ++bits;
  std::vector<GifColorType> colours(size_t{1} << bits, GifColorType{0, 0, 0});
  for (size_t i = 0; i < image.palette.size(); ++i) {
    colours[i] = GifColorType{image.palette[i].r, image.palette[i].g, image.palette[i].b};
  }
  std::vector<uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, GifWrite, &error);
  if (gif == nullptr) Fail("GIF", "cannot be written: " + GifErrorText(error));
  ColorMapObject* map = GifMakeMapObject(static_cast<int>(colours.size()), colours.data());
  // false selects the GIF87a header, since the file carries no extensions.
  EGifSetGifVersion(gif, false);
  // ok carries the first failure through the remaining steps, so the map is still freed and the
  // file still closed before the error is reported.
  bool ok = map != nullptr &&
            EGifPutScreenDesc(gif, image.width, image.height, bits, 0, map) != GIF_ERROR &&
            EGifPutImageDesc(gif, 0, 0, image.width, image.height, false, nullptr) != GIF_ERROR;
  std::vector<GifPixelType> row(static_cast<size_t>(image.width));
  for (int y = 0; ok && y < image.height; ++y) {
    std::copy_n(image.pixels.begin() + y * image.width, image.width, row.begin());
    ok = EGifPutLine(gif, row.data(), image.width) != GIF_ERROR;
  }
  GifFreeMapObject(map);
  if (EGifCloseFile(gif, &error) == GIF_ERROR || !ok) {
    Fail("GIF", "cannot be written: the encoder failed");
  }
  return out;
}

std::vector<uint8_t> ReaderPicture(std::span<const uint8_t> file, const PictureName& name,
                                   PictureRole role) {
  const IndexedImage image = DecodePicture(file, name);
  // The intro must be 320 x 200 with a palette, because it is read by colour number, and its
  // top-left area may use only the grey range from kIntroFirstGrey to kIntroLastGrey. Other roles
  // need one of the three screen sizes.
  if (role == PictureRole::kIntro) {
    if (image.width != 320 || image.height != 200) {
      Refuse(name, "is " + Size(image.width, image.height) + "; the intro picture is 320 x 200");
    }
    if (!image.numbered_by_file) {
      Refuse(name,
             "is a true-colour PNG; the intro reads its faces by colour number, so its picture "
             "must have a palette (a PNG with a palette, or a GIF) in which colours 128 to 231 "
             "are the intro's greys");
    }
    for (int y = 0; y < kIntroAreaHeight; ++y) {
      for (int x = 0; x < kIntroAreaWidth; ++x) {
        const int colour = image.At(x, y);
        if (colour < kIntroFirstGrey || colour > kIntroLastGrey) {
          Refuse(name, "has colour " + std::to_string(colour) + " at " + Position(x, y) +
                           "; the intro's faces (the top-left 270 x 180 pixels) use only its "
                           "greys, colours 128 to 231");
        }
      }
    }
  } else if (!IsScreenSize(image.width, image.height)) {
    Refuse(name, "is " + Size(image.width, image.height) +
                     "; the reader shows pictures of 320 x 200, 320 x 240 and 640 x 480");
  }
  // A GIF the reader takes as it is goes on byte for byte; anything else, including every PNG, is
  // re-encoded.
  if (ReaderShowsAsItIs(file)) return std::vector<uint8_t>(file.begin(), file.end());
  return EncodeReaderGif(image);
}

TitleLetterImages TitleLettersFromStrip(std::span<const uint8_t> file, const PictureName& name) {
  const IndexedImage strip = DecodePicture(file, name);
  if (strip.width != kLetterStripWidth || strip.height != skarnvale::kTitleLetterHeight) {
    Refuse(name, "is " + Size(strip.width, strip.height) +
                     "; the title letters are a strip of 512 x 39 pixels");
  }
  if (!strip.numbered_by_file) {
    Refuse(name,
           "is a true-colour PNG; the title letters are drawn by colour number, so the strip "
           "must have a palette (a PNG with a palette, or a GIF): 0 the background, 1 to 111 "
           "the intro's reds, yellows and whites");
  }
  // Filled in order: for each letter, its width and height as two little-endian 16-bit words, then
  // its pixels row by row, width bytes per row.
  TitleLetterImages letters{};
  size_t at = 0;
  // The letters sit side by side in the strip; left is the current letter's first column, advanced
  // by its width from kTitleLetterWidths.
  int left = 0;
  for (int k = 0; k < skarnvale::kTitleLetterCount; ++k) {
    const int width = skarnvale::kTitleLetterWidths[static_cast<size_t>(k)];
    for (const int word : {width, skarnvale::kTitleLetterHeight}) {
      // Low byte first: a height of 39 is written as 0x27, 0x00.
      letters[at++] = static_cast<uint8_t>(word & 0xFF);
      letters[at++] = static_cast<uint8_t>(word >> 8);
    }
    for (int y = 0; y < strip.height; ++y) {
      for (int x = left; x < left + width; ++x) {
        const uint8_t colour = strip.At(x, y);
        // Colour 0 is the background, so only numbers above kLetterLastColour are refused.
        if (colour > kLetterLastColour) {
          Refuse(name, "has colour " + std::to_string(colour) + " at " + Position(x, y) +
                           " (letter " + std::to_string(k + 1) +
                           "); the title letters use colours 1 to 111 and 0 for the background");
        }
        letters[at++] = colour;
      }
    }
    left += width;
  }
  return letters;
}

}  // namespace issue_builder
