/*
 * Checks the builder's picture handling. ReaderPicture keeps a GIF when it is already in the form
 * the reader shows and re-encodes any other accepted PNG or GIF. It refuses wrong sizes, too many
 * colours, transparency and damaged files with a message naming the manifest line and the file.
 * Gif and Png write test files through giflib and libpng in chosen forms, and Shown compares
 * images by the colours they show rather than by their colour numbers. Further tests cover the
 * intro picture's colour range, the title letters cut from one strip, the manifest's picture
 * lines, how LayOutIssue stores each picture file once and points the records at it, and the
 * source GeneratedSource writes for the letters.
 */
#include "issue_builder/picture_source.h"

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>

#include <string>
#include <vector>

#include "issue_builder/archive_layout.h"
#include "issue_builder/build_error.h"
#include "issue_builder/generated_source.h"
#include "common/repository_files.h"

namespace issue_builder {
namespace {

// An image whose pixels differ from place to place: colour (x / 7 + y / 5) mod `colours`.
IndexedImage Stripes(int width, int height, int colours) {
  // Pixel (x, y) gets colour (x / 7 + y / 5) mod colours, so the colour changes every 7 columns
  // and every 5 rows. Entry c has red c, so every palette entry is distinct.
  IndexedImage image{width, height, {}, {}, true};
  for (int c = 0; c < colours; ++c) {
    image.palette.push_back(
        Rgb{static_cast<uint8_t>(c), static_cast<uint8_t>(255 - c), static_cast<uint8_t>(c * 7)});
  }
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image.pixels.push_back(static_cast<uint8_t>((x / 7 + y / 5) % colours));
    }
  }
  return image;
}

// A GIF written by giflib in a form the reader may not show: interlaced, with an extension
// block before the image, with a local colour table instead of a global one, or with a table
// larger than its codes.
struct GifForm {
  bool interlaced = false;
  bool extension = false;
  bool local_table = false;
  int table_bits = 0;  // 0: as many bits as the palette needs
};

// This is giflib's output callback. UserData is the vector that EGifOpen was given, and returning
// count reports every byte as written.
int AppendGif(GifFileType* gif, const GifByteType* bytes, int count) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), bytes, bytes + count);
  return count;
}

std::vector<uint8_t> Gif(const IndexedImage& image, GifForm form) {
  int bits = form.table_bits;
  // Picks the smallest table that holds the palette, with at least 2 entries: 16 colours take 4
  // bits, 100 take 7 and 2 take 1.
  if (bits == 0) {
    bits = 1;
    while ((size_t{1} << bits) < image.palette.size()) ++bits;
  }
  // The table has 2^bits entries, so a palette shorter than that is padded with black.
  std::vector<GifColorType> colours(size_t{1} << bits, GifColorType{0, 0, 0});
  for (size_t i = 0; i < image.palette.size() && i < colours.size(); ++i) {
    colours[i] = GifColorType{image.palette[i].r, image.palette[i].g, image.palette[i].b};
  }
  std::vector<uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, AppendGif, &error);
  ColorMapObject* map = GifMakeMapObject(static_cast<int>(colours.size()), colours.data());
  // A true flag asks giflib for GIF89a, which the comment extension needs.
  EGifSetGifVersion(gif, form.extension);
  // The global table is written unless the form asks for a local one, in which case the image
  // descriptor carries it instead.
  EGifPutScreenDesc(gif, image.width, image.height, bits, 0, form.local_table ? nullptr : map);
  if (form.extension) {
    const GifByteType comment[] = "made elsewhere";
    EGifPutExtension(gif, COMMENT_EXT_FUNC_CODE, sizeof comment - 1, comment);
  }
  EGifPutImageDesc(gif, 0, 0, image.width, image.height, form.interlaced,
                   form.local_table ? map : nullptr);
  std::vector<GifPixelType> row(static_cast<size_t>(image.width));
  // put(y) writes image row y, and giflib takes rows in the order they are put.
  const auto put = [&](int y) {
    std::copy_n(image.pixels.begin() + y * image.width, image.width, row.begin());
    EGifPutLine(gif, row.data(), image.width);
  };
  if (form.interlaced) {
    // Interlaced GIFs store rows in four passes: every eighth row from 0, every eighth from 4,
    // every fourth from 2, then the odd rows.
    for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}}) {
      for (int y = start; y < image.height; y += step) put(y);
    }
  } else {
    for (int y = 0; y < image.height; ++y) put(y);
  }
  GifFreeMapObject(map);
  EGifCloseFile(gif, &error);
  return out;
}

