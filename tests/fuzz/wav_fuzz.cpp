// The issue builder's WAV reader on any bytes, and the conversion of what it reads into the
// mixer's samples. Refusals are BuildErrors.
#include <cstddef>
#include <cstdint>
#include <span>

#include "issue_builder/build_error.h"
#include "issue_builder/sound_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    issue_builder::MixerSamples(std::span<const uint8_t>(data, size), {"issue.txt:1", "sound.wav"});
  } catch (const issue_builder::BuildError&) {
  }
  return 0;
}
