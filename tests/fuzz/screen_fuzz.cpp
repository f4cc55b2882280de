// The issue builder's text screens on any bytes: the first byte picks the kind (.ans with its
// SAUCE record, .bin, .txt markup) and whether the screen is a menu's 25 rows or the tall page
// of the forms; a tall screen is then made into each kind of form item. Refusals are
// BuildErrors.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "issue_builder/build_error.h"
#include "issue_builder/form_source.h"
#include "issue_builder/screen_source.h"

using namespace issue_builder;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const char* const kNames[] = {"screen.ans", "screen.bin", "screen.txt"};
  const std::string name = kNames[data[0] % 3];
  const bool tall = (data[0] & 0x04) != 0;
  const std::span<const uint8_t> file(data + 1, size - 1);
  try {
    SplitSauce(file);
    Screen screen = ParseScreen(file, name, tall ? kPageRows : kMaxScreenRows);
    if (tall) {
      const FormDrawing drawing{name, name.ends_with(".txt"), std::move(screen)};
      for (FormKind kind :
           {FormKind::kVote, FormKind::kMember, FormKind::kApplication, FormKind::kQuiz}) {
        try {
          FormItem(kind, drawing);
        } catch (const BuildError&) {
        }
      }
    }
  } catch (const BuildError&) {
  }
  return 0;
}