// A PNG through libpng's simple writer: with the image's palette, or as true colour (RGBA,
// `alpha` for every pixel).
std::vector<uint8_t> Png(const IndexedImage& image, bool palette, uint8_t alpha = 255) {
  // This uses libpng's simplified API. The first call, with no buffer, only reports the size, and
  // the second writes into a buffer of that size.
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  std::vector<uint8_t> pixels, colours;
  for (const Rgb& c : image.palette) colours.insert(colours.end(), {c.r, c.g, c.b});
  // A colour-mapped PNG takes one index byte per pixel plus the palette as RGB triples, while RGBA
  // takes four bytes per pixel.
  if (palette) {
    png.format = PNG_FORMAT_RGB_COLORMAP;
    png.colormap_entries = static_cast<png_uint_32>(image.palette.size());
    pixels = image.pixels;
  } else {
    png.format = PNG_FORMAT_RGBA;
    for (const uint8_t p : image.pixels) {
      const Rgb& c = image.palette[p];
      pixels.insert(pixels.end(), {c.r, c.g, c.b, alpha});
    }
  }
  png_alloc_size_t size = 0;
  EXPECT_TRUE(png_image_write_to_memory(&png, nullptr, &size, 0, pixels.data(), 0,
                                        palette ? colours.data() : nullptr));
  std::vector<uint8_t> out(size);
  EXPECT_TRUE(png_image_write_to_memory(&png, out.data(), &size, 0, pixels.data(), 0,
                                        palette ? colours.data() : nullptr));
  out.resize(size);
  return out;
}

// These are the place and file that error messages name, as issue.txt:9 followed by pictures/a.
const PictureName kName{"issue.txt:9", "pictures/a"};

// The colour each pixel shows, whatever the colour numbers.
std::vector<Rgb> Shown(const IndexedImage& image) {
  std::vector<Rgb> colours;
  // at() throws on an index beyond the palette rather than reading past it.
  for (const uint8_t p : image.pixels) colours.push_back(image.palette.at(p));
  return colours;
}

