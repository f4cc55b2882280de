// Menus: a menu record and its screen, a highlight moved by keys and the mouse, and the items
// opened by their type. Menus nest: a submenu runs RunMenu again.
#pragma once

#include <cstdint>
#include <string>

#include "shell/archive_format.h"

namespace skarnvale {

// The status text painted over the first 78 cells of every menu screen's first row.
extern const std::string MenuStatusLine;
// Set at start-up: the first menu shown opens its item 1 by itself, once.
extern bool AutoOpenFirst;

void RunMenu(const MenuRecord& record, bool inLockedSection);

// The item that a key moves the highlight to from item `cur` (the navigation table).
// `character` is the upper-cased key, `extended` the extended code when `character` is 0.
int NavigateMenu(const MenuRecord& record, int cur, uint8_t character, uint8_t extended);
// The item under the last left-button press, or 0 when the click hit none.
int MouseSelectItem(const MenuRecord& record);
void HighlightItem(const MenuRecord& record, int item);

// One pass of a loop that waits for a key or a click (menus, options panel): the mouse
// cursor is shown when wanted, and a fade-in under way is carried on from `lastAppliedLevel`.
// True when the pass has already waited (for a retrace) and the loop need not idle.
bool WaitingLoopPass(uint8_t& lastAppliedLevel);

void ExpandToCells(uint8_t* block, uint32_t n, uint8_t attribute);
void SetAttribute(int column, int row, int n, uint8_t attribute);
void HighlightCells(int column, int row, int n, uint8_t attribute);

}  // namespace skarnvale
