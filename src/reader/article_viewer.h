// The article viewer: an article of 80-cell rows shown in the 200-row text page and scrolled
// one scan line at a time by moving the display start; articles longer than the page are
// shown through a window refilled 100 rows at a time, articles longer than the WorkBuffer are
// held in extended memory.
#pragma once

#include <cstdint>
#include <string>

namespace skarnvale {

// ---- Extended memory for long articles ----
constexpr uint16_t kXmsBlockKb = 157;
constexpr uint16_t kNoXmsHandle = 0;
constexpr uint32_t kLargeItemLimit = 64000;  // longer items are held in the XmsBlock
extern uint16_t XmsBlock;  // the block's handle, or kNoXmsHandle

// Start-up: no block yet, and an exit step that frees the block if one was allocated.
void InitArticleReader();
// Allocates the XmsBlock; false when the driver refuses.
bool AllocateXmsBlock();
// Reads an item longer than 64000 bytes from the current archive position into the XmsBlock,
// and its first 64000 bytes back into the WorkBuffer.
void LoadLargeItem(uint32_t size);

// ---- The viewer ----
// The status line of articles that can be searched.
extern const std::string SearchStatusLine;

extern int32_t WindowTop;  // article row held in text page row 0 (a multiple of 100)
extern int32_t ScrollPos;  // article row at the top of the display, in cells (row x 80)
extern int FineScroll;     // scan line of that row at the top of the display, 0..15
extern int32_t TotalCells; // rows x 80
// The last key read: upper-cased character, and the extended code when it is 0.
extern uint8_t ViewerKey;
extern uint8_t ViewerExtended;

// Shows the article (`size` bytes of cells, 160 a row) until Enter, Esc or a left click.
// `sectionTable` is one of the four section tables, or null.
void ArticleViewer(uint8_t* text, uint32_t size, const uint8_t* sectionTable);
// Brings the window and the display start up to the position, then reads at most one key.
void RenderAndPoll(const uint8_t* text, uint32_t size, int fineScroll, int32_t scrollPos);
// Copies `count` bytes of the article from byte `offset` to `destination`.
void FetchRows(const uint8_t* text, uint32_t size, uint32_t offset, uint8_t* destination,
               uint32_t count);
void UpOne();
void DownOne();

}  // namespace skarnvale