TEST(PictureSource, KeepsAGifTheReaderShowsAndConvertsTheRest) {
  const IndexedImage small = Stripes(320, 200, 16), mode_x = Stripes(320, 240, 100);
  const IndexedImage vesa = Stripes(640, 480, 256), two = Stripes(320, 200, 2);
  const struct {
    const char* what;
    IndexedImage image;
    std::vector<uint8_t> file;
    bool kept;
  } cases[] = {
      {"16 colours", small, EncodeReaderGif(small), true},
      {"320x240", mode_x, EncodeReaderGif(mode_x), true},
      {"640x480", vesa, EncodeReaderGif(vesa), true},
      {"2 colours", two, EncodeReaderGif(two), true},
      {"interlaced", small, Gif(small, {.interlaced = true}), false},
      {"extension before the image", small, Gif(small, {.extension = true}), false},
      {"local colour table", small, Gif(small, {.local_table = true}), false},
      {"a table of 256 for 16 colours' codes", small, Gif(small, {.table_bits = 8}), true},
      {"PNG with a palette", vesa, Png(vesa, true), false},
      {"true-colour PNG", mode_x, Png(mode_x, false), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // kept compares the stored bytes with the input. Reader-encoded GIFs and the oversized table
    // pass through unchanged, while interlaced, extended and local-table GIFs and every PNG are
    // re-encoded.
    const std::vector<uint8_t> stored = ReaderPicture(c.file, kName, PictureRole::kShown);
    EXPECT_EQ(stored == c.file, c.kept);
    // Whatever the input, the stored file must be one the reader shows unchanged, with the same
    // size and shown colours.
    EXPECT_TRUE(ReaderShowsAsItIs(stored));
    const IndexedImage back = DecodePicture(stored, kName);
    EXPECT_EQ(back.width, c.image.width);
    EXPECT_EQ(back.height, c.image.height);
    EXPECT_EQ(Shown(back), Shown(c.image));
    // GIFs and the palette PNG carry colour numbers, which must survive re-encoding; the
    // true-colour PNG has none to keep.
    if (c.file[0] == 'G' || c.what == std::string("PNG with a palette")) {
      EXPECT_EQ(back.pixels, c.image.pixels);  // the file's own colour numbers are kept
    }
  }
  // The reader reads the image right after the table: GIF87a, a global table of 16 colours,
  // the descriptor, minimum code size 4.
  const std::vector<uint8_t> gif = EncodeReaderGif(small);
  EXPECT_EQ(std::string(gif.begin(), gif.begin() + 6), "GIF87a");
  // Byte 10 holds the screen descriptor's flags: 0x80 marks a global table, and size field 3 means
  // 2^(3+1) = 16 colours.
  EXPECT_EQ(gif[10] & 0x87, 0x83);
  // 13 bytes of header and screen descriptor plus 16 x 3 table bytes put the image separator,
  // 0x2C, at byte 61.
  EXPECT_EQ(gif[13 + 48], 0x2C);
  // Byte 9 of the image descriptor holds its flags, and zero means no local table and no
  // interlacing. Byte 10 is the LZW minimum code size.
  EXPECT_EQ(gif[13 + 48 + 9], 0);
  EXPECT_EQ(gif[13 + 48 + 10], 4);
}

TEST(PictureSource, RefusesWhatTheReaderCannotShowNamingFileAndLine) {
  // 257 colours cannot be numbered in a byte: the true-colour PNG is made by hand, row 0
  // holding 256 colours and the 257th at x 0, y 1.
  std::vector<uint8_t> rgba(320 * 200 * 4, 255);
  // The first 256 pixels have red equal to their index, so row 0 from x 0 to 255 holds 256
  // colours, pixel 0 being black. The rest are black except pixel 320 (x 0 of row 1), whose green
  // of 1 makes it the 257th colour.
  for (int i = 0; i < 320 * 200; ++i) {
    rgba[static_cast<size_t>(i) * 4] = static_cast<uint8_t>(i < 256 ? i : 0);
    rgba[static_cast<size_t>(i) * 4 + 1] = i == 320 ? 1 : 0;
    rgba[static_cast<size_t>(i) * 4 + 2] = 0;
  }
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = 320;
  png.height = 200;
  png.format = PNG_FORMAT_RGBA;
  // One megabyte is allowed as room, and afterwards size holds the number of bytes written.
  png_alloc_size_t size = 1 << 20;
  std::vector<uint8_t> colourful(size);
  ASSERT_TRUE(png_image_write_to_memory(&png, colourful.data(), &size, 0, rgba.data(), 0, nullptr));
  colourful.resize(size);

  IndexedImage beyond = Stripes(320, 200, 2);
  // A 2-colour palette gives a 1-bit table, so colour 3 at x 3, y 5 lies beyond it.
  beyond.pixels[5 * 320 + 3] = 3;  // the encoder's codes reach 3; the table has 2 colours

  // A valid reader GIF with 4 colours, cut to its first 200 bytes below.
  const std::vector<uint8_t> gif = EncodeReaderGif(Stripes(320, 200, 4));
  const struct {
    const char* what;
    std::vector<uint8_t> file;
    std::string message;
  } cases[] = {
      {"size", Png(Stripes(321, 200, 4), true),
       "issue.txt:9: pictures/a is 321 x 200 pixels; the reader shows pictures of 320 x 200, "
       "320 x 240 and 640 x 480"},
      {"small", EncodeReaderGif(Stripes(320, 199, 4)), "pictures/a is 320 x 199 pixels;"},
      {"colours", colourful,
       "issue.txt:9: pictures/a has more than 256 colours (the 257th at x 0, y 1)"},
      {"transparent", Png(Stripes(320, 200, 4), false, 128),
       "issue.txt:9: pictures/a has transparent pixels (the first at x 0, y 0)"},
      {"beyond the table", Gif(beyond, {}),
       "issue.txt:9: pictures/a uses colour 3 at x 3, y 5, which its colour table of 2 colours "
       "does not have"},
      {"text",
       {'h', 'e', 'l', 'l', 'o'},
       "issue.txt:9: pictures/a is neither a PNG nor a GIF file"},
      {"cut GIF", std::vector<uint8_t>(gif.begin(), gif.begin() + 200),
       "issue.txt:9: pictures/a is not a GIF file the builder can read"},
      // A damaged GIF that leaves giflib an error code it has no text for (found by fuzzing).
      {"GIF error without text",
       test_files::ReadFile(test_files::kRoot /
                            "tests/fuzz/regressions/picture/gif-error-code-without-text"),
       "issue.txt:9: pictures/a is not a GIF file the builder can read (error "},
      {"cut PNG",
       [] {
         // Half a PNG keeps its start but loses the rest of its data.
         auto file = Png(Stripes(320, 200, 4), true);
         file.resize(file.size() / 2);
         return file;
       }(),
       "issue.txt:9: pictures/a is not a PNG file the builder can read"},
  };
  for (const auto& c : cases) {
    try {
      ReaderPicture(c.file, kName, PictureRole::kShown);
      ADD_FAILURE() << c.what << " accepted";
    } catch (const BuildError& error) {
      // Messages are matched as substrings, so a case may give only part of its message.
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos)
          << c.what << ": " << error.what() << "\nwanted: " << c.message;
    }
  }
}

