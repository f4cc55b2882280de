// Makes the issues' sound effects from code:
//   effects sample DIR   the sample issue's effects, as WAV files in DIR (issue/sounds)
//   effects test DIR     the test issue's effects in DIR (tests/fixtures/test_issue)
// The effects are made once and kept with the issues; making them again gives the same samples.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "effects/effects.h"
#include "issue_builder/build_error.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() < 2 || (args[0] != "sample" && args[0] != "test")) {
    std::cerr << "usage: effects sample|test DIR [EFFECT...]\n";
    return 2;
  }
  const std::filesystem::path dir = args[1];
  try {
    if (args[0] == "sample") {
      std::filesystem::create_directories(dir);
      for (const effects::SampleEffect& effect : effects::SampleEffects()) {
        if (args.size() > 2 && std::find(args.begin() + 2, args.end(), effect.file) == args.end()) {
          continue;
        }
        issue_builder::WriteFileAtomically(dir / effect.file,
                                           effects::EncodeMixerWav(effect.make()));
      }
      return 0;
    }
    for (const effects::TestEffect& effect : effects::TestEffects()) {
      const std::filesystem::path path = dir / effect.file;
      std::filesystem::create_directories(path.parent_path());
      issue_builder::WriteFileAtomically(path, effects::TestEffectFile(effect));
    }
  } catch (const std::exception& error) {
    std::cerr << error.what() << '\n';
    return 1;
  }
  return 0;
}
