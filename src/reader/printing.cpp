/*
 * Prints the open article after a Y/N question drawn as a box over the text page, whose first 25
 * rows are saved and put back afterwards. PrintRows sends each 160-byte row as a 79-character
 * line. Articles over kLargeItemLimit bytes are read from the XmsBlock 100 rows at a time into a
 * DOS memory block allocated for the job and freed at its end. A refused move or a failed printer
 * write stops the job, and an error box stays up until a key is pressed.
 */
#include "reader/printing.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "display/display_driver.h"
#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/vga.h"
#include "platform/xms.h"
#include "reader/article_viewer.h"
#include "shell/keys.h"
#include "shell/startup.h"

namespace skarnvale {
namespace {

constexpr uint32_t kRowBytes = 160;
constexpr uint32_t kStagingRows = 100;
constexpr uint32_t kStagingBytes = kStagingRows * kRowBytes;
// The run-time error raised when the DOS staging block cannot be allocated.
constexpr int kRunErrorHeapOverflow = 203;

// A single-line box `width` cells wide on rows row..row+2 from `column`, its middle row
// holding `text` in `textAttr` between two vertical lines.
void DrawBox(int column, int row, int width, const std::string& text, uint8_t textAttr) {
  // Each cell is the character byte followed by its attribute byte.
  auto put = [](int c, int r, uint8_t ch, uint8_t attr) {
    uint8_t* cell = TextCell(c, r);
    cell[0] = ch;
    cell[1] = attr;
  };
  // The top and bottom edges run between the corners, which are drawn afterwards.
  for (int c = column + 1; c < column + width - 1; ++c) {
    put(c, row, 0xC4, 0x07);
    put(c, row + 2, 0xC4, 0x07);
  }
  put(column, row, 0xDA, 0x07);
  put(column + width - 1, row, 0xBF, 0x07);
  put(column, row + 2, 0xC0, 0x07);
  put(column + width - 1, row + 2, 0xD9, 0x07);
  put(column, row + 1, 0xB3, 0x07);
  put(column + width - 1, row + 1, 0xB3, 0x07);
  // The text starts one cell inside the left border.
  for (size_t i = 0; i < text.size(); ++i) {
    put(column + 1 + static_cast<int>(i), row + 1, static_cast<uint8_t>(text[i]), textAttr);
  }
}

uint8_t ReadUpperKey() {
  uint8_t key = platform::ReadKey();
  if (key == 0) {
    platform::ReadKey();  // an extended code is read and ignored
    return 0;
  }
  return UpperCase(key);
}

// Cells 1 to 79 of a row as a line: control characters print as blanks.
std::string PrintedLine(const uint8_t* row) {
  std::string line(79, ' ');
  for (size_t c = 0; c < 79; ++c) {
    uint8_t ch = row[c * 2];
    line[c] = static_cast<char>(ch < 32 ? ' ' : ch);
  }
  return line;
}

}  // namespace

bool PrintRows(const uint8_t* text, uint32_t size) {
  bool ok = true;
  const uint32_t rows = size / kRowBytes;
  const bool large = size > kLargeItemLimit;
  uint16_t stagingSegment = 0;
  const uint8_t* staging = text;
  uint32_t rowsLeft = rows;
  if (large) {
    // The size is given in 16-byte paragraphs: 16000 / 16 = 1000.
    stagingSegment = platform::dos::AllocateMemory(kStagingBytes / 16);
    if (stagingSegment == 0) platform::dos::RunError(kRunErrorHeapOverflow);
    staging = platform::dos::Pointer(stagingSegment, kStagingBytes);
    // A zero count forces a move from extended memory before the first row.
    rowsLeft = 0;
  }
  const uint8_t* row = staging;
  for (uint32_t r = 0; r < rows; ++r) {
    if (rowsLeft == 0) {
      // For example 250 rows are fetched as 100, 100, then 50 rows.
      uint32_t n = std::min(kStagingRows, rows - r);
      platform::xms::Move move;
      move.length = n * kRowBytes;
      move.sourceHandle = XmsBlock;
      move.sourceOffset = r * kRowBytes;
      move.destOffset = static_cast<uint32_t>(stagingSegment) << 16;
      // Rows extended memory does not give back cannot be printed: the job stops with an error.
      if (!platform::xms::MoveMemory(move)) {
        ok = false;
        break;
      }
      rowsLeft = n;
      row = staging;
    }
    if (!platform::dos::PrinterWriteLine(PrintedLine(row))) {
      // Reads and so clears the pending I/O error before the job stops.
      platform::dos::IOResult();
      ok = false;
      break;
    }
    --rowsLeft;
    row += kRowBytes;
  }
  // Freed on every path, including after an error.
  if (stagingSegment != 0) platform::dos::FreeMemory(stagingSegment);
  return ok;
}

void PrintArticle(const uint8_t* text, uint32_t rows, uint32_t size) {
  (void)rows;
  uint8_t saved[25 * kRowBytes];
  // The dialogue boxes overwrite the page's first 25 rows, so those rows are saved first.
  std::memcpy(saved, platform::TextMemory(), sizeof saved);
  DrawBox(24, 12, 33, "  Print - Are you sure? (Y/N)  ", 0x0C);
  uint8_t answer = 0;
  while (answer != 'N' && answer != 'Y') answer = ReadUpperKey();
  // The screen is restored before printing, so the progress and error boxes appear over the
  // original text.
  std::memcpy(platform::TextMemory(), saved, sizeof saved);
  if (answer == 'Y') {
    DrawBox(32, 12, 17, "  Printing...  ", 0x0C);
    if (!PrintRows(text, size)) {
      DrawBox(31, 12, 19, "  Print error !  ", 0x0C);
      platform::ReadKey();
      DiscardKeys();
    }
  }
  ViewerKey = 0;
  ViewerExtended = 0;
}

}  // namespace skarnvale
