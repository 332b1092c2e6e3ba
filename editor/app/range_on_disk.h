// The part of a range of sectors that a disk has. A partition entry may
// claim sectors past the disk's end (a count that runs over it, or one that
// wraps past 2^32 sectors); a window is only ever opened over sectors the
// disk has, so the range it opens is cut at the disk's last sector first.
#pragma once

#include <cstdint>
#include <optional>

struct sector_range {
  uint32_t first = 0;
  uint32_t count = 0;  // never 0, and first + count - 1 never wraps

  uint32_t last() const { return first + (count - 1); }
};

// [first, first + count) cut at `diskLastSector`; none when it holds no
// sector of the disk (it starts past the last sector, or is empty).
std::optional<sector_range> qv_rangeOnDisk(uint32_t first, uint32_t count, uint32_t diskLastSector);
