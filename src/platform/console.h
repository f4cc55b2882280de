// The run-time library's console: a text window over the text page, a cursor, a text
// attribute, and writes that handle backspace, carriage return and line feed.
// Coordinates are 1-based and relative to the window, as the run-time library's.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform::console {

// Columns 1..81 and rows 1..201 of the page (a window may reach one past the screen's edge).
void Window(int x1, int y1, int x2, int y2);
void GotoXY(int x, int y);  // ignored when outside the window
int WhereX();
int WhereY();
void SetTextAttr(uint8_t attr);
uint8_t TextAttr();
// Writes at the cursor in the text attribute: BS moves left within the line, CR to the
// window's left edge, LF down a row (scrolling the window at its bottom), BEL is silent,
// other codes are shown as characters; the cursor wraps at the window's right edge.
void Write(std::string_view text);
void WriteLn(std::string_view text = {});
void ClrScr();  // the window filled with blanks in the text attribute; cursor home
void ClrEol();  // blanks from the cursor to the window's right edge

// Internal to the machine: set up at boot (and by the BIOS mode set: the full screen window).
void ResetConsole();

}  // namespace platform::console
