/*
 * Checks the picture generator against the pictures kept in the repository and against the built
 * test issue. The first test compares each kept picture with what the generator makes now. The
 * second measures the ink in each title letter's cell of the strip. The third builds the test
 * issue and decodes pictures from the archive at the offsets its layout and menu records give,
 * then probes single pixels and palette sizes.
 */
#include "pictures/pictures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "issue_builder/archive_layout.h"
#include "issue_builder/build_error.h"
#include "common/repository_files.h"

namespace pictures {
namespace {

using test_files::kRoot;
using test_files::ReadFile;

// The pictures kept with the issues are what the generator makes: running it again changes
// nothing, and a hand edit to a kept picture is noticed.
TEST(Pictures, TheKeptPicturesAreTheGeneratorsOwn) {
  for (const SamplePicture& picture : SamplePictures()) {
    SCOPED_TRACE(picture.file);
    const auto path = kRoot / "issue" / "pictures" / picture.file;
    // Sample pictures are compared after decoding, on width, height, pixels and palette.
    const IndexedImage kept = issue_builder::DecodePicture(ReadFile(path), {path.string(), ""});
    const IndexedImage made = picture.make();
    EXPECT_EQ(kept.width, made.width);
    EXPECT_EQ(kept.height, made.height);
    EXPECT_TRUE(kept.pixels == made.pixels);
    EXPECT_TRUE(kept.palette == made.palette);
  }
  for (const TestPicture& picture : TestIssuePictures()) {
    SCOPED_TRACE(picture.file);
    const auto path = kRoot / "tests" / "fixtures" / "test_issue" / picture.file;
    const std::vector<uint8_t> file = ReadFile(path);
    // GIF pictures must match the encoder's bytes exactly. Other pictures are compared only after
    // decoding, on pixels and palette, so another encoding of the same image still passes.
    if (picture.as_gif) {
      EXPECT_TRUE(file == issue_builder::EncodeReaderGif(picture.image));
    } else {
      const IndexedImage kept = issue_builder::DecodePicture(file, {path.string(), ""});
      EXPECT_TRUE(kept.pixels == picture.image.pixels);
      EXPECT_TRUE(kept.palette == picture.image.palette);
    }
  }
}

TEST(Pictures, EveryTitleLetterIsDrawnInItsCell) {
  const IndexedImage strip = TitleLetterStrip();
  // Cells sit side by side from x 0, each as wide as its entry in kTitleLetterWidths, so left is
  // the sum of the widths before it.
  int left = 0;
  for (const int width : skarnvale::kTitleLetterWidths) {
    int drawn = 0, hot = 0;
    for (int y = 0; y < strip.height; ++y) {
      for (int x = left; x < left + width; ++x) {
        drawn += strip.At(x, y) != 0;
        hot += strip.At(x, y) >= 64;  // yellow to white
      }
    }
    // Integer division sets the bar: a cell 10 wide needs more than 10 * 39 / 5 = 78 non-zero
    // pixels.
    EXPECT_GT(drawn, width * 39 / 5) << "the letter at x " << left;
    EXPECT_GT(hot, 20) << "the letter at x " << left;
    left += width;
  }
}

// What the comment on the test issue's [pictures] section promises the end-to-end tests.
TEST(Pictures, TheTestIssueHasAPictureOfEachKindWhereItsCommentSays) {
  const auto folder = kRoot / "tests" / "fixtures" / "test_issue";
  const issue_builder::BuiltIssue issue = issue_builder::BuildIssue(folder);
  // Decodes from the offset to the end of the archive, so DecodePicture has to find the picture's
  // own end. A non-positive offset fails the expectation, but the decode still runs.
  const auto picture = [&](int32_t offset) {
    EXPECT_GT(offset, 0);
    return issue_builder::DecodePicture(
        std::vector<uint8_t>(issue.archive.begin() + offset, issue.archive.end()), {"", ""});
  };
  const auto& layout = issue.layout_offsets;
  const IndexedImage title = picture(layout[skarnvale::kLayoutTitlePicture]);
  // The bottom-right pixel is expected to be 15 + 16 * 7 = 127.
  EXPECT_EQ(title.At(319, 199), 15 + 16 * 7);
  EXPECT_EQ(title.palette.size(), 128u);
  EXPECT_EQ(picture(layout[skarnvale::kLayoutClosingPicture]).At(100, 100), 300 % 256);
  const IndexedImage intro = picture(layout[skarnvale::kLayoutIntroPicture]);
  EXPECT_EQ(intro.At(89 * 2 + 87, 89 + 87), 128 + 16 * 5 + 7);
  EXPECT_EQ(intro.At(88, 5), 231);
  EXPECT_EQ(intro.At(270, 5), 0);
  EXPECT_EQ(picture(layout[skarnvale::kLayoutMemberFormPicture]).At(3, 150), 150);
  const skarnvale::MenuRecord root = skarnvale::DecodeMenuRecord(issue.root_record.data());
  // The root record's second item gives the offset of a 474-byte record, which is stored scrambled
  // in the archive.
  const std::vector<uint8_t> record(issue.archive.begin() + root.ItemOffset[1],
                                    issue.archive.begin() + root.ItemOffset[1] + 474);
  std::vector<uint8_t> descrambled = record;
  // Scramble is run over the stored bytes to get the readable record back, so this depends on
  // Scramble undoing itself.
  issue_builder::Scramble(descrambled);
  const skarnvale::MenuRecord five_three = skarnvale::DecodeMenuRecord(descrambled.data());
  const IndexedImage small = picture(five_three.ItemPicture[1]);
  EXPECT_EQ(small.palette.size(), 16u);
  EXPECT_EQ(small.At(45, 25), (2 + 1) % 16);
  const IndexedImage mode_x = picture(five_three.ItemPicture[2]);
  EXPECT_EQ(mode_x.height, 240);
  EXPECT_EQ(mode_x.At(319, 239), 255);
  const IndexedImage vesa = picture(five_three.ItemPicture[3]);
  EXPECT_EQ(vesa.width, 640);
  // Pixel index 65536 lands at x = 65536 % 640 = 256 and y = 65536 / 640 = 102. The expected value
  // is 256 / 40 + 16 * (102 / 30) = 6 + 48 = 54.
  EXPECT_EQ(vesa.At(65536 % 640, 65536 / 640), 256 / 40 + 16 * (102 / 30));
  // The fifth item's offset is 0, which picture() would reject, so it is checked here without
  // decoding.
  EXPECT_EQ(five_three.ItemPicture[4], 0);
  EXPECT_EQ(issue.title_letters[4], 6);  // letter 1's first pixel
}

}  // namespace
}  // namespace pictures
