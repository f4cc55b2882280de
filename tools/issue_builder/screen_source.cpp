/*
 * Turns a screen source file into a Screen, whose cells are byte pairs (a character, then its
 * attribute), 160 bytes a row. LoadScreen checks the extension, reads the file up to a size cap
 * and passes it to ParseScreen, which chooses the ANSI, binary or marked-up text reader by
 * extension. The ANSI and binary readers first cut a trailing SAUCE record, and its comment block,
 * away from the cells with SplitSauce, then check the record against the finished screen.
 * AnsiCanvas replays an ANSI file on a fixed page, keeping the cursor, the current colours and the
 * lowest row drawn. Every refusal goes through Fail, with the file name or a file line as its
 * place.
 */
#include "issue_builder/screen_source.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "issue_builder/build_error.h"
#include "issue_builder/utf8_source.h"

namespace issue_builder {
namespace {

// A screen is a few KB; ANSI with many colour changes and a SAUCE comment is still far below.
constexpr size_t kMaxScreenFileSize = 256 * 1024;
// A SAUCE record is the file's last 128 bytes; its comment block is "COMNT" followed by 64-byte
// lines.
constexpr size_t kSauceSize = 128;
constexpr size_t kCommentLineSize = 64;
constexpr uint8_t kEndOfFile = 0x1A;
constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kBlank = 0x20;

// False when the bytes are shorter than the prefix; the prefix's chars are compared as unsigned
// bytes, so prefixes above 0x7F such as the byte order mark match.
bool StartsWith(std::span<const uint8_t> bytes, std::string_view prefix) {
  return bytes.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), bytes.begin(),
                    [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
}

// What the SAUCE record says must suit an 80-column screen whose blink bit blinks.
void CheckSauce(const std::optional<Sauce>& sauce, const Screen& screen, const std::string& name) {
  if (!sauce) return;
  // Data type 5 keeps half the width in the file-type byte, so 40 gives 80 columns; data type 1
  // keeps it in the width field; any other type gives 0, which skips the check.
  const int width = sauce->data_type == 5   ? 2 * sauce->file_type
                    : sauce->data_type == 1 ? sauce->width
                                            : 0;
  if (width != 0 && width != kScreenColumns) {
    Fail(name, "the SAUCE record gives a width of " + std::to_string(width) +
                   " columns; a screen is 80 columns wide");
  }
  if (sauce->ice_colours) {
    // Odd indexes are attributes, and bit 7 is the bright background under iCE colours; for
    // example i = 321 is cell 160, reported as row 3, column 1.
    for (size_t i = 1; i < screen.cells.size(); i += 2) {
      if (screen.cells[i] & 0x80) {
        const int cell = static_cast<int>(i / 2);
        Fail(name, "drawn with iCE colours: the bright background at row " +
                       std::to_string(cell / kScreenColumns + 1) + ", column " +
                       std::to_string(cell % kScreenColumns + 1) +
                       " would blink in the reader; use the eight plain backgrounds");
      }
    }
  }
}

// The drawing surface of an ANSI file: a page of 25 rows that never scrolls.
class AnsiCanvas {
 public:
  AnsiCanvas(const std::string& name, int max_rows)
      : name_(name), max_rows_(max_rows), cells_(static_cast<size_t>(max_rows * kRowBytes)) {
    // With the starting colours (7 on 0) the cleared page's attributes have no high bits, so
    // used_rows_ starts at 0.
    Clear();
  }

  // A line feed also returns to column 0, and any other byte, control bytes included, is drawn as
  // a character; nothing after the first 0x1A byte is read.
  void Run(std::span<const uint8_t> data) {
    for (size_t at = 0; at < data.size();) {
      const uint8_t c = data[at++];
      if (c == kEndOfFile) break;
      if (c == kEscape) {
        at = Escape(data, at);
      } else if (c == '\r') {
        column_ = 0;
      } else if (c == '\n') {
        ++line_;
        Down(1);
        column_ = 0;
      } else {
        Put(c);
      }
    }
  }

