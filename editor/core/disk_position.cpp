/*
 * Implements movement and block arithmetic for disk_position. Each mover calls remember first, so
 * the previous fields hold the position before the step even when it fails. Moves cross sector
 * ends using the disk's sector size and refuse to leave [firstSector, lastSector]. byteCount and
 * qv_orderedBlock treat previous as the first byte and current as the last, both included.
 */
#include "editor/core/disk_position.h"

#include "engine/model/disk.h"

#include <utility>

void disk_position::init(stddisk* d) {
  *this = disk_position{};
  disk = d;
}

void disk_position::init(stddisk* d, uint32_t s, uint32_t o) { init(d, s, o, PANE_HEX, NIBBLE_HIGH); }

void disk_position::init(stddisk* d, uint32_t s, uint32_t o, uint8_t p, uint8_t n) {
  disk = d;
  // Previous equals current, so the position as a block is one byte.
  sector = previousSector = s;
  offset = previousOffset = o;
  pane = previousPane = p;
  nibble = previousNibble = n;
}

void disk_position::remember() {
  previousSector = sector;
  previousOffset = offset;
  previousPane = pane;
  previousNibble = nibble;
}

void disk_position::moveTo(const disk_position& other) {
  // other may be this very position: read it before remembering.
  const uint32_t s = other.sector, o = other.offset;
  const uint8_t p = other.pane, n = other.nibble;
  remember();
  sector = s;
  offset = o;
  pane = p;
  nibble = n;
}

void disk_position::togglePane() {
  remember();
  pane = pane == PANE_HEX ? PANE_CHAR : PANE_HEX;
}

void disk_position::swap() {
  std::swap(sector, previousSector);
  std::swap(offset, previousOffset);
  std::swap(pane, previousPane);
  std::swap(nibble, previousNibble);
}

uint32_t disk_position::sectorSize() const { return disk ? disk->sector_size : 512; }

uint64_t disk_position::byteCount() const {
  // Signed arithmetic lets a previous after current come out negative, giving 0. Example: size
  // 512, previous (2, 500), current (3, 10): 512 + 10 - 500 + 1 = 23 bytes.
  const int64_t sectors = int64_t(sector) - int64_t(previousSector);
  const int64_t bytes = int64_t(sectorSize()) * sectors + int64_t(offset) - int64_t(previousOffset) + 1;
  return bytes > 0 ? uint64_t(bytes) : 0;
}

uint64_t disk_position::sectorAfter(uint64_t n) const {
  // n must be at least 1. Example: size 512, offset 500: n = 12 gives (511)/512 = 0, this sector;
  // n = 20 gives (519)/512 = 1, the next one.
  return uint64_t(sector) + (uint64_t(offset) + n - 1) / sectorSize();
}

bool disk_position::advance(uint32_t n, uint32_t lastSector) {
  remember();
  if (n == 0) return false;
  const uint64_t size = sectorSize();
  const uint64_t end = uint64_t(offset) + n;
  if (end < size) {
    offset = uint32_t(end);
    return true;
  }
  // Example: size 512, offset 500, n = 30: end 530, target sector + 1, offset 530 % 512 = 18.
  const uint64_t target = uint64_t(sector) + end / size;
  // On failure sector and offset stay as they were; only remember has run.
  if (target > lastSector) return false;
  sector = uint32_t(target);
  offset = uint32_t(end % size);
  return true;
}

bool disk_position::retreat(uint32_t n, uint32_t firstSector) {
  remember();
  if (n == 0) return false;
  if (offset >= n) {
    offset -= n;
    return true;
  }
  const uint64_t size = sectorSize();
  const uint64_t missing = uint64_t(n) - offset;  // bytes before this sector's start
  // Example: size 512, offset 10, n = 600: missing 590, back 2, new offset 1024 - 590 = 434.
  const uint64_t back = (missing + size - 1) / size;
  // Compared as firstSector + back in 64 bits so that sector - back is never formed when it would
  // go below the range.
  if (uint64_t(sector) < uint64_t(firstSector) + back) return false;
  sector = uint32_t(sector - back);
  offset = uint32_t(back * size - missing);
  return true;
}

bool disk_position::nextByte(uint32_t lastSector) { return advance(1, lastSector); }

// The remember inside nextByte and retreat repeats the one made here on
// unchanged values, so the previous values are the position before the step.
bool disk_position::nextNibble(uint32_t lastSector) {
  remember();
  // In the hex pane the high nibble steps to the low one without leaving the byte.
  if (pane == PANE_HEX && nibble == NIBBLE_HIGH) {
    nibble = NIBBLE_LOW;
    return true;
  }
  if (!nextByte(lastSector)) return false;
  // Reaching the next byte in the hex pane lands on its high nibble; in the character pane the
  // nibble is left untouched.
  if (pane == PANE_HEX) nibble = NIBBLE_HIGH;
  return true;
}

bool disk_position::prevNibble(uint32_t firstSector) {
  remember();
  if (pane == PANE_HEX && nibble == NIBBLE_LOW) {
    nibble = NIBBLE_HIGH;
    return true;
  }
  if (!retreat(1, firstSector)) return false;
  // Stepping back into the previous byte in the hex pane lands on its low nibble.
  if (pane == PANE_HEX) nibble = NIBBLE_LOW;
  return true;
}

void qv_orderedBlock(const disk_position& anchor, const disk_position& cursor, disk_position* out) {
  // Equal positions count as anchor first.
  const bool anchorFirst =
      anchor.sector < cursor.sector || (anchor.sector == cursor.sector && anchor.offset <= cursor.offset);
  const disk_position& a = anchorFirst ? anchor : cursor;
  const disk_position& b = anchorFirst ? cursor : anchor;
  // init sets both current and previous to the earlier end; the later end then overwrites the
  // current fields.
  out->init(anchor.disk, a.sector, a.offset, a.pane, a.nibble);
  out->sector = b.sector;
  out->offset = b.offset;
  out->pane = b.pane;
  out->nibble = b.nibble;
}
