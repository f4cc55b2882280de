// The tune compiler on any text. A tune it compiles is one the player can play: its file is
// written as well. Refusals are TuneErrors.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tune_compiler/tune_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    const tune_compiler::Tune tune = tune_compiler::CompileTune(
        std::string_view(reinterpret_cast<const char*>(data), size), "tune.tune");
    tune_compiler::TuneFile(tune);
  } catch (const tune_compiler::TuneError&) {
  }
  return 0;
}