// The intro takes its six faces by colour number from the top-left 270x180 pixels.
TEST(PictureSource, TheIntroPictureKeepsItsFacesInTheIntrosGreys) {
  // All 256 palette entries are zero, so only colour numbers tell pixels apart, and the background
  // is colour 5.
  IndexedImage intro{320, 200, std::vector<Rgb>(256), std::vector<uint8_t>(320 * 200, 5), true};
  // The face pixels use 128 + (x + y) mod 104, which stays within colours 128 to 231.
  for (int y = 0; y < 180; ++y) {
    for (int x = 0; x < 270; ++x)
      intro.pixels[static_cast<size_t>(y * 320 + x)] = static_cast<uint8_t>(128 + (x + y) % 104);
  }
  const std::vector<uint8_t> fine = Png(intro, true);
  const std::vector<uint8_t> stored = ReaderPicture(fine, kName, PictureRole::kIntro);
  // The intro keeps the picture's colour numbers.
  EXPECT_EQ(DecodePicture(stored, kName).pixels, intro.pixels);
  // Outside the faces anything goes; the same picture is fine anywhere else too.
  EXPECT_EQ(ReaderPicture(fine, kName, PictureRole::kShown), stored);

  const auto refused = [&](const std::vector<uint8_t>& file) -> std::string {
    try {
      ReaderPicture(file, kName, PictureRole::kIntro);
    } catch (const BuildError& error) {
      return error.what();
    }
    return "(accepted)";
  };
  // Each wrong pixel is one step outside the greys at a corner of the face area (127 at 0, 0 and
  // 232 at 269, 179), or colour 0 inside it.
  for (const auto& [x, y, colour] : {std::tuple{0, 0, 127}, {269, 179, 232}, {88, 40, 0}}) {
    IndexedImage wrong = intro;
    wrong.pixels[static_cast<size_t>(y * 320 + x)] = static_cast<uint8_t>(colour);
    EXPECT_EQ(refused(Png(wrong, true)),
              "issue.txt:9: pictures/a has colour " + std::to_string(colour) + " at x " +
                  std::to_string(x) + ", y " + std::to_string(y) +
                  "; the intro's faces (the top-left 270 x 180 pixels) use only its greys, "
                  "colours 128 to 231");
  }
  // A true-colour PNG is refused for the intro even though it shows the same colours.
  EXPECT_NE(refused(Png(intro, false)).find("pictures/a is a true-colour PNG; the intro reads"),
            std::string::npos);
  // The intro accepts only 320 x 200, even though 320 x 240 is accepted for shown pictures.
  EXPECT_NE(refused(EncodeReaderGif(Stripes(320, 240, 4)))
                .find("pictures/a is 320 x 240 pixels; the intro picture is 320 x 200"),
            std::string::npos);
}

