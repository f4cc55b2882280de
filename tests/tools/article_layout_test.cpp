/*
 * Checks the layout that turns UTF-8 article source into a grid of screen cells, plus the
 * plain-text conversion. Each cell is a character byte followed by an attribute byte, and row 0
 * stays blank for the status line. Small helpers turn the grid back into trimmed row strings and
 * 1-based attribute lookups, so each test can compare whole rows. The tests cover wrapping,
 * justification, each kind of block, inline colours, section marks, the row limits and the error
 * messages, each of which starts with "file:line[:column]:".
 */
#include "issue_builder/article_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "issue_builder/build_error.h"

namespace issue_builder {
namespace {

// Each char becomes one byte, so UTF-8 sequences and raw bytes above 0x7F pass through unchanged
// as their unsigned values.
std::vector<uint8_t> Bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

// The name "a.txt" is the prefix that every expected layout error message below begins with.
Article Lay(const std::string& source, ArticleForm form = ArticleForm::kPlain) {
  return LayOutArticle(Bytes(source), "a.txt", form);
}

// A row's characters with the blanks at its end removed.
std::string RowText(const Article& article, int row) {
  // Cells hold two bytes per column, character then attribute, and row r starts at r * kRowBytes,
  // so 0-based column c's character sits at offset 2c within the row.
  std::string text;
  for (int c = 0; c < kScreenColumns; ++c) {
    text += static_cast<char>(article.cells[static_cast<size_t>(row * kRowBytes + 2 * c)]);
  }
  // On an all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the row reads as
  // "".
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

uint8_t Attribute(const Article& article, int row, int column) {
  // Columns here are 1-based: column 1's attribute is the second byte of the row, at offset 1.
  return article.cells[static_cast<size_t>(row * kRowBytes + 2 * (column - 1) + 1)];
}

// `text` starting in `column`.
std::string From(int column, const std::string& text) {
  // From(2, "Hello") gives " Hello", one blank for column 1, matching RowText, which trims only
  // trailing blanks.
  return std::string(static_cast<size_t>(column - 1), ' ') + text;
}

std::vector<std::string> Rows(const Article& article) {
  std::vector<std::string> rows;
  // Includes row 0, which is why every expected row list starts with "".
  for (int r = 0; r < article.Rows(); ++r) rows.push_back(RowText(article, r));
  return rows;
}

// Returns the BuildError message, or "(accepted)" when layout succeeds; exceptions of any other
// type propagate out of the test.
std::string ErrorOf(const std::string& source, ArticleForm form = ArticleForm::kPlain) {
  try {
    Lay(source, form);
  } catch (const BuildError& error) {
    return error.what();
  }
  return "(accepted)";
}

// A sound sectioned article: sections "DAY 1".."DAY 7", each a heading and a line of text.
std::string Sectioned(int sections = kSectionCount) {
  std::string text;
  for (int k = 1; k <= sections; ++k) {
    text += "@section DAY " + std::to_string(k) + "\n## Day " + std::to_string(k) + "\nText " +
            std::to_string(k) + ".\n";
  }
  return text;
}

// Four lines with no blank line between them, so they form a single paragraph.
const std::string kParagraph =
    "Summer has been the hottest on record in every bedroom that holds a monitor,\n"
    "and we spent it indoors anyway, making the fattest issue we have ever carried.\n"
    "The party report alone is longer than all of issue three, so the reader now\n"
    "keeps long articles in extended memory. Our reporter could not be stopped.\n";

TEST(ArticleLayout, LeavesRowZeroBlankForTheStatusLine) {
  // One text line gives two rows: the blank status row 0 and the text on row 1.
  const Article article = Lay("Hello\n");
  ASSERT_EQ(article.Rows(), 2);
  for (int column = 1; column <= kScreenColumns; ++column) {
    EXPECT_EQ(article.cells[static_cast<size_t>(2 * (column - 1))], 0x20) << column;
    EXPECT_EQ(Attribute(article, 0, column), 0x07) << column;
    EXPECT_EQ(Attribute(article, 1, column), 0x07) << column;
  }
  EXPECT_EQ(RowText(article, 1), From(2, "Hello"));
}

TEST(ArticleLayout, WrapsAndJustifiesBodyParagraphs) {
  const Article article = Lay(kParagraph);
  // Justified rows reach column 79 by widening some gaps to two blanks; the last row keeps single
  // blanks.
  EXPECT_EQ(Rows(article),
            (std::vector<std::string>{
                "",
                " Summer has been the hottest on record  in every bedroom that holds a  monitor,",
                " and we spent it indoors anyway, making the fattest issue we have ever carried.",
                " The party report alone is  longer than all of issue  three, so the reader  now",
                " keeps long articles in extended memory. Our reporter could not be stopped.",
            }));
}

// Every justified row fills columns 2..79 (or 6..79), keeps the words in order and spreads
// its blanks evenly; the last row keeps single blanks.
TEST(ArticleLayout, JustifiedRowsFillTheirWidthEvenly) {
  struct Case {
    const char* what;
    std::string prefix;
    // The 1-based column where every row's text begins: 2 for body text, 6 for a quote.
    int first_column;
  };
  for (const Case& c : {Case{"body", "", 2}, Case{"quote", "> ", 6}}) {
    SCOPED_TRACE(c.what);
    std::string source, words;
    // Splits kParagraph at its newlines, prefixing each line for the source and collecting the
    // words joined by single blanks, with a trailing blank, for the later comparison.
    for (size_t at = 0; at < kParagraph.size();) {
      const size_t end = kParagraph.find('\n', at);
      source += c.prefix + kParagraph.substr(at, end - at) + "\n";
      words += kParagraph.substr(at, end - at) + " ";
      at = end + 1;
    }
    // The paragraph twice in a row; the second copy's first line lacks the prefix, and the
    // expectations below require it to continue the same block rather than start a body paragraph.
    const Article article = Lay(source + source.substr(c.prefix.size()));
    std::string joined;
    // Starts at 1 to skip the status row.
    for (int row = 1; row < article.Rows(); ++row) {
      const std::string text = RowText(article, row);
      const bool last = row + 1 == article.Rows();
      ASSERT_EQ(text.find_first_not_of(' '), static_cast<size_t>(c.first_column - 1)) << row;
      if (!last) {
        // A row ending in column 79 has 79 characters once trailing blanks are trimmed.
        EXPECT_EQ(text.size(), 79u) << row;
        // 99 starts above any possible gap width, so the first gap measured sets it.
        size_t shortest = 99, longest = 0;
        // Searching from index first_column, one past the first word's first letter, skips the
        // indentation and measures only the gaps between words.
        for (size_t at = text.find(' ', c.first_column); at < text.size();) {
          const size_t end = text.find_first_not_of(' ', at);
          shortest = std::min(shortest, end - at);
          longest = std::max(longest, end - at);
          at = text.find(' ', end);
        }
        // An even spread means the widest and narrowest gaps in a row differ by at most one blank.
        EXPECT_LE(longest - shortest, 1u) << text;
      } else {
        EXPECT_EQ(text.find("  ", static_cast<size_t>(c.first_column)), std::string::npos);
      }
      // Rejoins each row's words with single blanks; min clamps a missing blank to the row's end,
      // and find_first_not_of returning npos ends the loop.
      for (size_t at = static_cast<size_t>(c.first_column - 1); at < text.size();) {
        const size_t end = std::min(text.find(' ', at), text.size());
        joined += text.substr(at, end - at) + " ";
        at = text.find_first_not_of(' ', end);
      }
    }
    // The words must come out in source order, twice, because the paragraph was laid twice.
    EXPECT_EQ(joined, words + words);
  }
}

struct Probe {
  // row is 0-based, with 0 the status row; column is 1-based, as Attribute expects.
  int row, column;
  uint8_t attribute;
};

struct BlockCase {
  const char* what;
  std::string source;
  std::vector<std::string> rows;
  std::vector<Probe> probes;
};

TEST(ArticleLayout, LaysOutEachKindOfBlock) {
  // A 60-character separator is centred with 10 columns on each side, filling columns 11..70; the
  // probes check 11 and 70 grey and 71 plain.
  const std::string line(60, '\xC4');
  // Headings are centred with the odd column going to the right: "Title" (5) leaves 75 spare, 37
  // blanks before, so it starts in column 38, and "Red white" (9) starts in column 36. Bylines end
  // in column 79: "by Quill" spans 72..79. A 100-letter word fills columns 2..79 with 78 letters
  // and puts 22 on the next row.
  const std::vector<BlockCase> cases = {
      {"a heading is centred, white, with a blank row after it",
       "# Title\nBody.\n",
       {"", From(38, "Title"), "", From(2, "Body.")},
       {{1, 38, 0x0F}, {3, 2, 0x07}}},
      {"a subheading is yellow from column 2, parted from the text before",
       "Intro.\n## Sub\nAfter.\n",
       {"", From(2, "Intro."), "", From(2, "Sub"), "", From(2, "After.")},
       {{3, 2, 0x0E}, {5, 2, 0x07}}},
      {"bylines and signatures end in column 79",
       "by Quill\n\n-- Pell\n",
       {"", From(72, "by Quill"), "", From(73, "-- Pell")},
       {{1, 72, 0x03}, {3, 73, 0x0A}}},
      {"\"by\" inside a paragraph is text",
       "Text\nby Quill\n",
       {"", From(2, "Text by Quill")},
       {{1, 9, 0x07}}},
      {"a quote is light cyan from column 6",
       "> Quoted words\n> and more\n",
       {"", From(6, "Quoted words and more")},
       {{1, 6, 0x0B}}},
      {"list items hang under their text, with no blank row between them",
       "- First\n- Second item with words enough to need a second row of the list, so it\n"
       "  wraps under its text\n\nAfter.\n",
       {"", From(4, "\x07 First"),
        From(4, "\x07 Second item with words enough to need a second row of the list, so it"),
        From(6, "wraps under its text"), "", From(2, "After.")},
       {{1, 4, 0x07}, {3, 6, 0x07}}},
      {"a separator is a centred dark grey line",
       "a\n---\nb\n",
       {"", From(2, "a"), "", From(11, line), "", From(2, "b")},
       {{3, 11, 0x08}, {3, 70, 0x08}, {3, 71, 0x07}}},
      {"a ``` block is kept as written, blank lines and markup included",
       "```\n  two  spaces\n\n# not a heading\n```\nAfter.\n",
       {"", From(2, "  two  spaces"), "", From(2, "# not a heading"), "", From(2, "After.")},
       {{3, 2, 0x07}}},
      {"blank lines collapse into one blank row",
       "a\n\n\n\nb\n",
       {"", From(2, "a"), "", From(2, "b")},
       {}},
      {"a word longer than the row is cut",
       std::string(100, 'x') + "\n",
       {"", From(2, std::string(78, 'x')), From(2, std::string(22, 'x'))},
       {}},
      {"inline colours take no room; {} returns to the block's colour; {{ is a brace",
       "{1F}ab{} cd {{x}\n",
       {"", From(2, "ab cd {x}")},
       {{1, 2, 0x1F}, {1, 3, 0x1F}, {1, 4, 0x07}, {1, 5, 0x07}, {1, 8, 0x07}}},
      {"a colour colours the blanks it covers",
       "{1F}a b{} c\n",
       {"", From(2, "a b c")},
       {{1, 3, 0x1F}, {1, 5, 0x07}}},
      {"{} in a heading returns to white",
       "# {0C}Red{} white\n",
       {"", From(36, "Red white")},
       {{1, 36, 0x0C}, {1, 40, 0x0F}}},
      {"a colour carries over the lines of a ``` block and ends with it",
       "```\n{0E}x\ny\n```\nz\n",
       {"", From(2, "x"), From(2, "y"), "", From(2, "z")},
       {{1, 2, 0x0E}, {2, 2, 0x0E}, {4, 2, 0x07}}},
      {"code page 437 symbols, CR LF lines and a byte order mark",
       "\xEF\xBB\xBF\xE2\x94\x8C\xE2\x94\x80 caf\xC3\xA9 \xC2\xB0\r\n",
       {"", From(2, "\xDA\xC4 caf\x82 \xF8")},
       {}},
  };
  for (const BlockCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case is laid out as a plain article.
    const Article article = Lay(c.source);
    EXPECT_EQ(Rows(article), c.rows);
    for (const Probe& p : c.probes) {
      EXPECT_EQ(Attribute(article, p.row, p.column), p.attribute)
          << "row " << p.row << " column " << p.column;
    }
  }
}

TEST(ArticleLayout, ColourCodesDoNotChangeTheWrapping) {
  std::string coloured;
  // Inserts a colour code after every blank and wraps the whole text in {0F}...{}, so only the
  // attributes may differ.
  for (const char c : kParagraph) coloured += c == ' ' ? std::string(" {1E}") : std::string(1, c);
  EXPECT_EQ(Rows(Lay("{0F}" + coloured + "{}")), Rows(Lay(kParagraph)));
}

TEST(ArticleLayout, RecordsWhereEachSectionStarts) {
  std::string source = Sectioned();
  // 14 is the length of "@section DAY 2"; the new label has doubled and trailing blanks and a
  // UTF-8 é, which must be trimmed and mapped to byte 0x82.
  source.replace(source.find("@section DAY 2"), 14, "@section  JUNE \xC3\xA9 ");
  const Article article = Lay(source, ArticleForm::kSectioned);
  ASSERT_EQ(article.sections.size(), 7u);
  EXPECT_EQ(article.sections[1].label, "JUNE \x82");
  for (int k = 0; k < kSectionCount; ++k) {
    const SectionMark& section = article.sections[static_cast<size_t>(k)];
    if (k != 1) {
      EXPECT_EQ(section.label, "DAY " + std::to_string(k + 1));
    }
    // The section's heading is its first row, after the blank row that parts it from the last.
    EXPECT_EQ(section.row, 1 + 4 * k);
    // Section k starts on row 1 + 4k: three rows of heading, blank and text, plus one parting
    // blank row.
    EXPECT_EQ(RowText(article, section.row), From(2, "Day " + std::to_string(k + 1)));
  }
  EXPECT_EQ(article.sections[0].line, 1);
  EXPECT_EQ(article.sections[1].line, 4);
  // Row 0 plus seven sections of four rows, minus the parting row that the last section lacks: 28
  // rows.
  EXPECT_EQ(article.Rows(), 1 + 4 * 7 - 1);
}

TEST(ArticleLayout, RefusesNamingTheLine) {
  const std::string seven = Sectioned();
  const struct {
    ArticleForm form;
    std::string source;
    std::string message;
  } cases[] = {
      {ArticleForm::kPlain, "a\n\nb \xE2\x80\x9Cq\xE2\x80\x9D",
       "a.txt:3:3: U+201C \"\xE2\x80\x9C\" has no form in the PC character set"},
      {ArticleForm::kPlain, "x\ty", "a.txt:1:2: U+0009 has no form"},
      {ArticleForm::kPlain, "x\n  - item \xE2\x80\x94 dash", "a.txt:2:10: U+2014"},
      {ArticleForm::kPlain, "ab\xC3(", "a.txt:1:3: not UTF-8 text"},
      {ArticleForm::kPlain, "{8F}x", "a.txt:1:1: background 8 would blink"},
      {ArticleForm::kPlain, "ab{G1}", "a.txt:1:3: a colour is {XY}"},
      {ArticleForm::kPlain, "a {", "a.txt:1:3: a colour is {XY}"},
      {ArticleForm::kPlain, "a\n```\nopen\n", "a.txt:2: the ``` block opened here is never closed"},
      {ArticleForm::kPlain, "```\n" + std::string(78, 'x') + "\n" + std::string(79, 'y') + "\n```",
       "a.txt:3: a line of a ``` block holds at most 78 characters (it is placed from column 2); "
       "this one has 79"},
      {ArticleForm::kPlain, "# {0F}\n", "a.txt:1: the heading has no text"},
      {ArticleForm::kPlain, "a\n- {}\n", "a.txt:2: the list item has no text"},
      {ArticleForm::kPlain, "a\n@section JUNE 13\n", "a.txt:2: @section belongs to sectioned"},
      {ArticleForm::kSectioned, "Intro\n\n" + seven, "a.txt:1: text before the first @section"},
      {ArticleForm::kSectioned, "@section\n" + seven, "a.txt:1: @section needs a label"},
      {ArticleForm::kSectioned, "@section SEPTEMBER 30X\n" + seven,
       "a.txt:1: the section label \"SEPTEMBER 30X\" has 13 characters; a label has at most 12"},
      {ArticleForm::kSectioned, "@section JUNE \xE2\x80\x9C\n" + seven, "a.txt:1:15: U+201C"},
      {ArticleForm::kSectioned, seven.substr(0, seven.find("@section DAY 2")) + "@section DAY 1",
       "a.txt:4: the section label \"DAY 1\" is already used on line 1"},
      {ArticleForm::kSectioned, "@section EMPTY\n" + seven,
       "a.txt:1: this section has no text before the next @section"},
      {ArticleForm::kSectioned, Sectioned(6) + "@section LAST\n",
       "a.txt:19: this section has no text after it"},
      {ArticleForm::kSectioned, Sectioned(6),
       "a.txt: a sectioned article has exactly 7 @section lines; this one has 6"},
      {ArticleForm::kSectioned, Sectioned(8), "a.txt:22: an eighth @section"},
  };
  for (const auto& c : cases) {
    const std::string error = ErrorOf(c.source, c.form);
    // rfind(message, 0) == 0 tests for a prefix, so a message may go on past the wanted text.
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << error << "\nwanted: " << c.message;
  }
}

// A ``` block of `lines` lines.
std::string Block(int lines) {
  // A block of n lines takes n + 2 source lines, with its first text line on the line after the
  // opening ```.
  std::string text = "```\n";
  for (int i = 1; i <= lines; ++i) text += "line " + std::to_string(i) + "\n";
  return text + "```\n";
}

TEST(ArticleLayout, RefusesArticlesTooLongForTheReader) {
  EXPECT_EQ(Lay(Block(kMaxArticleRows - 1)).Rows(), 1004);
  EXPECT_EQ(ErrorOf(Block(kMaxArticleRows))
                .rfind("a.txt:1005: the article grows past 1004 rows "
                       "here; an article holds at most 1004 rows",
                       0),
            0u)
      << ErrorOf(Block(kMaxArticleRows));

  // Seven sections of 3 rows and their partings take rows 1..27: a block of 195 rows after a
  // parting row ends on row 223. The block's lines start on line 24.
  const std::string seven = Sectioned();
  EXPECT_EQ(Lay(seven + "\n" + Block(195), ArticleForm::kSectioned).Rows(), 224);
  EXPECT_EQ(ErrorOf(seven + "\n" + Block(196), ArticleForm::kSectioned)
                .rfind("a.txt:219: the article grows past 224 rows here; a sectioned article "
                       "holds at most 224 rows",
                       0),
            0u)
      << ErrorOf(seven + "\n" + Block(196), ArticleForm::kSectioned);
}

// The file name "t.txt" prefixes every expected plain-text message.
std::string PlainTextError(const std::string& source) {
  try {
    PlainTextCharacters(Bytes(source), "t.txt");
  } catch (const BuildError& error) {
    return error.what();
  }
  return "(accepted)";
}

TEST(PlainText, KeepsTheLinesAsTheyArePaddedTo80Characters) {
  // 79 characters, padded to 80 with one blank; the first line may carry text in column 79 but is
  // refused at column 78.
  const std::string row79 = std::string(78, ' ') + "x";
  const std::vector<uint8_t> text =
      PlainTextCharacters(Bytes(row79 + "\r\n# {0F}caf\xC3\xA9\n" + std::string(80, '-')), "t.txt");
  const std::string expected =
      row79 + " " + "# {0F}caf\x82" + std::string(70, ' ') + std::string(80, '-');
  EXPECT_EQ(std::string(text.begin(), text.end()), expected);

  std::string longest;
  for (int i = 0; i < kMaxPlainTextLines; ++i) longest += "\n";
  EXPECT_EQ(PlainTextCharacters(Bytes(longest), "t.txt").size(), 32000u);

  const struct {
    std::string source;
    std::string message;
  } refused[] = {
      {"", "t.txt: the text is empty"},
      {std::string(77, ' ') + "x", "t.txt:1:78: line 1 is row 0, under the reader's status line"},
      {"\n" + std::string(81, 'x'), "t.txt:2:81: a line holds at most 80 characters"},
      {"\n\xE2\x80\x9C", "t.txt:2:1: U+201C"},
      {"\nx\ty", "t.txt:2:2: U+0009 has no form"},
      {longest + "x", "t.txt:401: a plain text has at most 400 lines (32000 characters"},
  };
  for (const auto& c : refused) {
    // Again a prefix match on the message.
    EXPECT_EQ(PlainTextError(c.source).rfind(c.message, 0), 0u)
        << PlainTextError(c.source) << "\nwanted: " << c.message;
  }
}

}  // namespace
}  // namespace issue_builder
