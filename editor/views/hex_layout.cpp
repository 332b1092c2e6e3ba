/*
 * Turns the layout's numbers into pixels and back: bytes per row from a viewport width, the
 * document's size, the position under a point and the point of a position. Row steps and the
 * scroll offset deal with each sector's short last row, which breaks the plain rule of B bytes a
 * row. Every method reads only the fields of hex_layout, so the caller sets them before asking.
 * qv_typedNibble builds the byte that a typed hex digit makes.
 */
#include "editor/views/hex_layout.h"

#include "editor/core/disk_position.h"

#include <algorithm>

// Example: 800 pixels of 8-pixel cells are 100 cells, and (100 - 8) / 4 = 23 bytes, whose 4 * 23 +
// 8 = 100 cells fit exactly; a cell width of 0 or less gives 1 rather than dividing by zero.
uint32_t hex_layout::bytesPerRowFor(FXint viewportWidth, FXint cellWidth) {
  if (cellWidth <= 0) return 1;
  const FXint cells = viewportWidth / cellWidth;
  const FXint bytes = (cells - hex_row_extra_cells) / 4;
  return bytes < 1 ? 1 : static_cast<uint32_t>(bytes);
}

// With S 512 and B 23 there are 22 full rows, a short row of 6 bytes and the header, so 24 rows.
uint32_t hex_layout::rowsPerSector() const { return (sectorSize + bytesPerRow - 1) / bytesPerRow + 1; }

FXint hex_layout::contentWidth() const { return 4 * (static_cast<FXint>(bytesPerRow) + 2) * cellWidth; }

FXlong hex_layout::contentHeight() const {
  return static_cast<FXlong>(rowsPerSector()) * static_cast<FXlong>(sectorCount()) * rowHeight;
}

hex_hit hex_layout::positionAt(FXint x, FXlong y, uint8_t pane, uint8_t nibble) const {
  const uint64_t B = bytesPerRow, R = rowsPerSector();
  const uint64_t row = static_cast<uint64_t>(std::max<FXlong>(y, 0) / rowHeight);
  hex_hit hit;
  hit.sector = firstSector + row / R;
  const uint64_t j = row % R;
  hit.pane = pane;
  hit.nibble = nibble;
  hit.header = j == 0;
  uint64_t offset = hit.header ? 0 : (j - 1) * B;
  const FXint c = std::max(x, 0) / cellWidth;
  if (c >= hex_offset_cells) {
    const uint64_t c1 = static_cast<uint64_t>(c - hex_offset_cells);
    const FXint x1 = x - hex_offset_cells * cellWidth;
    // The blank after the row's last byte lies outside these 3B - 1 cells and is handled in the
    // branch below.
    const uint64_t hexCells = 3 * B - 1;
    if (c1 < hexCells) {
      hit.pane = PANE_HEX;
      offset += c1 / 3;
      switch (c1 % 3) {
        case 0: hit.nibble = NIBBLE_HIGH; break;
        case 1: hit.nibble = NIBBLE_LOW; break;
        default:
          // The blank after a byte: its left half belongs to that byte's
          // low digit, its right half to the next byte's high digit.
          if (x1 % cellWidth < cellWidth / 2) {
            hit.nibble = NIBBLE_LOW;
          } else {
            hit.nibble = NIBBLE_HIGH;
            ++offset;
          }
      }
    } else {
      const uint64_t c2 = c1 - hexCells;
      const FXlong x2 = x1 - static_cast<FXlong>(hexCells) * cellWidth;
      // c2 of 2 is the character pane's first cell, 3B + 8; the min puts a point right of the row
      // on its last byte.
      if (c2 >= 2) {
        hit.pane = PANE_CHAR;
        offset += std::min(c2 - 2, B - 1);
      } else if (x2 < cellWidth) {
        hit.pane = PANE_HEX;
        hit.nibble = NIBBLE_LOW;
        offset += B - 1;
      } else {
        hit.pane = PANE_CHAR;
      }
    }
  }
  // A point on the short row right of its last byte, or a blank half that rounds forward past it,
  // lands on the sector's last byte.
  if (offset >= sectorSize) {
    offset = sectorSize - 1;
    hit.nibble = NIBBLE_LOW;
  }
  if (hit.header) {
    offset = 0;
    hit.nibble = NIBBLE_HIGH;
  }
  hit.offset = static_cast<uint32_t>(offset);
  return hit;
}

