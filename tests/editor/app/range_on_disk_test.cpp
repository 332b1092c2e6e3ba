// The sectors of a claimed range that a disk has: cut at its last sector,
// in 64 bits where a 32-bit end would wrap; none for a range that starts
// past it.
#include "editor/app/range_on_disk.h"

#include <cstdint>
#include <optional>

#include <gtest/gtest.h>

TEST(RangeOnDisk, CutsAtTheDisksLastSector) {
  struct range_case {
    const char* name;
    uint32_t first, count, diskLast;
    std::optional<uint32_t> countOnDisk;  // none: no sector of the disk
  };
  const range_case cases[] = {
      {"Inside", 63, 938, 163839, 938},
      {"UpToTheLastSector", 163739, 100, 163839, 100},
      {"RunningPastTheEnd", 2000, 65536, 2047, 48},
      {"CountWrappingPast2To32", 100, 0xFFFFFFFF, 2047, 1948},
      {"OnTheLastSector", 2047, 5, 2047, 1},
      {"StartingPastTheEnd", 0xFFFFFF00, 0x200, 2047, std::nullopt},
      {"PastAOneSectorDisk", 1, 100, 0, std::nullopt},
      {"Empty", 0, 0, 2047, std::nullopt},
      {"PastTheLargestSector", 0xFFFFFF00, 0x200, 0xFFFFFFFF, 0x100},
      {"TheLargestDiskWhole", 0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
  };
  for (const range_case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<sector_range> range = qv_rangeOnDisk(c.first, c.count, c.diskLast);
    ASSERT_EQ(range.has_value(), c.countOnDisk.has_value());
    if (!range) continue;
    EXPECT_EQ(range->first, c.first);
    EXPECT_EQ(range->count, *c.countOnDisk);
    EXPECT_LE(range->first, range->last());
    EXPECT_LE(range->last(), c.diskLast);
  }
}
