/*
 * Converts menu records to and from their 474-byte stored form and checks whether a record is one
 * the menus can use. Encoding and decoding share one layout: seven 16-bit geometry fields at bytes
 * 0 to 13, the three 33-entry 32-bit tables at 14, 146 and 278, and the 32 item types at 410, so
 * 410 + 2 * 32 = 474.
 */
#include "shell/archive_format.h"

#include <algorithm>

namespace skarnvale {
namespace {

void Put16(uint8_t* p, int16_t v) {
  auto u = static_cast<uint16_t>(v);
  p[0] = static_cast<uint8_t>(u & 0xFF);
  p[1] = static_cast<uint8_t>(u >> 8);
}

void Put32(uint8_t* p, int32_t v) {
  auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}

// The int result is narrowed to 16 bits, so the bytes 0xFF, 0xFF give -1 rather than 65535.
int16_t Get16(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }

int32_t Get32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

void EncodeMenuRecord(const MenuRecord& r, uint8_t* bytes) {
  const int16_t head[7] = {r.LeftCount,  r.RightCount,
                           r.TopRow,     r.LeftColumn,
                           r.LeftWidth,  r.RightColumn,
                           r.RightWidth};
  for (int i = 0; i < 7; ++i) Put16(bytes + 2 * i, head[i]);
  for (int i = 0; i < 33; ++i) {
    Put32(bytes + 14 + 4 * i, r.ItemOffset[static_cast<size_t>(i)]);
    Put32(bytes + 146 + 4 * i, r.ItemPicture[static_cast<size_t>(i)]);
    Put32(bytes + 278 + 4 * i, r.ItemSize[static_cast<size_t>(i)]);
  }
  // Only types 1 to 32 are stored: type i goes to 410 + 2 * (i - 1), and ItemType[0] is skipped.
  for (int i = 1; i <= 32; ++i) Put16(bytes + 410 + 2 * (i - 1), r.ItemType[static_cast<size_t>(i)]);
}

MenuRecord DecodeMenuRecord(const uint8_t* bytes) {
  MenuRecord r;
  r.LeftCount = Get16(bytes);
  r.RightCount = Get16(bytes + 2);
  r.TopRow = Get16(bytes + 4);
  r.LeftColumn = Get16(bytes + 6);
  r.LeftWidth = Get16(bytes + 8);
  r.RightColumn = Get16(bytes + 10);
  r.RightWidth = Get16(bytes + 12);
  for (int i = 0; i < 33; ++i) {
    r.ItemOffset[static_cast<size_t>(i)] = Get32(bytes + 14 + 4 * i);
    r.ItemPicture[static_cast<size_t>(i)] = Get32(bytes + 146 + 4 * i);
    r.ItemSize[static_cast<size_t>(i)] = Get32(bytes + 278 + 4 * i);
  }
  // ItemType[0] keeps its default of 0, because it is never stored.
  for (int i = 1; i <= 32; ++i) r.ItemType[static_cast<size_t>(i)] = Get16(bytes + 410 + 2 * (i - 1));
  return r;
}

bool MenuRecordUsable(const MenuRecord& r) {
  // 160 / 2 gives 80 columns, and 4000 / 160 gives 25 rows.
  constexpr int kColumns = kScreenRowBytes / 2;
  constexpr int kRows = kMaxScreenBytes / kScreenRowBytes;
  const int left = r.LeftCount, right = r.RightCount;
  if (left < 1 || right < 0 || left + right > kMaxMenuItems) return false;
  // Row 1 holds the status line, so items start at row 2 or lower; with TopRow 20, a longer column
  // of 6 items ends at row 25 and fits, and one of 7 would reach row 26.
  if (r.TopRow < 2 || r.TopRow + std::max(left, right) - 1 > kRows) return false;
  auto fits = [](int column, int width) {
    // Column 75 with width 6 ends at column 80 and fits; width 7 does not.
    return column >= 1 && width >= 1 && column + width - 1 <= kColumns;
  };
  // The right highlight is checked even with no right column, because a single-column menu also
  // paints a second part at RightColumn.
  return fits(r.LeftColumn, r.LeftWidth) && fits(r.RightColumn, r.RightWidth);
}

}  // namespace skarnvale
