// The issue builder's manifest reader on any text: a manifest it refuses is refused with a
// BuildError, never otherwise.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "issue_builder/build_error.h"
#include "issue_builder/manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    issue_builder::ParseManifest(std::string_view(reinterpret_cast<const char*>(data), size),
                                 "issue.txt");
  } catch (const issue_builder::BuildError&) {
  }
  return 0;
}
