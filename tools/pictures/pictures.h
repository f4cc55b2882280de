// The pictures of the sample issue and of the test issue, each made by one function from code
// alone, so that running the generator again gives the same pictures.
#pragma once

#include "pictures/canvas.h"

namespace pictures {

// The sample issue.
IndexedImage TitleLetterStrip();  // 512x39: "SKARNVALE", a star, "ISSUE7"
IndexedImage IntroFaces();        // 320x200: six 88x88 faces in the intro's greys
IndexedImage HarbourAtNight();    // 320x200: the title picture
IndexedImage QuayAtSunset();      // 320x200: the closing picture
IndexedImage PartyHall();         // 640x480: Warehouse Four under the sail screen
IndexedImage TessellateFrame();   // 320x240: the paper city of the demo Tessellate
IndexedImage FadeDiagram();       // 320x200: a palette fading in steps, and its arithmetic
IndexedImage ClubCard();          // 320x200: the readers' club card

// The sample issue's pictures by file name, in issue/pictures.
struct SamplePicture {
  const char* file;
  IndexedImage (*make)();
};
const std::vector<SamplePicture>& SamplePictures();

// The test issue: plain patterns that tests can predict pixel by pixel (test_pictures.cpp).
struct TestPicture {
  const char* file;  // relative to the test issue's folder
  IndexedImage image;
  bool as_gif;  // written as a GIF (stored byte for byte) rather than a PNG (converted)
};
std::vector<TestPicture> TestIssuePictures();

}  // namespace pictures
