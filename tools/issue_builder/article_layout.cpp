/*
 * Turns an article's marked-up source into rows of screen cells, a character byte then an
 * attribute byte per column, and a plain text into fixed 80-character lines. Source lines are
 * split and sorted into blocks by their first characters. Paragraphs are gathered piece by piece,
 * decoded from UTF-8 with colour codes into cells, cut into words, wrapped and aligned into rows.
 * ArticleBuilder holds the state between lines: the open paragraph, the last block (which decides
 * the blank row between blocks), the row limit and the section marks. A sectioned article must
 * have exactly seven labelled sections, each with text.
 */
#include "issue_builder/article_layout.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "issue_builder/build_error.h"
#include "issue_builder/utf8_source.h"

namespace issue_builder {
namespace {

constexpr uint8_t kBlank = 0x20;
constexpr uint8_t kBullet = 0x07;          // •
constexpr uint8_t kHorizontalLine = 0xC4;  // ─

// Attribute bytes: background in the high four bits, foreground in the low four, as Decode builds
// them from a {XY} code.
constexpr uint8_t kBodyColour = 0x07;
constexpr uint8_t kHeadingColour = 0x0F;
constexpr uint8_t kSubheadingColour = 0x0E;
constexpr uint8_t kBylineColour = 0x03;
constexpr uint8_t kQuoteColour = 0x0B;
constexpr uint8_t kSignatureColour = 0x0A;
constexpr uint8_t kSeparatorColour = 0x08;

// Text runs over columns 2..79; quotes and list items from column 6.
constexpr int kTextColumn = 2;
// Both widths end at column 79: 2 + 78 - 1 and 6 + 74 - 1. The separator is centred in the text
// width: it starts at 2 + (78 - 60) / 2 = column 11 and ends at 70.
constexpr int kTextWidth = 78;
constexpr int kIndentColumn = 6;
constexpr int kIndentWidth = 74;
constexpr int kSeparatorWidth = 60;

using Row = std::array<uint8_t, kRowBytes>;

// A laid-out row and the source line it comes from, for messages.
struct NumberedRow {
  Row row;
  int line;
};

struct Cell {
  uint8_t character;
  uint8_t attribute;
};

struct Line {
  std::string_view text;  // without the line end
  int number;
};

// Views the same bytes without copying, so the span lives only as long as the text's storage.
std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The source's lines; a byte order mark is skipped and CR LF ends a line like LF.
std::vector<Line> SplitLines(std::span<const uint8_t> source) {
  std::string_view text(reinterpret_cast<const char*>(source.data()), source.size());
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<Line> lines;
  int number = 0;
  while (!text.empty()) {
    const size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back({line, ++number});
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return lines;
}

std::string_view TrimLeft(std::string_view s) {
  // Only spaces are trimmed; an all-blank string gives npos, clamped to an empty result.
  return s.substr(std::min(s.find_first_not_of(' '), s.size()));
}

std::string_view TrimRight(std::string_view s) {
  const size_t last = s.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view() : s.substr(0, last + 1);
}

Row BlankRow() {
  Row row;
  for (size_t i = 0; i < row.size(); i += 2) {
    row[i] = kBlank;
    row[i + 1] = kBodyColour;
  }
  return row;
}

// Columns count from 1, so column 1 is bytes 0 and 1 of the row.
void Put(Row& row, int column, Cell cell) {
  const auto i = static_cast<size_t>((column - 1) * 2);
  row[i] = cell.character;
  row[i + 1] = cell.attribute;
}

// Maps text with colour codes to cells. `colour` is the colour in force, carried from piece to
// piece of one block; {} sets it back to `block_colour`. `column` is the text's first column in
// its source line, for messages.
void Decode(std::string_view text, const std::string& name, int line, int column,
            uint8_t block_colour, uint8_t& colour, std::vector<Cell>& out) {
  const std::span<const uint8_t> bytes = Bytes(text);
  // `column` moves on once per code point, plus the extra braces and digits a code consumes, so a
  // message names the column where the offending code point starts.
  for (size_t at = 0; at < bytes.size(); ++column) {
    const std::string place = At(name, line) + ":" + std::to_string(column);
    const int32_t u = NextCodePoint(bytes, at);
    if (u < 0) Fail(place, "not UTF-8 text");
    if (u == '{') {
      // Gives -1 at the end of the text, so a lone "{" or an unfinished code at the end fails the
      // check below instead of reading past the bytes.
      const auto next = [&] { return at < bytes.size() ? NextCodePoint(bytes, at) : -1; };
      const int32_t first = next();
      if (first == '{') {
        out.push_back({'{', colour});
        ++column;
        continue;
      }
      if (first == '}') {
        colour = block_colour;
        ++column;
        continue;
      }
      const int32_t second = first >= 0 ? next() : -1;
      const int32_t close = second >= 0 ? next() : -1;
      if (HexDigit(first) < 0 || HexDigit(second) < 0 || close != '}') {
        Fail(place,
             "a colour is {XY} with two hexadecimal digits (background X 0-7, foreground Y "
             "0-F); {} returns to the block's colour, {{ is a brace");
      }
      // A background above 7 would set the attribute's high bit, which the message says blinks.
      if (HexDigit(first) > 7) {
        Fail(place, "background " + std::string(1, static_cast<char>(first)) +
                        " would blink; a background is 0 to 7");
      }
      // "{1E}" gives 0x1E and counts four columns: the loop's one plus these three.
      colour = static_cast<uint8_t>(HexDigit(first) << 4 | HexDigit(second));
      column += 3;
      continue;
    }
    out.push_back({Cp437Code(u, place), colour});
  }
}

// A word and the colour of the blank before it.
struct Word {
  std::vector<Cell> cells;
  uint8_t gap_colour = kBodyColour;
};

int Length(const Word& word) {
  return static_cast<int>(word.cells.size());
}

// The words of a text; a word longer than `width` is cut into pieces that fill a line each.
std::vector<Word> Words(const std::vector<Cell>& cells, int width) {
  std::vector<Word> words;
  uint8_t gap_colour = kBodyColour;
  bool in_word = false;
  for (const Cell& cell : cells) {
    if (cell.character == kBlank) {
      // Only the first blank after a word sets the gap colour; leading blanks before the first
      // word leave it at the body colour.
      if (in_word) gap_colour = cell.attribute;
      in_word = false;
      continue;
    }
    // A word that reaches `width` cells goes on in a new word with the same gap colour: at width
    // 78 a 100-cell word becomes pieces of 78 and 22, each of which fits a line of its own.
    if (!in_word || Length(words.back()) == width) words.push_back({{}, gap_colour});
    words.back().cells.push_back(cell);
    in_word = true;
  }
  return words;
}

// Fills lines of at most `width` cells with as many words as fit, one blank between them.
std::vector<std::vector<Word>> Wrap(const std::vector<Word>& words, int width) {
  std::vector<std::vector<Word>> lines;
  int used = 0;
  for (const Word& word : words) {
    if (lines.empty() || used + 1 + Length(word) > width) {
      lines.emplace_back();
      // -1 cancels the blank counted before a line's first word, so `used` is just the cells
      // placed. Every word is at most `width` long, so it always fits a fresh line.
      used = -1;
    }
    lines.back().push_back(word);
    used += 1 + Length(word);
  }
  return lines;
}

enum class Align { kLeft, kJustify, kCentre, kRight };

// Writes a line of words into columns column..column+width-1. Justifying spreads the spare
// cells evenly over the gaps: gap i of n gets (i * spare / n) - ((i - 1) * spare / n) more.
void Place(Row& row, int column, int width, const std::vector<Word>& line, Align align) {
  int length = -1;
  for (const Word& word : line) length += 1 + Length(word);
  const int spare = width - length;
  const int gaps = static_cast<int>(line.size()) - 1;
  // Centring rounds the spare cells down, putting the odd one on the right.
  int at = column + (align == Align::kCentre ? spare / 2 : align == Align::kRight ? spare : 0);
  for (int i = 0; i <= gaps; ++i) {
    const Word& word = line[static_cast<size_t>(i)];
    if (i > 0) {
      int blanks = 1;
      // Reached only when there is at least one gap, so `gaps` is never zero here. With 5 spare
      // cells over 2 gaps, gap 1 gets 2 more and gap 2 gets 5 - 2 = 3 more. A gap's blanks take
      // the colour of the blank before the word that follows.
      if (align == Align::kJustify) blanks += i * spare / gaps - (i - 1) * spare / gaps;
      for (; blanks > 0; --blanks) Put(row, at++, {kBlank, word.gap_colour});
    }
    for (const Cell& cell : word.cells) Put(row, at++, cell);
  }
}

enum class Block {
  kBody,
  kHeading,
  kSubheading,
  kByline,
  kSignature,
  kQuote,
  kListItem,
  kSeparator,
  kPreformatted,
};

uint8_t ColourOf(Block block) {
  switch (block) {
    case Block::kHeading:
      return kHeadingColour;
    case Block::kSubheading:
      return kSubheadingColour;
    case Block::kByline:
      return kBylineColour;
    case Block::kSignature:
      return kSignatureColour;
    case Block::kQuote:
      return kQuoteColour;
    case Block::kSeparator:
      return kSeparatorColour;
    default:
      return kBodyColour;
  }
}

// Names for messages; bylines and signatures are reported as paragraphs.
const char* NameOf(Block block) {
  switch (block) {
    case Block::kHeading:
      return "heading";
    case Block::kSubheading:
      return "subheading";
    case Block::kQuote:
      return "quote";
    case Block::kListItem:
      return "list item";
    default:
      return "paragraph";
  }
}

// A paragraph being read: its source pieces, joined when it ends.
struct Paragraph {
  struct Piece {
    // Views into the source lines, which must outlive the layout of the paragraph.
    std::string_view text;
    int line;
    int column;
  };
  Block block = Block::kBody;
  std::vector<Piece> pieces;
};

class ArticleBuilder {
 public:
  ArticleBuilder(const std::string& name, ArticleForm form)
      : name_(name),
        form_(form),
        max_rows_(form == ArticleForm::kSectioned ? kMaxSectionedRows : kMaxArticleRows),
        rows_{BlankRow()} {}

  Article Run(const std::vector<Line>& lines) {
    for (size_t i = 0; i < lines.size(); ++i) {
      const Line& line = lines[i];
      const std::string_view text = TrimLeft(line.text);
      // The 1-based column of the line's first non-blank character, used for messages.
      const int column = static_cast<int>(line.text.size() - text.size()) + 1;
      const std::string_view content = TrimRight(text);
      if (content.empty()) {
        EndParagraph();
      } else if (content == "```") {
        EndParagraph();
        i = Preformatted(lines, i);
      } else if (content == "@section" || text.starts_with("@section ")) {
        EndParagraph();
        // column + 8 is the column just after "@section".
        MarkSection(line, column + 8);
      } else if (content == "---") {
        EndParagraph();
        Emit(Block::kSeparator, {{SeparatorRow(), line.number}});
      } else if (text.starts_with("# ") || text.starts_with("## ")) {
        EndParagraph();
        // For "## " the first blank is at 2, so the text starts at 3. A "###" line or a "#"
        // without a blank falls through to body text.
        const size_t mark = text.find(' ') + 1;
        Begin(text[1] == ' ' ? Block::kHeading : Block::kSubheading);
        Add(text.substr(mark), line.number, column + static_cast<int>(mark));
        EndParagraph();
      } else if (text.starts_with("> ")) {
        // Consecutive "> " lines join one quote. A "- " line always starts a new item, but plain
        // lines after it go on as part of that item, because the open paragraph takes them.
        if (!paragraph_ || paragraph_->block != Block::kQuote) {
          EndParagraph();
          Begin(Block::kQuote);
        }
        Add(text.substr(2), line.number, column + 2);
      } else if (text.starts_with("- ")) {
        EndParagraph();
        Begin(Block::kListItem);
        Add(text.substr(2), line.number, column + 2);
      } else {
        if (!paragraph_) {
          // Only the first line of a paragraph decides a byline or signature.
          Begin(text.starts_with("by ")   ? Block::kByline
                : text.starts_with("-- ") ? Block::kSignature
                                          : Block::kBody);
        }
        Add(text, line.number, column);
      }
    }
    EndParagraph();
    if (form_ == ArticleForm::kSectioned) CheckSections();

    Article article;
    for (const Row& row : rows_) article.cells.insert(article.cells.end(), row.begin(), row.end());
    article.sections = sections_;
    return article;
  }

 private:
  void Begin(Block block) { paragraph_ = Paragraph{block, {}}; }

  void Add(std::string_view text, int line, int column) {
    paragraph_->pieces.push_back({text, line, column});
  }

  // Lays out the paragraph being read, if any.
  void EndParagraph() {
    if (!paragraph_) return;
    // Clears the open paragraph before the layout, so later lines start a new one.
    const Paragraph paragraph = *std::exchange(paragraph_, std::nullopt);
    const Block block = paragraph.block;
    const int line = paragraph.pieces.front().line;
    const uint8_t block_colour = ColourOf(block);
    uint8_t colour = block_colour;
    std::vector<Cell> cells;
    for (const Paragraph::Piece& piece : paragraph.pieces) {
      // Pieces are joined by one blank in the colour in force, so a colour set on one source line
      // carries on into the next.
      if (!cells.empty()) cells.push_back({kBlank, colour});
      Decode(piece.text, name_, piece.line, piece.column, block_colour, colour, cells);
    }
    const bool indented = block == Block::kQuote || block == Block::kListItem;
    const int column = indented ? kIndentColumn : kTextColumn;
    const int width = indented ? kIndentWidth : kTextWidth;
    const std::vector<Word> words = Words(cells, width);
    // Fails, for example, for a quote line "> " with nothing after it or a paragraph holding only
    // colour codes.
    if (words.empty()) Fail(At(name_, line), std::string("the ") + NameOf(block) + " has no text");
    const std::vector<std::vector<Word>> lines = Wrap(words, width);

    const Align align = block == Block::kHeading                                ? Align::kCentre
                        : block == Block::kByline || block == Block::kSignature ? Align::kRight
                        : block == Block::kBody || block == Block::kQuote       ? Align::kJustify
                                                                                : Align::kLeft;
    std::vector<NumberedRow> rows;
    for (size_t i = 0; i < lines.size(); ++i) {
      Row& row = rows.emplace_back(NumberedRow{BlankRow(), line}).row;
      const bool last = i + 1 == lines.size();
      // A justified block's last line is left-aligned; subheadings and list items are left-aligned
      // throughout.
      Place(row, column, width, lines[i], align == Align::kJustify && last ? Align::kLeft : align);
      // The bullet goes at column 4 of a list item's first row, in the body colour, ahead of the
      // text at column 6.
      if (block == Block::kListItem && i == 0) Put(row, kTextColumn + 2, {kBullet, kBodyColour});
    }
    Emit(block, rows);
  }

  // Reads the block after the opening ``` at lines[open]; returns the index of its closing line.
  size_t Preformatted(const std::vector<Line>& lines, size_t open) {
    std::vector<NumberedRow> rows;
    uint8_t colour = kBodyColour;
    for (size_t i = open + 1; i < lines.size(); ++i) {
      const Line& line = lines[i];
      // Only trailing blanks are trimmed, so an indented "```" is taken as a line of the block,
      // not as its end.
      if (TrimRight(line.text) == "```") {
        Emit(Block::kPreformatted, rows);
        // Run's loop moves past this index, skipping the closing line. A block with no lines adds
        // no rows, since Emit ignores an empty list.
        return i;
      }
      std::vector<Cell> cells;
      // Lines keep their leading blanks and are decoded from column 1 but placed from column 2.
      // The colour carries from line to line of the block, and {} returns to the body colour.
      Decode(line.text, name_, line.number, 1, kBodyColour, colour, cells);
      if (cells.size() > static_cast<size_t>(kTextWidth)) {
        Fail(At(name_, line.number),
             "a line of a ``` block holds at most 78 characters (it is placed from column 2); "
             "this one has " +
                 std::to_string(cells.size()));
      }
      Row& row = rows.emplace_back(NumberedRow{BlankRow(), line.number}).row;
      for (size_t c = 0; c < cells.size(); ++c) {
        Put(row, kTextColumn + static_cast<int>(c), cells[c]);
      }
    }
    Fail(At(name_, lines[open].number), "the ``` block opened here is never closed");
  }

  Row SeparatorRow() const {
    Row row = BlankRow();
    const int first = kTextColumn + (kTextWidth - kSeparatorWidth) / 2;
    for (int c = 0; c < kSeparatorWidth; ++c) {
      Put(row, first + c, {kHorizontalLine, kSeparatorColour});
    }
    return row;
  }

  // Adds a block's rows after the blank row that parts it from the block before.
  void Emit(Block block, const std::vector<NumberedRow>& rows) {
    if (rows.empty()) return;
    const int line = rows.front().line;
    const bool list_goes_on = block == Block::kListItem && last_block_ == Block::kListItem;
    // No blank row before the first block, and none between consecutive list items.
    if (last_block_ && !list_goes_on) AddRow(BlankRow(), line);
    last_block_ = block;
    if (form_ == ArticleForm::kSectioned) {
      if (sections_.empty()) {
        Fail(At(name_, line),
             "text before the first @section; a sectioned article starts with its first "
             "@section line");
      }
      // The pending section starts at this block's first row, after any parting blank row: with 10
      // rows already placed, including the blank, the section's row is 10.
      if (section_pending_) sections_.back().row = static_cast<int>(rows_.size());
      section_pending_ = false;
    }
    for (const NumberedRow& row : rows) AddRow(row.row, row.line);
  }

  void AddRow(const Row& row, int line) {
    // The count includes the initial blank row, so it is checked before each row is added.
    if (static_cast<int>(rows_.size()) == max_rows_) {
      Fail(At(name_, line),
           form_ == ArticleForm::kSectioned
               ? "the article grows past 224 rows here; a sectioned article holds at most 224 "
                 "rows (35840 bytes), so that the viewer's search can reach all of it"
               : "the article grows past 1004 rows here; an article holds at most 1004 rows "
                 "(160768 bytes, the reader's 157 KB of extended memory)");
    }
    rows_.push_back(row);
  }

  // "@section LABEL": the next row starts the section.
  void MarkSection(const Line& line, int label_column) {
    const std::string place = At(name_, line.number);
    if (form_ != ArticleForm::kSectioned) {
      Fail(place,
           "@section belongs to sectioned articles (item = sectioned FILE TABLE); this one is "
           "an article");
    }
    const std::string_view text = TrimRight(TrimLeft(line.text));
    // Drops the 8 characters of "@section"; the column below adds the blanks skipped before the
    // label.
    const std::string_view raw = text.substr(std::min<size_t>(8, text.size()));
    const std::string_view label_text = TrimLeft(raw);
    std::string label;
    const std::span<const uint8_t> bytes = Bytes(label_text);
    int column = label_column + static_cast<int>(raw.size() - label_text.size());
    for (size_t at = 0; at < bytes.size(); ++column) {
      const std::string where = place + ":" + std::to_string(column);
      const int32_t u = NextCodePoint(bytes, at);
      if (u < 0) Fail(where, "not UTF-8 text");
      // Each code point becomes one code-page byte, so the length and duplicate checks count
      // converted characters.
      label += static_cast<char>(Cp437Code(u, where));
    }
    if (label.empty()) Fail(place, "@section needs a label, e.g. @section JUNE 13");
    if (label.size() > kMaxSectionLabel) {
      Fail(place, "the section label \"" + std::string(label_text) + "\" has " +
                      std::to_string(label.size()) + " characters; a label has at most 12");
    }
    for (const SectionMark& other : sections_) {
      if (other.label == label) {
        Fail(place, "the section label \"" + std::string(label_text) +
                        "\" is already used on line " + std::to_string(other.line));
      }
    }
    // Two @section lines with no block between them fail on the earlier one's line.
    if (section_pending_) {
      Fail(At(name_, sections_.back().line), "this section has no text before the next @section");
    }
    if (sections_.size() == static_cast<size_t>(kSectionCount)) {
      Fail(place, "an eighth @section; a sectioned article has exactly 7 sections");
    }
    // The row stays 0 until Emit places the section's first block.
    sections_.push_back({label, 0, line.number});
    section_pending_ = true;
  }

  void CheckSections() const {
    // Called after the last paragraph is laid out, so a trailing @section with nothing after it is
    // caught here.
    if (section_pending_) {
      Fail(At(name_, sections_.back().line), "this section has no text after it");
    }
    if (sections_.size() != static_cast<size_t>(kSectionCount)) {
      Fail(name_, "a sectioned article has exactly 7 @section lines; this one has " +
                      std::to_string(sections_.size()));
    }
  }

  const std::string& name_;
  const ArticleForm form_;
  const int max_rows_;
  std::vector<Row> rows_;
  std::optional<Paragraph> paragraph_;
  // Empty until the first block is emitted.
  std::optional<Block> last_block_;
  std::vector<SectionMark> sections_;
  bool section_pending_ = false;  // the last section has no row yet
};

}  // namespace

// A new builder for each call, so no state carries over from one article to the next.
Article LayOutArticle(std::span<const uint8_t> source, const std::string& name, ArticleForm form) {
  return ArticleBuilder(name, form).Run(SplitLines(source));
}

std::vector<uint8_t> PlainTextCharacters(std::span<const uint8_t> source, const std::string& name) {
  const std::vector<Line> lines = SplitLines(source);
  // Only an empty source, or one holding just a byte order mark, has no lines.
  if (lines.empty()) Fail(name, "the text is empty");
  std::vector<uint8_t> characters;
  for (const Line& line : lines) {
    if (line.number > kMaxPlainTextLines) {
      Fail(At(name, line.number),
           "a plain text has at most 400 lines (32000 characters, whose cells fill the "
           "reader's 64000-byte work buffer)");
    }
    const std::span<const uint8_t> bytes = Bytes(line.text);
    int column = 1;
    for (size_t at = 0; at < bytes.size(); ++column) {
      const std::string place = At(name, line.number) + ":" + std::to_string(column);
      const int32_t u = NextCodePoint(bytes, at);
      if (u < 0) Fail(place, "not UTF-8 text");
      const uint8_t c = Cp437Code(u, place);
      // Checked after conversion, so a message names the first character past column 80.
      if (column > kScreenColumns) Fail(place, "a line holds at most 80 characters");
      if (line.number == 1 && column <= kScreenColumns - 2 && c != kBlank) {
        Fail(place,
             "line 1 is row 0, under the reader's status line: leave its first 78 characters "
             "blank (start the text with an empty line)");
      }
      characters.push_back(c);
    }
    characters.resize(static_cast<size_t>(line.number * kScreenColumns), kBlank);
  }
  return characters;
}

}  // namespace issue_builder
