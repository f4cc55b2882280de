// Makes the issues' pictures from code:
//   pictures sample DIR   the sample issue's pictures, as PNG files in DIR (issue/pictures)
//   pictures test DIR     the test issue's pictures in DIR (tests/fixtures/test_issue)
// The pictures are made once and kept with the issue; making them again gives the same pixels.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "issue_builder/build_error.h"
#include "pictures/pictures.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() < 2 || (args[0] != "sample" && args[0] != "test")) {
    std::cerr << "usage: pictures sample|test DIR [PICTURE...]\n";
    return 2;
  }
  const std::filesystem::path dir = args[1];
  try {
    if (args[0] == "sample") {
      std::filesystem::create_directories(dir);
      for (const pictures::SamplePicture& picture : pictures::SamplePictures()) {
        if (args.size() > 2 &&
            std::find(args.begin() + 2, args.end(), picture.file) == args.end()) {
          continue;
        }
        pictures::WritePng(picture.make(), (dir / picture.file).string());
      }
      return 0;
    }
    for (const pictures::TestPicture& picture : pictures::TestIssuePictures()) {
      const std::filesystem::path path = dir / picture.file;
      std::filesystem::create_directories(path.parent_path());
      if (picture.as_gif) {
        issue_builder::WriteFileAtomically(path, issue_builder::EncodeReaderGif(picture.image));
      } else {
        pictures::WritePng(picture.image, path.string());
      }
    }
  } catch (const std::exception& error) {
    std::cerr << error.what() << '\n';
    return 1;
  }
  return 0;
}