TEST(PictureSource, TitleLettersComeFromTheStripInTheirWidths) {
  // The strip is 512 x 39 with colour (x + y) mod 112, so colours 0 to 111 all occur.
  IndexedImage strip{512, 39, std::vector<Rgb>(112), std::vector<uint8_t>(512 * 39, 0), true};
  for (int y = 0; y < 39; ++y) {
    for (int x = 0; x < 512; ++x)
      strip.pixels[static_cast<size_t>(y * 512 + x)] = static_cast<uint8_t>((x + y) % 112);
  }
  // Each letter is a 4-byte header, with width then height as little-endian 16-bit words, followed
  // by its pixels row by row.
  const TitleLetterImages letters = TitleLettersFromStrip(Png(strip, true), kName);
  // Letter 1: 28 x 39 from x 0; letter 2: 32 x 39 from x 28, its bytes after letter 1's.
  EXPECT_EQ(std::vector<uint8_t>(letters.begin(), letters.begin() + 6),
            (std::vector<uint8_t>{28, 0, 39, 0, 0, 1}));
  // Letter 2 starts after letter 1's 4 header bytes and 28 x 39 = 1092 pixels, at byte 1096, and
  // its first pixel (x 28 of row 0) is colour 28.
  const size_t second = 4 + 28 * 39;
  EXPECT_EQ(std::vector<uint8_t>(letters.begin() + second, letters.begin() + second + 5),
            (std::vector<uint8_t>{32, 0, 39, 0, 28}));
  // Letter 2's last pixel, column 31 of row 38, is strip x 28 + 31 = 59, so its colour is (59 +
  // 38) mod 112 = 97.
  EXPECT_EQ(letters[second + 4 + 32 * 38 + 31], (28 + 31 + 38) % 112);
  // The last letter, 31 wide, ends at x 511 of the last row.
  EXPECT_EQ(letters.back(), (511 + 38) % 112);

  const auto refused = [&](const std::vector<uint8_t>& file) -> std::string {
    try {
      TitleLettersFromStrip(file, kName);
    } catch (const BuildError& error) {
      return error.what();
    }
    return "(accepted)";
  };
  // Colour 112 needs a bigger palette, and x 40 falls in letter 2, which spans x 28 to 59.
  IndexedImage bright = strip;
  bright.palette.resize(256);
  bright.pixels[3 * 512 + 40] = 112;
  EXPECT_EQ(refused(Png(bright, true)),
            "issue.txt:9: pictures/a has colour 112 at x 40, y 3 (letter 2); the title letters "
            "use colours 1 to 111 and 0 for the background");
  // A strip one row too tall is refused, because the strip must be exactly 512 x 39.
  EXPECT_EQ(refused(Png(Stripes(512, 40, 4), true)),
            "issue.txt:9: pictures/a is 512 x 40 pixels; the title letters are a strip of 512 x "
            "39 pixels");
  EXPECT_NE(refused(Png(Stripes(512, 39, 4), false)).find("is a true-colour PNG"),
            std::string::npos);
}

