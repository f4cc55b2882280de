// Articles and plain texts from their UTF-8 sources in the issue folder, laid out as the reader
// shows them: rows of 80 cells (a code page 437 character and an attribute), row 0 left blank
// for the reader's status line.
//
// Article markup, at the start of a line:
//   # Title            heading: white, centred
//   ## Subheading      yellow, from column 2
//   by Handle          (a paragraph starting so) byline: cyan, right-aligned
//   -- Signature       (a paragraph starting so) signature: light green, right-aligned
//   > text             quote: indented 4 cells, light cyan, justified
//   - text             list item: "  • " and the text with a hanging indent
//   ---                a centred line of ─ in dark grey
//   ```                opens and closes a block of lines kept exactly as written
//   @section LABEL     (sectioned articles) the next row starts the section LABEL
// Anything else is body text: paragraphs separated by blank lines, joined, wrapped at columns
// 2..79 and justified but for their last line, light grey. One blank row separates blocks
// (none between list items). Inline, {XY} sets the colour (background X 0-7, foreground Y
// 0-F), {} returns to the block's own colour, {{ is a brace; colour codes take no room.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "issue_builder/screen_source.h"

namespace issue_builder {

// 160768 bytes: what the reader's 157 KB of extended memory holds.
constexpr int kMaxArticleRows = 1004;
// A sectioned article is searched in the viewer, whose window must come back to the top in one
// step of 100 rows: at most 224 rows (well within the 64000 bytes of the work buffer).
constexpr int kMaxSectionedRows = 224;
constexpr int kSectionCount = 7;
constexpr size_t kMaxSectionLabel = 12;
// 32000 characters: their cells fill the 64000 bytes of the work buffer.
constexpr int kMaxPlainTextLines = 400;

enum class ArticleForm {
  kPlain,      // item = article FILE
  kSectioned,  // item = sectioned FILE TABLE: seven @section marks
};

struct SectionMark {
  std::string label;  // code page 437, at most 12 characters
  int row = 0;        // the section's first row
  int line = 0;       // of its @section line, for messages
};

struct Article {
  std::vector<uint8_t> cells;         // rows of 160 bytes, row 0 blank
  std::vector<SectionMark> sections;  // a sectioned article's seven sections, in order

  int Rows() const { return static_cast<int>(cells.size() / kRowBytes); }
};

// Lays out an article's source; `name` names the file in messages ("FILE:LINE: problem").
Article LayOutArticle(std::span<const uint8_t> source, const std::string& name, ArticleForm form);

// A plain text's characters as the reader holds them: each line mapped to code page 437 and
// padded to 80 characters, without line ends. Line 1 becomes row 0, under the status line, and
// must be blank there.
std::vector<uint8_t> PlainTextCharacters(std::span<const uint8_t> source, const std::string& name);

}  // namespace issue_builder
