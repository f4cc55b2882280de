// A small program of the test suite that exercises the virtual PC on a host: it draws a text
// screen, changes the palette, switches to mode 13h and reads keys and mouse clicks.
//   P      changes colour 1 in the colour table (blue becomes orange)
//   G      shows a mode 13h picture until the next key
//   Esc    ends with exit code 0
#include <cstdio>
#include <string>

#include "platform/console.h"
#include "platform/dos.h"
#include "platform/host/launch.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/mouse.h"
#include "platform/vga.h"

namespace {

using namespace platform;

// Frames are drawn straight into the text page: writing the screen's last cell through the
// console would scroll it, as the run-time library does.
void Put(int x, int y, uint8_t ch, uint8_t attr) {
  uint8_t* cell = TextMemory() + ((y - 1) * 80 + (x - 1)) * 2;
  cell[0] = ch;
  cell[1] = attr;
}

void Box(int x1, int y1, int x2, int y2, uint8_t attr) {
  for (int x = x1 + 1; x < x2; ++x) {
    Put(x, y1, 0xCD, attr);
    Put(x, y2, 0xCD, attr);
  }
  for (int y = y1 + 1; y < y2; ++y) {
    Put(x1, y, 0xBA, attr);
    Put(x2, y, 0xBA, attr);
  }
  Put(x1, y1, 0xC9, attr);
  Put(x2, y1, 0xBB, attr);
  Put(x1, y2, 0xC8, attr);
  Put(x2, y2, 0xBC, attr);
}

void DrawTextScreen() {
  BiosSetMode(0x03);
  BiosSetCursorShape(0x2000);
  console::SetTextAttr(0x1F);
  console::ClrScr();
  Box(1, 1, 80, 25, 0x1F);
  console::SetTextAttr(0x1E);
  console::GotoXY(27, 2);
  console::Write("Virtual PC test program");
  console::SetTextAttr(0x17);
  console::GotoXY(4, 4);
  console::Write("P: change colour 1    G: mode 13h picture    Esc: end");
  for (int bg = 0; bg < 8; ++bg) {
    console::GotoXY(4, 6 + bg);
    for (int fg = 0; fg < 16; ++fg) {
      console::SetTextAttr(static_cast<uint8_t>(bg << 4 | fg));
      console::Write(" Ab ");
    }
  }
  console::SetTextAttr(0x1F);
  console::GotoXY(4, 15);
  console::Write("Line graphics: \xC4\xC4\xC5\xC4\xC4 \xB0\xB1\xB2\xDB \xDA\xC2\xBF");
  console::GotoXY(4, 16);
  console::SetTextAttr(0x9F);
  console::Write("Blinking text");
}

void ShowStatus(const std::string& text) {
  console::SetTextAttr(0x1F);
  console::GotoXY(4, 18);
  console::Write(text);
  console::ClrEol();
  Put(80, 18, 0xBA, 0x1F);
}

void SetColour(uint8_t index, uint8_t r, uint8_t g, uint8_t b) {
  Out8(0x3C8, index);
  Out8(0x3C9, r);
  Out8(0x3C9, g);
  Out8(0x3C9, b);
}

void ShowGraphics() {
  BiosSetMode(0x13);
  uint8_t* screen = GraphicsMemory();
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) screen[y * 320 + x] = static_cast<uint8_t>((x + y) & 0xFF);
  }
  for (int i = 0; i < 64; ++i) SetColour(static_cast<uint8_t>(64 + i), static_cast<uint8_t>(i), 0,
                                         static_cast<uint8_t>(63 - i));
  BiosSetCursorPosition(12, 15);
  for (char c : std::string("Mode 13h")) BiosTeletype(static_cast<uint8_t>(c), 15);
  ReadKey();
  DrawTextScreen();
}

void Program(int, char**) {
  DrawTextScreen();
  bool mouse = mouse::Reset() != 0;
  if (mouse) mouse::ShowCursor();
  ShowStatus("Waiting for a key");
  for (;;) {
    if (mouse) {
      mouse::PressInfo press = mouse::GetPressInfo(0);
      if (press.count > 0) {
        ShowStatus("Click at column " + std::to_string(press.x / 8 + 1) + ", row " +
                   std::to_string(press.y / 8 + 1));
      }
    }
    if (!KeyPressed()) {
      Idle();
      continue;
    }
    uint8_t key = ReadKey();
    char text[64];
    if (key == 0) {
      std::snprintf(text, sizeof text, "Extended key: 0, %d", ReadKey());
      ShowStatus(text);
      continue;
    }
    if (key == 27) dos::Halt(0);
    if (key == 'p' || key == 'P') SetColour(1, 63, 32, 0);
    if (key == 'g' || key == 'G') {
      ShowGraphics();
      continue;
    }
    std::snprintf(text, sizeof text, "Key: %d '%c'", key, key >= 32 ? key : ' ');
    ShowStatus(text);
  }
}

}  // namespace

int main(int argc, char** argv) { platform::Launch(argc, argv, Program); }