TEST(PictureSource, PicturesAreStoredPlainOnceWhereTheRecordsAndOffsetsPoint) {
  const Manifest manifest = ParseManifest(
      "[menu root]\nscreen = root.txt\ncolumns = 9 9\ntop = 14\nleft = 9 30\nright = 47 31\n"
      "item = reserved 99\npicture = a.gif\nitem = reserved 99\nitem = reserved 11\n"
      "picture = ./b.gif\n" +
          [] {
            std::string rest;
            for (int i = 0; i < 15; ++i) rest += "item = reserved 99\n";
            return rest;
          }() +
          "[pictures]\ntitle = b.gif\nclosing = c.gif\nintro = a.gif\nmember = c.gif\n"
          "letters = l.gif\n",
      "issue.txt");
  EXPECT_EQ(manifest.layout_pictures[skarnvale::kLayoutTitlePicture].file, "b.gif");
  EXPECT_EQ(manifest.title_letters.file, "l.gif");
  EXPECT_EQ(manifest.title_letters.line, 32);
  // These are small files of 2, 3 and 1 bytes, and only their bytes and sizes are checked.
  const PictureFiles pictures = {{"a.gif", {'A', 1}}, {"b.gif", {'B', 2, 2}}, {"c.gif", {'C'}}};
  Screen screen;
  screen.cells.assign(22 * 160, ' ');
  const BuiltIssue issue = LayOutIssue(manifest, {{"root", {"root.txt", screen}}}, {}, pictures);
  const skarnvale::MenuRecord root = skarnvale::DecodeMenuRecord(issue.root_record.data());
  // Returns size bytes of the archive, starting at offset.
  const auto stored = [&](int32_t offset, size_t size) {
    return std::vector<uint8_t>(issue.archive.begin() + offset,
                                issue.archive.begin() + offset + static_cast<long>(size));
  };
  const auto& layout = issue.layout_offsets;
  EXPECT_EQ(stored(layout[skarnvale::kLayoutMemberFormPicture], 1), pictures.at("c.gif"));
  EXPECT_EQ(stored(layout[skarnvale::kLayoutTitlePicture], 3), pictures.at("b.gif"));
  // closing and member both name c.gif, so both point at its single stored copy.
  EXPECT_EQ(layout[skarnvale::kLayoutClosingPicture], layout[skarnvale::kLayoutMemberFormPicture]);
  EXPECT_EQ(stored(layout[skarnvale::kLayoutIntroPicture], 2), pictures.at("a.gif"));
  // Item 1's a.gif is the same file as the intro, so the record points at the intro's copy. Item 2
  // has no picture and gets 0.
  EXPECT_EQ(root.ItemPicture[1], layout[skarnvale::kLayoutIntroPicture]);
  EXPECT_EQ(root.ItemPicture[2], 0);
  EXPECT_EQ(root.ItemPicture[3], layout[skarnvale::kLayoutTitlePicture]);
  // The three files once each, plain, between the screen and the settings record.
  EXPECT_EQ(issue.archive.size(), 22u * 160 + 1 + 3 + 2 + 7 + 8);
}

