// Pictures as the reader shows them, made from the PNG and GIF files an editor gives.
//
// The reader decodes a GIF straight into one of its three screen modes, so it only shows a GIF
// of a certain form: GIF87a or GIF89a, a global colour table, the image descriptor right after
// that table (no extension block in between), no local colour table, not interlaced, a minimum
// code size that covers the table, and 320x200, 320x240 or 640x480 pixels. A GIF of that form
// is stored byte for byte; any other GIF or PNG whose pixels are fine is converted into one.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "display/title_letters.h"

namespace issue_builder {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// An image of at most 256 colours: a colour number per pixel, rows from the top.
struct IndexedImage {
  int width = 0;
  int height = 0;
  std::vector<Rgb> palette;     // colour number -> colour; every pixel's number is below its size
  std::vector<uint8_t> pixels;  // width x height
  // The colour numbers are the file's own (a palette PNG, a GIF), not given by the builder to
  // the colours of a true-colour PNG in the order they first appear.
  bool numbered_by_file = false;

  uint8_t At(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

// Where a picture is named and what the editor called it, for messages:
// "PLACE: NAME is ...", PLACE being "issue.txt:LINE".
struct PictureName {
  std::string place;
  std::string name;
};

// Reads a PNG or a GIF (told apart by their first bytes): a GIF's first image, in its own
// colour numbers. Refused: another kind of file, a damaged one, more than 256 colours, pixels
// that are not fully opaque (PNG), a colour number that the colour table does not have.
IndexedImage DecodePicture(std::span<const uint8_t> file, const PictureName& name);

// A GIF the reader can show byte for byte (see the top of this file), pixels aside.
bool ReaderShowsAsItIs(std::span<const uint8_t> file);

// The image as a GIF the reader can show: GIF87a, a global colour table of the smallest power
// of two that holds the palette (at least 2), nothing between the table and the image.
std::vector<uint8_t> EncodeReaderGif(const IndexedImage& image);

// What the picture is for: the intro also reads its faces from the picture's colour numbers.
enum class PictureRole { kShown, kIntro };

// The intro shows six 88x88 faces taken from the top-left 270x180 pixels of its picture, by
// colour number, with its own palette: a warm grey ramp from colour 128 (lightest) to 231
// (black). Every one of those 270x180 pixels must be one of those greys.
constexpr int kIntroAreaWidth = 270;
constexpr int kIntroAreaHeight = 180;
constexpr int kIntroFirstGrey = 128;
constexpr int kIntroLastGrey = 231;

// The picture as it is stored in the archive: the file itself when the reader shows it as it
// is, else the converted image. Refused: a size other than 320x200, 320x240 and 640x480; for
// the intro, any size but 320x200, colour numbers not the file's own, faces not in the greys.
std::vector<uint8_t> ReaderPicture(std::span<const uint8_t> file, const PictureName& name,
                                   PictureRole role);

// The intro's sixteen title letters from a strip of 512x39 pixels (the letters side by side in
// their fixed widths), in the file's own colour numbers: 0 the background, 1..111 the intro's
// red-yellow-white ramp. Out: the compiled-in form, each letter a 16-bit width, a 16-bit
// height and its rows.
constexpr int kLetterStripWidth = 512;
constexpr int kLetterLastColour = 111;
using TitleLetterImages = std::array<uint8_t, skarnvale::kTitleLettersBytes>;
TitleLetterImages TitleLettersFromStrip(std::span<const uint8_t> file, const PictureName& name);

}  // namespace issue_builder
