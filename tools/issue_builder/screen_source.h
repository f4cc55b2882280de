// Text screens from the files an editor draws them in, as 80-cell rows of character and
// attribute bytes:
//   .ans  ANSI art in code page 437 (colours, cursor moves, a SAUCE record);
//   .bin  raw cells, 160 bytes a row;
//   .txt  UTF-8 text, one line a row, with {XY} colour codes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace issue_builder {

constexpr int kScreenColumns = 80;
constexpr int kMaxScreenRows = 25;
constexpr int kRowBytes = 2 * kScreenColumns;
constexpr uint8_t kDefaultAttribute = 0x07;  // grey on black

struct Screen {
  std::vector<uint8_t> cells;  // rows of 80 (character, attribute) pairs

  int Rows() const { return static_cast<int>(cells.size() / kRowBytes); }
  // Row and column from 1.
  uint8_t Character(int row, int column) const { return cells[Index(row, column)]; }
  uint8_t Attribute(int row, int column) const { return cells[Index(row, column) + 1]; }

 private:
  static size_t Index(int row, int column) {
    return static_cast<size_t>((row - 1) * kRowBytes + (column - 1) * 2);
  }
};

// The SAUCE record that ANSI editors append to a file: what it says about the drawing.
struct Sauce {
  uint8_t data_type = 0;     // 1: character art (TInfo1 is its width), 5: raw cells
  uint8_t file_type = 0;     // for raw cells: half the width
  uint16_t width = 0;        // TInfo1
  bool ice_colours = false;  // TFlags bit 0: the blink bit means a bright background
};

struct SauceSplit {
  std::span<const uint8_t> data;  // the file without the record and its comment block
  std::optional<Sauce> sauce;
};
SauceSplit SplitSauce(std::span<const uint8_t> file);

// `name` names the file in messages.
Screen ParseAnsi(std::span<const uint8_t> file, const std::string& name);
Screen ParseBin(std::span<const uint8_t> file, const std::string& name);
Screen ParseMarkupText(std::span<const uint8_t> file, const std::string& name);

// Any of the three, by the extension of `name` (.ans, .bin, .txt), with at most `max_rows`
// rows: a menu's 25, or the 200 of the tall page that forms and the quiz are drawn on.
Screen ParseScreen(std::span<const uint8_t> file, const std::string& name,
                   int max_rows = kMaxScreenRows);

// Reads a screen file by its extension.
Screen LoadScreen(const std::filesystem::path& path, int max_rows = kMaxScreenRows);

}  // namespace issue_builder