  Screen Result() const {
    // Only rows down to the lowest one drawn are kept.
    return Screen{std::vector<uint8_t>(cells_.begin(), cells_.begin() + used_rows_ * kRowBytes)};
  }

 private:
  // Parses ESC [ parameters final; `at` is just after the ESC. Returns where the next byte is.
  size_t Escape(std::span<const uint8_t> data, size_t at) {
    if (at >= data.size() || data[at] != '[') Fail(Place(), "ESC must begin an ESC[ sequence");
    const size_t start = ++at;
    while (at < data.size() && data[at] >= 0x20 && data[at] <= 0x3F) ++at;
    if (at >= data.size() || data[at] < 0x40 || data[at] > 0x7E) {
      Fail(Place(), "an ESC[ sequence is cut short");
    }
    const std::string text(data.begin() + static_cast<std::ptrdiff_t>(start),
                           data.begin() + static_cast<std::ptrdiff_t>(at) + 1);
    if (!std::all_of(text.begin(), text.end() - 1, [](char c) {
          return std::isdigit(static_cast<unsigned char>(c)) || c == ';';
        })) {
      Unsupported(text);
    }
    // "1;;5" gives {1, -1, 5}; an empty "ESC[m" gives {-1}, which resets the colours like 0.
    std::vector<int> numbers(1, -1);  // -1: the parameter is left out
    for (size_t i = start; i < at; ++i) {
      if (data[i] == ';') {
        numbers.push_back(-1);
      } else {
        // Anything above the screen's size behaves alike; stop the number from growing.
        numbers.back() = std::min(std::max(numbers.back(), 0) * 10 + (data[i] - '0'), 9999);
      }
    }
    // A left-out or zero count moves by one.
    const auto count = [&](size_t i) {
      return i < numbers.size() && numbers[i] > 0 ? numbers[i] : 1;
    };
    // For K and J a left-out parameter means 0.
    const int first = numbers[0] < 0 ? 0 : numbers[0];
    switch (data[at]) {
      case 'm':
        for (const int n : numbers) Colour(n < 0 ? 0 : n, text);
        break;
      case 'A':
        Settle();
        // Moving up stops at the top row, while moving down may leave the page.
        row_ = std::max(row_ - count(0), 0);
        break;
      case 'B':
        Settle();
        Down(count(0));
        break;
      case 'C':
        Settle();
        column_ = std::min(column_ + count(0), kScreenColumns - 1);
        break;
      case 'D':
        Settle();
        column_ = std::max(column_ - count(0), 0);
        break;
      // Row and column are counted from 1: "ESC[5;10H" puts the cursor on row 4, column 9 (from
      // 0); a column past 80 lands on the last one.
      case 'H':
      case 'f':
        row_ = 0;
        Down(count(0) - 1);
        column_ = std::min(count(1), kScreenColumns) - 1;
        break;
      case 's':
        saved_row_ = row_;
        saved_column_ = column_;
        break;
      case 'u':
        row_ = saved_row_;
        column_ = saved_column_;
        break;
      // 0 erases from the cursor to the row's end, 1 from the row's start to the cursor, 2 the
      // whole row, all in the current colours.
      case 'K': {
        if (first > 2 || numbers.size() > 1) Unsupported(text);
        Settle();
        const int from = first == 0 ? column_ : 0;
        const int to = first == 1 ? column_ : kScreenColumns - 1;
        for (int column = from; column <= to; ++column) Set(column, kBlank);
        break;
      }
      case 'J':
        if (first != 2 || numbers.size() > 1) Unsupported(text);
        Clear();
        break;
      default:
        Unsupported(text);
    }
    // Resumes just past the final byte.
    return at + 1;
  }

