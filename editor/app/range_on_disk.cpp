#include "editor/app/range_on_disk.h"

#include <algorithm>

std::optional<sector_range> qv_rangeOnDisk(uint32_t first, uint32_t count, uint32_t diskLastSector) {
  if (count == 0 || first > diskLastSector) return std::nullopt;
  // In 64 bits: up to the last sector 0xFFFFFFFF there are 2^32 - first
  // sectors, and a claimed end may lie past 2^32.
  const uint64_t onDisk = uint64_t(diskLastSector) - first + 1;
  return sector_range{first, static_cast<uint32_t>(std::min<uint64_t>(count, onDisk))};
}
