// The formats an issue is stored in, shared by the reader and the issue builder so that the
// two cannot disagree: the scramble byte, the menu record, the item types and the table of
// layout offsets. Numbers are little-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace skarnvale {

// Every scrambled item is XORed byte by byte with this constant.
constexpr uint8_t kScrambleConstant = 0x5B;

// A menu: its geometry, where its screen and items are, and what each item is.
constexpr size_t kMenuRecordSize = 474;
constexpr int kMaxMenuItems = 32;

struct MenuRecord {
  int16_t LeftCount = 0;    // items 1..L in the left column
  int16_t RightCount = 0;   // items L+1..L+R in the right column; 0: a single column
  int16_t TopRow = 0;       // screen row of item 1 and of item L+1
  int16_t LeftColumn = 0;   // where the left column's highlight starts
  int16_t LeftWidth = 0;
  int16_t RightColumn = 0;  // the right column's highlight, or a single column's second part
  int16_t RightWidth = 0;
  std::array<int32_t, 33> ItemOffset{};   // [0] the menu screen, [i] item i's data
  std::array<int32_t, 33> ItemPicture{};  // [i] a picture flashed before item i opens, or 0
  std::array<int32_t, 33> ItemSize{};     // [0] the screen's size, [i] item i's size
  std::array<int16_t, 33> ItemType{};     // [1..32]; [0] is not stored
};

void EncodeMenuRecord(const MenuRecord& record, uint8_t* bytes);  // 474 bytes out
MenuRecord DecodeMenuRecord(const uint8_t* bytes);                // 474 bytes in

// A record the menus can use, as the builder writes them: 1 to 32 items with at least one in
// the left column, every item's row on the screen below its status row, and both highlights
// 1 to 80 cells wide within columns 1 to 80. The menus count, index and draw with these
// fields; the reader takes a record read from the archive only when this holds.
bool MenuRecordUsable(const MenuRecord& record);

// What Enter does on an item.
enum ItemTypeCode : int16_t {
  kItemSubmenu = 0,
  kItemArticle = 1,
  kItemPlainText = 2,
  kItemSectionedArticle = 3,
  kItemSearch = 4,
  kItemVotingForm = 5,
  kItemQuiz = 6,
  kItemProgram = 7,
  kItemGame = 8,
  kItemLockedSection = 9,
  kItemApplicationForm = 10,
  kItemMemberForm = 11,
  kItemExitWithMessage = 12,
  kItemBack = 13,
  kItemBackToo = 127,
};

// The roles of the compiled table of layout offsets, in table order.
enum LayoutRole : int {
  kLayoutMemberFormPicture = 0,
  kLayoutTitlePicture,
  kLayoutClosingPicture,
  kLayoutIntroPicture,
  kLayoutSampleArea,
  kLayoutSettingsRecord,
  kLayoutArchiveLength,
  kLayoutSearchArticle1,  // the four articles of the search set: roles 7..10
  kLayoutSearchArticle2,
  kLayoutSearchArticle3,
  kLayoutSearchArticle4,
  kLayoutRoleCount,
};

// The archive ends with these 8 bytes, stored plain. The reader checks them at its first read:
// bytes appended after the archive shift where it is looked for, and would otherwise be read
// as items.
constexpr uint8_t kArchiveTrailer[8] = {'S', 'K', 'A', 'R', 'N', 'V', 'A', 'L'};

// A section table: 8 entries of 15 bytes, a length-prefixed label of up to 12 characters and a
// 16-bit byte offset. Entries 1..7 start the sections; entry 8 has an empty label and the
// article's text length.
constexpr int kSectionEntries = 8;
constexpr int kSectionEntryBytes = 15;
constexpr int kSectionTableBytes = kSectionEntries * kSectionEntryBytes;
constexpr int kSectionLabelLimit = 12;

// A menu screen is at most 25 rows of 80 cells, each a character and an attribute.
constexpr int kScreenRowBytes = 160;
constexpr int kMaxScreenBytes = 4000;

}  // namespace skarnvale
