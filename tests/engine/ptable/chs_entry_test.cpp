/*
 * Checks how a partition entry's start sector and CHS bytes are derived on a small image that
 * sfdisk partitions with the standard layout. entry_at reads a raw 16-byte entry straight from the
 * image file. Each test passes that entry to entry_start_lba or entry_recompute_chs, together with
 * the walked image's disk and the entry's table sector. Every test runs twice, once with the
 * walked partition tree kept and once after destroy_tables, and both runs must give the same
 * answers.
 */
#include "engine/ptable/chs_entry.h"

#include "engine/model/disk.h"
#include "engine/support/sfdisk_images.h"
#include "engine/support/tool_run.h"
#include "engine/support/walked_image.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace {

// Reads slot slot of the table in sector table, whose entries begin 0x1BE bytes into the sector;
// table 51200 slot 1 is read from byte 51200 * 512 + 446 + 16 = 26214862, and the 512ull keeps
// that product in 64 bits.
partition_entry entry_at(const std::string& path, uint32_t table, int slot) {
  partition_entry e;
  const std::string bytes = read_bytes(path, table * 512ull + 0x1BE + 16 * slot, 16);
  std::memcpy(&e, bytes.data(), 16);
  return e;
}

// Every entry sfdisk wrote for the standard layout: (table sector, slot).
struct entry_case {
  uint32_t table;
  int slot;
  uint32_t absolute_start;
};

class chs_entry : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    path = dir.file("disk.img");
    sfdisk_make(path, 64, standard_layout);
    image = std::make_unique<walked_image>(path);
    // Without a walked tree the MBR's entries come from the disk itself.
    if (!GetParam()) image->disk->destroy_tables();
  }
  tool_temp_dir dir;
  std::string path;
  std::unique_ptr<walked_image> image;
  // Three MBR entries, the third being the extended partition at 51200, then EBRs at 51200, 69632
  // and 79872: a logical entry counts from its own table, a link from the extended base, so 51200
  // slot 1 gives 51200 + 18432 = 69632.
  const std::vector<entry_case> entries{{0, 0, 2048},      {0, 1, 34816},     {0, 2, 51200},     {51200, 0, 53248},
                                        {51200, 1, 69632}, {69632, 0, 71680}, {69632, 1, 79872}, {79872, 0, 81920}};
};

TEST_P(chs_entry, StartCountsFromTheTableOrTheExtendedBase) {
  for (const entry_case& c : entries) {
    SCOPED_TRACE(testing::Message() << "table " << c.table << " slot " << c.slot);
    const partition_entry e = entry_at(path, c.table, c.slot);
    EXPECT_EQ(entry_start_lba(e, image->disk, c.table), c.absolute_start);
  }
}

// Each half of an entry is rebuilt from the other: zeroed CHS bytes come back from the start and
// count, a zeroed start and count come back from the CHS bytes, and a complete entry is left as
// sfdisk wrote it.
TEST_P(chs_entry, MissingHalfIsRebuiltAsSfdiskWroteIt) {
  for (const entry_case& c : entries) {
    SCOPED_TRACE(testing::Message() << "table " << c.table << " slot " << c.slot);
    const partition_entry written = entry_at(path, c.table, c.slot);

    partition_entry no_chs = written;
    std::memset(no_chs.start_chs, 0, 3);
    std::memset(no_chs.end_chs, 0, 3);
    entry_recompute_chs(no_chs, image->disk, c.table);
    EXPECT_EQ(no_chs, written);

    partition_entry no_numbers = written;
    no_numbers.set_relative_start(0);
    no_numbers.set_sector_count(0);
    entry_recompute_chs(no_numbers, image->disk, c.table);
    EXPECT_EQ(no_numbers, written);

    partition_entry whole = written;
    entry_recompute_chs(whole, image->disk, c.table);
    EXPECT_EQ(whole, written);
  }
}

TEST_P(chs_entry, EmptyEntryStaysEmpty) {
  partition_entry empty{};
  entry_recompute_chs(empty, image->disk, 0);
  EXPECT_EQ(empty, partition_entry{});
}

// With a start sector of 0 and an end cylinder beyond the geometry, the CHS bytes stand for no
// sector, so the zeroed start and count must not be filled in.
TEST_P(chs_entry, ChsOutsideTheGeometryLeavesTheNumbersAlone) {
  partition_entry e = entry_at(path, 0, 0);
  e.set_relative_start(0);
  e.set_sector_count(0);
  e.start_chs[1] = 0x00;  // sector 0 does not exist
  e.end_chs[0] = 0x3F;
  e.end_chs[1] = 0x3F;
  e.end_chs[2] = 0xFF;  // cylinder 255 of a 9-cylinder disk
  entry_recompute_chs(e, image->disk, 0);
  EXPECT_EQ(e.relative_start(), 0u);
  EXPECT_EQ(e.sector_count(), 0u);
}

// Names the two runs after the parameter that SetUp uses to keep or destroy the walked tables.
INSTANTIATE_TEST_SUITE_P(Mbr, chs_entry, testing::Values(true, false), [](const testing::TestParamInfo<bool>& info) {
  return std::string(info.param ? "FromTree" : "FromDisk");
});

}  // namespace