  void Colour(int code, const std::string& text) {
    // ANSI's colour order (black, red, green, yellow, blue, ...) as PC colour numbers.
    static constexpr std::array<int, 8> kPcColour = {0, 4, 2, 6, 1, 5, 3, 7};
    // Each code changes only its own part, so "ESC[1;31m" keeps the background.
    if (code == 0) {
      foreground_ = 7, background_ = 0, bold_ = blink_ = reverse_ = false;
    } else if (code == 1 || code == 22) {
      bold_ = code == 1;
    } else if (code == 5 || code == 25) {
      blink_ = code == 5;
    } else if (code == 7 || code == 27) {
      reverse_ = code == 7;
    } else if (code >= 30 && code <= 37) {
      foreground_ = kPcColour[static_cast<size_t>(code - 30)];
    } else if (code == 39) {
      foreground_ = 7;
    } else if (code >= 40 && code <= 47) {
      background_ = kPcColour[static_cast<size_t>(code - 40)];
    } else if (code == 49) {
      background_ = 0;
    } else {
      Fail(Place(), "colour code " + std::to_string(code) + " in ESC[" + text +
                        " is not one the reader can show (0, 1, 5, 7, 22, 25, 27, 30-37, 39, "
                        "40-47, 49)");
    }
  }

  uint8_t Attribute() const {
    // Bit 7 blink, bits 4-6 background, bit 3 bright, bits 0-2 foreground; reverse swaps the two
    // base colours before the bright bit is added, so bold red on blue is 0x1C and its reverse
    // 0x94 with blink off.
    const int fore = reverse_ ? background_ : foreground_;
    const int back = reverse_ ? foreground_ : background_;
    return static_cast<uint8_t>((blink_ ? 0x80 : 0) | back << 4 | (bold_ ? 0x08 : 0) | fore);
  }

  void Put(uint8_t c) {
    // The wrap waits for the next character, so a full row followed by CR LF does not leave an
    // empty row between.
    if (column_ == kScreenColumns) {  // the previous character filled the row
      column_ = 0;
      Down(1);
    }
    Set(column_++, c);
  }

  void Set(int column, uint8_t c) {
    // The cursor may sit below the page; only drawing there is refused.
    if (row_ >= max_rows_) {
      Fail(Place(), "draws on row " + std::to_string(row_ + 1) + "; a screen has at most " +
                        std::to_string(max_rows_) + " rows");
    }
    const auto i = static_cast<size_t>(row_ * kRowBytes + column * 2);
    cells_[i] = c;
    cells_[i + 1] = Attribute();
    used_rows_ = std::max(used_rows_, row_ + 1);
  }

  // Clears the page in the current colours; drawn colours count as drawn rows.
  void Clear() {
    for (size_t i = 0; i < cells_.size(); i += 2) {
      cells_[i] = kBlank;
      cells_[i + 1] = Attribute();
    }
    // A background or blink in the clearing colours makes every row of the page count as drawn.
    used_rows_ = (Attribute() & 0xF0) != 0 ? max_rows_ : 0;
    row_ = column_ = 0;
  }

  // The cursor may wander below the page; drawing there is refused.
  void Down(int rows) { row_ = std::min(row_ + rows, 9999); }
  // A cursor move after a full row acts from the row's last column.
  void Settle() { column_ = std::min(column_, kScreenColumns - 1); }

  [[noreturn]] void Unsupported(const std::string& text) const {
    Fail(Place(), "ESC[" + text +
                      " is not a sequence the builder reads (it reads colours m, "
                      "cursor moves A B C D H f s u, erasing K and 2J)");
  }

  std::string Place() const { return At(name_, line_); }