TEST(PictureSource, ReadsThePictureLinesAndRefusesTheirMistakes) {
  const std::string root =
      "[menu root]\nscreen = root.txt\ncolumns = 9 9\ntop = 14\nleft = 9 30\n"
      "right = 47 31\n";
  std::string items;
  for (int i = 0; i < 18; ++i) items += "item = reserved 99\n";
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {root + "picture = a.gif\n" + items,
       "issue.txt:7: picture = FILE gives the item line above it a picture, but there is none"},
      {root + "item = exit\npicture = a.gif\npicture = b.gif\n" + items,
       "issue.txt:9: the item on line 7 already has a picture (line 8)"},
      {root + "item = exit\npicture =\n" + items, "issue.txt:8: picture needs a file name"},
      {root + items + "[pictures]\ntitel = a.gif\n",
       "issue.txt:26: unknown key \"titel\" ([pictures] has title, closing, intro, letters and "
       "member)"},
      {root + items + "[pictures]\nintro = a.gif\nintro = b.gif\n",
       "issue.txt:27: intro is given twice (first on line 26)"},
      {root + items + "[pictures]\n[pictures]\n",
       "issue.txt:26: [pictures] is already given on line 25"},
      {root + items + "[pictures]\nitem = exit\n", "issue.txt:26: unknown key \"item\""},
  };
  for (const auto& c : cases) {
    try {
      ParseManifest(c.text, "issue.txt");
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const BuildError& error) {
      EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u)
          << error.what() << "\nwanted: " << c.message;
    }
  }
}

TEST(PictureSource, AnIssueNamesThePicturesTheReaderAlwaysShows) {
  const std::string root =
      "[menu root]\nscreen = root.txt\ncolumns = 9 9\ntop = 14\nleft = 9 30\n"
      "right = 47 31\n";
  std::string items = "item = reserved 11\n";
  for (int i = 0; i < 17; ++i) items += "item = reserved 99\n";
  const std::string all = "title = t.gif\nclosing = t.gif\nintro = t.gif\nletters = l.gif\n";
  const struct {
    std::string pictures;
    std::string message;
  } cases[] = {
      {"closing = t.gif\nintro = t.gif\nletters = l.gif\n",
       "issue.txt: the issue has no title picture, which the reader always shows; name it in "
       "[pictures] as title = FILE"},
      {"title = t.gif\nintro = t.gif\nletters = l.gif\n", "the issue has no closing picture"},
      {"title = t.gif\nclosing = t.gif\nletters = l.gif\n", "the issue has no intro picture"},
      {"title = t.gif\nclosing = t.gif\nintro = t.gif\n",
       "issue.txt: the issue has no title letters, which the intro always shows"},
      {all,
       "issue.txt:7: the member form shows the member-form picture when it closes, but the issue "
       "has none; name it in [pictures] as member = FILE"},
  };
  for (const auto& c : cases) {
    try {
      // The directory does not exist, so each case passes only if its missing name is reported
      // before any file is read.
      LoadPictures(ParseManifest(root + items + "[pictures]\n" + c.pictures, "issue.txt"),
                   "/nonexistent");
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const BuildError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos)
          << error.what() << "\nwanted: " << c.message;
    }
  }
}

TEST(PictureSource, TheGeneratedSourceDefinesTheTitleLetters) {
  BuiltIssue issue;
  // Letter 1's header holds width 28 at byte 0 and height 39 at byte 2, and byte 4 is its first
  // pixel.
  issue.title_letters[0] = 28;
  issue.title_letters[2] = 39;
  issue.title_letters[4] = 0x6F;
  issue.title_letters.back() = 0x2A;
  const std::string source = GeneratedSource(issue, "issue");
  // The source includes the letters' header and writes the bytes in hex, with a comment before
  // each letter giving its number and size.
  EXPECT_NE(source.find("#include \"display/title_letters.h\"\n"), std::string::npos);
  EXPECT_NE(source.find("const std::array<uint8_t, kTitleLettersBytes> TitleLetters = {\n"
                        "    // letter 1, 28 x 39\n"
                        "    0x1C, 0x00, 0x27, 0x00, 0x6F, 0x00,"),
            std::string::npos);
  // The last letter is number 16 and is 31 wide, and its final byte 0x2A closes the array.
  EXPECT_NE(source.find("    // letter 16, 31 x 39\n"), std::string::npos);
  EXPECT_NE(source.find(" 0x2A,\n};\n"), std::string::npos);
}

}  // namespace
}  // namespace issue_builder
