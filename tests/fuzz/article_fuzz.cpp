// The issue builder's article markup on any bytes: laid out as a plain article, as a
// sectioned one, and read as a plain text. Refusals are BuildErrors.
#include <cstddef>
#include <cstdint>
#include <span>

#include "issue_builder/article_layout.h"
#include "issue_builder/build_error.h"

using namespace issue_builder;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> source(data, size);
  for (ArticleForm form : {ArticleForm::kPlain, ArticleForm::kSectioned}) {
    try {
      LayOutArticle(source, "article.txt", form);
    } catch (const BuildError&) {
    }
  }
  try {
    PlainTextCharacters(source, "text.txt");
  } catch (const BuildError&) {
  }
  return 0;
}