  // Held by reference: the caller's name must outlive the canvas, as it does in AnsiScreen.
  const std::string& name_;
  int max_rows_;
  std::vector<uint8_t> cells_;
  int row_ = 0;
  int column_ = 0;  // 80: the row is full and the next character goes to the next row
  int saved_row_ = 0;
  int saved_column_ = 0;
  int used_rows_ = 0;
  int line_ = 1;  // of the file, for messages
  int foreground_ = 7;
  int background_ = 0;
  bool bold_ = false;
  bool blink_ = false;
  bool reverse_ = false;
};

void CheckRows(const Screen& screen, const std::string& name) {
  if (screen.Rows() == 0) Fail(name, "the screen is empty");
}

// Declared here so that the public functions below can call them.
Screen AnsiScreen(std::span<const uint8_t> file, const std::string& name, int max_rows);
Screen BinScreen(std::span<const uint8_t> file, const std::string& name, int max_rows);
Screen MarkupTextScreen(std::span<const uint8_t> file, const std::string& name, int max_rows);

std::string Extension(const std::string& name) {
  // Lower-cased, so ".ANS" and ".ans" are alike.
  std::string extension = std::filesystem::path(name).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

}  // namespace

SauceSplit SplitSauce(std::span<const uint8_t> file) {
  // A file without the "SAUCE00" mark at its 128th byte from the end is all data.
  if (file.size() < kSauceSize || !StartsWith(file.last(kSauceSize), "SAUCE00")) {
    return {file, std::nullopt};
  }
  const std::span<const uint8_t> record = file.last(kSauceSize);
  Sauce sauce;
  // Fixed offsets in the record: data type 94, file type 95, width 96-97 little-endian, comment
  // line count 104, flags 105 with iCE colours in bit 0.
  sauce.data_type = record[94];
  sauce.file_type = record[95];
  sauce.width = static_cast<uint16_t>(record[96] | record[97] << 8);
  sauce.ice_colours = (record[105] & 0x01) != 0;
  std::span<const uint8_t> data = file.first(file.size() - kSauceSize);
  // Two comment lines give 5 + 128 = 133 bytes; they are cut only when "COMNT" starts them,
  // otherwise they stay in the data.
  const size_t comment_size = 5 + kCommentLineSize * record[104];
  if (record[104] != 0 && data.size() >= comment_size &&
      StartsWith(data.last(comment_size), "COMNT")) {
    data = data.first(data.size() - comment_size);
  }
  return {data, sauce};
}

Screen ParseAnsi(std::span<const uint8_t> file, const std::string& name) {
  return AnsiScreen(file, name, kMaxScreenRows);
}

Screen ParseBin(std::span<const uint8_t> file, const std::string& name) {
  return BinScreen(file, name, kMaxScreenRows);
}

Screen ParseMarkupText(std::span<const uint8_t> file, const std::string& name) {
  return MarkupTextScreen(file, name, kMaxScreenRows);
}

Screen ParseScreen(std::span<const uint8_t> file, const std::string& name, int max_rows) {
  const std::string extension = Extension(name);
  // Each reader gets the caller's row limit, where the Parse functions above use kMaxScreenRows.
  if (extension == ".ans") return AnsiScreen(file, name, max_rows);
  if (extension == ".bin") return BinScreen(file, name, max_rows);
  if (extension == ".txt") return MarkupTextScreen(file, name, max_rows);
  Fail(name, "a screen is an .ans, .bin or .txt file");
}

namespace {

Screen AnsiScreen(std::span<const uint8_t> file, const std::string& name, int max_rows) {
  const SauceSplit split = SplitSauce(file);
  AnsiCanvas canvas(name, max_rows);
  canvas.Run(split.data);
  Screen screen = canvas.Result();
  CheckRows(screen, name);
  // The SAUCE check comes last because the iCE check reads the finished cells.
  CheckSauce(split.sauce, screen, name);
  return screen;
}

Screen BinScreen(std::span<const uint8_t> file, const std::string& name, int max_rows) {
  const SauceSplit split = SplitSauce(file);
  std::span<const uint8_t> data = split.data;
  // Editors put an end-of-file byte between the cells and the record.
  if (split.sauce && data.size() % kRowBytes == 1 && data.back() == kEndOfFile) {
    data = data.first(data.size() - 1);
  }
  if (data.size() % kRowBytes != 0) {
    Fail(name, "is " + std::to_string(data.size()) + " bytes of cells; a row is 160 bytes");
  }
  // The row limit is checked on the byte count, before any cells are copied.
  if (data.size() > static_cast<size_t>(max_rows * kRowBytes)) {
    Fail(name, "has " + std::to_string(data.size() / kRowBytes) + " rows; a screen has at most " +
                   std::to_string(max_rows));
  }
  Screen screen{std::vector<uint8_t>(data.begin(), data.end())};
  CheckRows(screen, name);
  CheckSauce(split.sauce, screen, name);
  return screen;
}

Screen MarkupTextScreen(std::span<const uint8_t> file, const std::string& name, int max_rows) {
  Screen screen;
  uint8_t attribute = kDefaultAttribute;
  size_t at = 0;
  // Each text line is one row, rows are padded to 80 cells, and a colour set by {XY} carries on
  // into later lines.
  if (StartsWith(file, "\xEF\xBB\xBF")) at = 3;  // a byte order mark
  // A final line feed adds no row, and an empty file gives no rows, which CheckRows refuses.
  for (int line = 1; at < file.size(); ++line) {
    if (line > max_rows) {
      Fail(At(name, line), "a screen has at most " + std::to_string(max_rows) + " rows");
    }
    std::vector<uint8_t> row;
    int column = 0;  // of the text, for messages
    const auto place = [&] { return At(name, line) + ":" + std::to_string(column); };
    while (at < file.size() && file[at] != '\n') {
      // A carriage return is dropped only before a line feed or at the file's end.
      if (file[at] == '\r' && (at + 1 == file.size() || file[at + 1] == '\n')) {
        ++at;
        continue;
      }
      ++column;
      int32_t u = NextCodePoint(file, at);
      if (u < 0) Fail(place(), "not UTF-8 text");
      if (u == '{') {
        const int32_t first = at < file.size() ? NextCodePoint(file, at) : -1;
        // "{{" uses the second brace up and then draws one brace from u below.
        if (first == '{') {
          ++column;
        } else {
          const int32_t second = first >= 0 && at < file.size() ? NextCodePoint(file, at) : -1;
          const int32_t close = second >= 0 && at < file.size() ? NextCodePoint(file, at) : -1;
          if (HexDigit(first) < 0 || HexDigit(second) < 0 || close != '}') {
            Fail(place(),
                 "a colour is {XY} with two hexadecimal digits (background X, "
                 "foreground Y); {{ is a brace");
          }
          // "{1E}" gives 0x1E: yellow on blue.
          attribute = static_cast<uint8_t>(HexDigit(first) << 4 | HexDigit(second));
          // Counts the three code points read after the opening brace.
          column += 3;
          continue;
        }
      }
      const uint8_t c = Cp437Code(u, place());
      // 160 bytes are 80 cells, so the 81st character is refused.
      if (row.size() == kRowBytes) Fail(place(), "the row is longer than 80 cells");
      row.push_back(c);
      row.push_back(attribute);
    }
    ++at;  // the line feed
    while (row.size() < kRowBytes) {
      row.push_back(kBlank);
      row.push_back(attribute);
    }
    screen.cells.insert(screen.cells.end(), row.begin(), row.end());
  }
  CheckRows(screen, name);
  return screen;
}

}  // namespace

// The extension is checked before reading, so a file of another kind is never read; any file is
// read only up to 256 KB.
Screen LoadScreen(const std::filesystem::path& path, int max_rows) {
  const std::string name = path.string();
  const std::string extension = Extension(name);
  if (extension != ".ans" && extension != ".bin" && extension != ".txt") {
    Fail(name, "a screen is an .ans, .bin or .txt file");
  }
  return ParseScreen(ReadSourceFile(path, kMaxScreenFileSize), name, max_rows);
}

}  // namespace issue_builder
