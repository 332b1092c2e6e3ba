// The geometry of the hex view, apart from any window: the opened range as
// one tall document of rows one cell (the editor font's "W") wide per
// character and one font height tall. Every sector is a header row and then
// rows of B bytes, each row
//
//   cells 0-4        the row's offset in the sector, "%04X:"
//   cells 5-6        blank
//   7+3k, 8+3k       byte k in hexadecimal, a blank after it at 9+3k
//   3B+7             one more blank
//   3B+8+k           byte k as a character of the code page
//
// so a row is 4B+8 cells wide. The last byte row of a sector holds S mod B
// bytes when that is not 0. Content y is 64-bit: a whole disk is far taller
// than 2^32 pixels.
#pragma once

#include "platform/fxtypes.h"

#include <cstdint>

struct disk_position;

// Cells of a row before the hex pane, and between the panes.
inline constexpr FXint hex_offset_cells = 7;
inline constexpr FXint hex_row_extra_cells = 8;

// Where the cursor goes on a row step: to offset in the same sector, or in
// the sector next to it (sectorStep 1 down, -1 up).
struct hex_row_step {
  int sectorStep = 0;
  uint32_t offset = 0;
  friend bool operator==(const hex_row_step&, const hex_row_step&) = default;
};

// A content point as a position.
struct hex_hit {
  uint64_t sector = 0;  // may lie past the range, below its last row
  uint32_t offset = 0;
  uint8_t pane = 0;
  uint8_t nibble = 0;
  bool header = false;  // on a sector's header row
};

struct hex_layout {
  FXint cellWidth = 1;        // W
  FXint rowHeight = 1;        // H
  uint32_t sectorSize = 512;  // S
  uint32_t bytesPerRow = 16;  // B
  uint32_t firstSector = 0;
  uint32_t lastSector = 0;

  // B for a viewport `viewportWidth` pixels wide: the cells it holds less 8,
  // a quarter of that, at least 1.
  static uint32_t bytesPerRowFor(FXint viewportWidth, FXint cellWidth);
  // R: a header and ceil(S / B) byte rows.
  uint32_t rowsPerSector() const;
  // S mod B: the bytes of the short last row, 0 when every row is full.
  uint32_t shortRowBytes() const { return sectorSize % bytesPerRow; }
  uint64_t sectorCount() const { return uint64_t(lastSector) - firstSector + 1; }
  FXint contentWidth() const;
  FXlong contentHeight() const;

  // The position under content point (x, y). Left of the hex pane the
  // row's first byte with the pane and nibble given; on a header row offset
  // 0, high nibble.
  hex_hit positionAt(FXint x, FXlong y, uint8_t pane, uint8_t nibble) const;
  // The content point of a position's cell (its top left).
  void pointOf(const disk_position& position, FXint* x, FXlong* y) const;
  // The cell column of a position's cell.
  FXint cellOf(uint32_t offset, uint8_t pane, uint8_t nibble) const;

  // One row down or up from offset, in the same column. From a column of a
  // full row with no byte below it in the short row, down goes past the
  // short row to the next sector's first row; up from a column the short
  // row of the previous sector lacks goes to its last full row.
  hex_row_step rowDown(uint32_t offset) const;
  hex_row_step rowUp(uint32_t offset) const;

  // The content offset to show at the top of a viewport `viewHeight` tall
  // that shows `top` now, so that the cursor row (at content y) is visible,
  // with its sector's header above a first byte row, and, in the last
  // sector, the end of the document beside a column the short row lacks.
  FXlong visibleTop(FXlong top, FXint viewHeight, FXlong y, uint32_t offset, uint32_t sector) const;
};

// The byte that typing hex digit `digit` makes of `value`: the digit in
// place of the high or the low one. False for a byte that is no hex digit.
bool qv_typedNibble(uint8_t value, uint8_t digit, bool low, uint8_t* out);
