// A position in the opened range: disk, sector, offset in the sector, pane
// and nibble. Every move first copies the current values into the previous
// ones, so a position also remembers where it came from; with its previous
// values a position is also a block (previous = first byte, current = last).
#pragma once

#include <cstdint>

class stddisk;

// Panes of the hexadecimal view.
enum : uint8_t {
  PANE_HEX = 0,
  PANE_CHAR = 1,
};

// Nibbles of a byte in the hexadecimal pane.
enum : uint8_t {
  NIBBLE_HIGH = 0,
  NIBBLE_LOW = 1,
};

struct disk_position {
  stddisk* disk = nullptr;  // not owned
  uint32_t sector = 0;
  uint32_t previousSector = 0;
  uint32_t offset = 0;
  uint32_t previousOffset = 0;
  uint8_t pane = PANE_HEX;
  uint8_t previousPane = PANE_HEX;
  uint8_t nibble = NIBBLE_HIGH;
  uint8_t previousNibble = NIBBLE_HIGH;

  // Everything but the disk zero.
  void init(stddisk* d);
  // Current and previous both at (sector, offset), hex pane, high nibble.
  void init(stddisk* d, uint32_t s, uint32_t o);
  void init(stddisk* d, uint32_t s, uint32_t o, uint8_t p, uint8_t n);

  // previous := current.
  void remember();
  // remember, then take other's current sector, offset, pane and nibble.
  void moveTo(const disk_position& other);
  // remember, then the other pane (nibble unchanged).
  void togglePane();
  // Exchanges current and previous values.
  void swap();

  // Bytes of the block from previous to current, both included; 0 when
  // previous lies after current.
  uint64_t byteCount() const;
  // The sector that holds the last of n bytes (n >= 1) starting here.
  uint64_t sectorAfter(uint64_t n) const;

  // Moves n bytes on (back), crossing sector ends, but never past the last
  // (before the first) sector. false, with only the previous values
  // updated, when n is 0 or the move would leave the range.
  bool advance(uint32_t n, uint32_t lastSector);
  bool retreat(uint32_t n, uint32_t firstSector);
  bool nextByte(uint32_t lastSector);
  // One nibble step in the hex pane, one byte in the character pane.
  bool nextNibble(uint32_t lastSector);
  bool prevNibble(uint32_t firstSector);

  // The disk's sector size (512 without a disk).
  uint32_t sectorSize() const;
};

// The block between an anchor and a cursor, ordered: out's previous values
// are the earlier of the two (by sector, then offset), its current values
// the later; out's disk is the anchor's.
void qv_orderedBlock(const disk_position& anchor, const disk_position& cursor, disk_position* out);
