/*
 * Keeps a text window and cursor over the 80-column text page and writes characters with
 * attributes straight into text memory. One shared Console holds the 0-based window corners,
 * cursor and attribute; Window and GotoXY take 1-based coordinates and convert them. Write, ClrScr
 * and ClrEol draw through PutCell, and the cursor-moving calls end by passing the cursor to the
 * BIOS.
 */
#include "platform/console.h"

#include <algorithm>

#include "platform/machine.h"
#include "platform/vga.h"

namespace platform::console {
namespace {

// Window corners are 0-based page coordinates, inclusive.
struct Console {
  int left = 0, top = 0, right = 79, bottom = 24;
  int x = 0, y = 0;  // cursor, page coordinates
  uint8_t attr = 0x07;
};
Console con;

constexpr int kMaxColumns = 81;
constexpr int kMaxRows = 201;

// Cells past the end of the text memory are not there: writes to them are dropped.
void PutCell(int x, int y, uint8_t ch, uint8_t attr) {
  // Each cell is two bytes, character then attribute; e.g. cell (2, 1) starts at (1 * 80 + 2) * 2
  // = 164.
  size_t offset = (static_cast<size_t>(y) * 80 + static_cast<size_t>(x)) * 2;
  if (offset + 1 >= kTextMemorySize) return;
  TextMemory()[offset] = ch;
  TextMemory()[offset + 1] = attr;
}

void ScrollUp() {
  uint8_t* mem = TextMemory();
  // Copies top to bottom, so each row is read before it is overwritten; the bottom row is then
  // blanked.
  for (int y = con.top; y < con.bottom; ++y) {
    for (int x = con.left; x <= con.right; ++x) {
      size_t from = (static_cast<size_t>(y + 1) * 80 + static_cast<size_t>(x)) * 2;
      if (from + 1 >= kTextMemorySize) continue;
      PutCell(x, y, mem[from], mem[from + 1]);
    }
  }
  for (int x = con.left; x <= con.right; ++x) PutCell(x, con.bottom, ' ', con.attr);
}

void NewLine() {
  if (con.y < con.bottom) {
    ++con.y;
  } else {
    ScrollUp();
  }
}

void UpdateCursor() {
  // The BIOS takes byte coordinates, so values are capped at 255.
  BiosSetCursorPosition(static_cast<uint8_t>(std::min(con.y, 255)),
                        static_cast<uint8_t>(std::min(con.x, 255)));
}

}  // namespace

void Window(int x1, int y1, int x2, int y2) {
  // Any corner outside 1..81 or 1..201, or a reversed window, leaves everything unchanged.
  if (x1 < 1 || y1 < 1 || x2 > kMaxColumns || y2 > kMaxRows || x1 > x2 || y1 > y2) return;
  con.left = x1 - 1;
  con.top = y1 - 1;
  con.right = x2 - 1;
  con.bottom = y2 - 1;
  con.x = con.left;
  con.y = con.top;
  UpdateCursor();
}

void GotoXY(int x, int y) {
  // With the window's left edge at page column 9, GotoXY(3, 1) puts the cursor at page column 11.
  int px = con.left + x - 1, py = con.top + y - 1;
  if (x < 1 || y < 1 || px > con.right || py > con.bottom) return;
  con.x = px;
  con.y = py;
  UpdateCursor();
}

int WhereX() { return con.x - con.left + 1; }
int WhereY() { return con.y - con.top + 1; }
void SetTextAttr(uint8_t attr) { con.attr = attr; }
uint8_t TextAttr() { return con.attr; }

void Write(std::string_view text) {
  Service();
  for (char c : text) {
    auto ch = static_cast<uint8_t>(c);
    switch (ch) {
      case 7: break;
      case 8:
        if (con.x > con.left) --con.x;
        break;
      case 10: NewLine(); break;
      case 13: con.x = con.left; break;
      default:
        PutCell(con.x, con.y, ch, con.attr);
        // Filling the right edge moves the cursor to the next line, scrolling when already at the
        // bottom.
        if (++con.x > con.right) {
          con.x = con.left;
          NewLine();
        }
    }
  }
  UpdateCursor();
}

void WriteLn(std::string_view text) {
  Write(text);
  Write("\r\n");
}

void ClrScr() {
  Service();
  for (int y = con.top; y <= con.bottom; ++y) {
    for (int x = con.left; x <= con.right; ++x) PutCell(x, y, ' ', con.attr);
  }
  con.x = con.left;
  con.y = con.top;
  UpdateCursor();
}

void ClrEol() {
  Service();
  for (int x = con.x; x <= con.right; ++x) PutCell(x, con.y, ' ', con.attr);
}

void ResetConsole() { con = Console{}; }

}  // namespace platform::console
