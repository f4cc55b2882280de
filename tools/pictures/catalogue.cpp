/*
 * Pairs each sample picture's output file name with the function that paints it.
 */
#include "pictures/pictures.h"

namespace pictures {

const std::vector<SamplePicture>& SamplePictures() {
  // Built once, on the first call; every later call returns this same list.
  static const std::vector<SamplePicture> pictures = {
      {"letters.png", TitleLetterStrip}, {"intro.png", IntroFaces},
      {"title.png", HarbourAtNight},     {"closing.png", QuayAtSunset},
      {"party-hall.png", PartyHall},     {"tessellate.png", TessellateFrame},
      {"fades.png", FadeDiagram},        {"club-card.png", ClubCard},
  };
  return pictures;
}

}  // namespace pictures
