// The display driver: text and 256-colour modes, the text cursor, retrace waits, the colour
// table with its fades, and the drawing operations of the 320x200 mode.
#pragma once

#include <array>
#include <cstdint>

namespace skarnvale {

// ---- Palette and fades ----
// The palette of whatever is on the screen: 256 entries of red, green, blue, 0..63 each.
extern std::array<uint8_t, 768> CurrentPalette;
// Brightness of the displayed palette in 64ths (2..64), moved by the fade tick.
extern volatile uint8_t FadeLevel;
// Added to FadeLevel on every tick: +2, +3 fade in, -2, -3 fade out, 0 no fade running.
extern volatile int8_t FadeStep;

// The text palette's brightness, 0..15 (7 shows the table unchanged). A setting of the
// options panel; kept here so that BuildTextPalette can read it.
extern uint16_t BrightnessLevel;

bool IsVgaPresent();
void SetGraphicsMode();
void SetTextMode();
void ShowTextCursor();
void HideTextCursor();
void WaitVerticalRetrace();
void WaitHorizontalRetrace();
// The display begins with scan line `scanLine` of the text page's row `row` (0-based).
void SetDisplayStart(int row, int scanLine);
// The character byte (the attribute follows it) of the text page's cell at `column` 1..80,
// `row` 1..200.
uint8_t* TextCell(int column, int row);

void LoadPalette();
void BlankPalette();
void ApplyFadeLevel(uint8_t level);
void FadeInPalette();
void BuildTextPalette();
// One step of a running fade; the timer handler calls it on every tick.
void FadeTick();

// The standard 64-colour text palette (entries 64..255 black).
const std::array<uint8_t, 768>& TextPalette();

// ---- Drawing on DrawSurface (320x200, one byte per pixel) ----
// A surface is a segment: A000h is the screen, others are blocks of conventional memory.
constexpr uint16_t kScreenSegment = 0xA000;
extern uint16_t DrawSurface;

// A Bitmap is 16-bit width, 16-bit height, then width x height pixel bytes, row by row.
void FillRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);
void GetImage(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t* image);
void PutImage(int16_t x, int16_t y, const uint8_t* image, uint8_t mode);
void CopySurface(uint16_t source, uint16_t destination);
void CopyRectTransparent(uint16_t source, uint16_t destination, int16_t x1, int16_t y1,
                         int16_t x2, int16_t y2);
void CopyRect(uint16_t source, uint16_t destination, int16_t sx, int16_t sy, int16_t width,
              int16_t height, int16_t dx, int16_t dy);
void ClearSurface();

// Back to the state at start-up (tests).
void ResetDisplayDriver();

}  // namespace skarnvale
