// The issue builder's pictures on any bytes, PNG or GIF: read, and made what the reader shows
// (as a shown picture and as the intro's), and read as the title letters' strip. Refusals are
// BuildErrors.
#include <cstddef>
#include <cstdint>
#include <span>

#include "issue_builder/build_error.h"
#include "issue_builder/picture_source.h"

using namespace issue_builder;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> file(data, size);
  const PictureName name{"issue.txt:1", "picture"};
  try {
    DecodePicture(file, name);
  } catch (const BuildError&) {
  }
  ReaderShowsAsItIs(file);
  for (PictureRole role : {PictureRole::kShown, PictureRole::kIntro}) {
    try {
      ReaderPicture(file, name, role);
    } catch (const BuildError&) {
    }
  }
  try {
    TitleLettersFromStrip(file, name);
  } catch (const BuildError&) {
  }
  return 0;
}