FXint hex_layout::cellOf(uint32_t offset, uint8_t pane, uint8_t nibble) const {
  const FXint column = static_cast<FXint>(offset % bytesPerRow);
  const FXint B = static_cast<FXint>(bytesPerRow);
  if (pane == PANE_CHAR) return hex_offset_cells + column + 3 * B + 1;
  return hex_offset_cells + 3 * column + (nibble == NIBBLE_LOW ? 1 : 0);
}

void hex_layout::pointOf(const disk_position& position, FXint* x, FXlong* y) const {
  const uint64_t row = (uint64_t(position.sector) - firstSector) * rowsPerSector() + 1 + position.offset / bytesPerRow;
  *y = static_cast<FXlong>(row) * rowHeight;
  *x = cellOf(position.offset, position.pane, position.nibble) * cellWidth;
}

// The steps are targets, not byte counts: with rows of more than half a
// sector a step past the short row is a whole sector, which no byte step
// within one sector can be.
hex_row_step hex_layout::rowDown(uint32_t offset) const {
  const uint64_t B = bytesPerRow, S = sectorSize, e = S % B;
  if (offset + B < S) return {0, static_cast<uint32_t>(offset + B)};
  if (e == 0) return {1, static_cast<uint32_t>(offset + B - S)};
  // With S 10 and B 4 (e 2): offset 5 goes to 9, offset 6 has no byte below it and goes to 2 of
  // the next sector, and offset 8 on the short row goes to 0.
  if (offset + e < S) return {1, static_cast<uint32_t>(offset + B + e - S)};
  return {1, static_cast<uint32_t>(offset + e - S)};
}

hex_row_step hex_layout::rowUp(uint32_t offset) const {
  const uint64_t B = bytesPerRow, S = sectorSize, e = S % B;
  if (offset >= B) return {0, static_cast<uint32_t>(offset - B)};
  if (e == 0) return {-1, static_cast<uint32_t>(offset + S - B)};
  // With S 10 and B 4: offset 1 goes up to 9 on the previous sector's short row, and offset 3 goes
  // to 7 on its last full row.
  if (offset < e) return {-1, static_cast<uint32_t>(offset + S - e)};
  return {-1, static_cast<uint32_t>(offset + S - B - e)};
}

FXlong hex_layout::visibleTop(FXlong top, FXint viewHeight, FXlong y, uint32_t offset, uint32_t sector) const {
  if (y < top) {
    top = y;
  } else {
    const FXlong bottom = top + viewHeight;
    // Example: a viewport 100 tall at top 0 and a row 10 tall at y 150 give top 60, which puts
    // that row at the bottom.
    if (y + rowHeight > bottom) top += y + rowHeight - bottom;
  }
  if (offset < bytesPerRow) top = std::min(top, y - rowHeight);
  const uint32_t e = shortRowBytes();
  // An offset from S - B to S - e - 1 is on the last full row, in a column k >= e where the short
  // row has no byte.
  if (sector == lastSector && e != 0 && sectorSize >= bytesPerRow && offset >= sectorSize - bytesPerRow &&
      offset < sectorSize - e)
    top = contentHeight() - viewHeight;
  return std::max<FXlong>(top, 0);
}

bool qv_typedNibble(uint8_t value, uint8_t digit, bool low, uint8_t* out) {
  uint8_t d;
  if (digit >= '0' && digit <= '9')
    d = uint8_t(digit - '0');
  else if (digit >= 'A' && digit <= 'F')
    d = uint8_t(digit - 'A' + 10);
  else if (digit >= 'a' && digit <= 'f')
    d = uint8_t(digit - 'a' + 10);
  else
    return false;
  *out = low ? uint8_t((value & 0xF0) | d) : uint8_t((d << 4) | (value & 0x0F));
  return true;
}
