// Which view a sector opens in: boot sectors made by mkfs.fat and mkntfs, a
// master boot record made by sfdisk, a FAT32 information sector, a sector
// without the signature and an HPFS-named one, each with and without a
// running jump through an extended entry and with and without a partition
// starting there; and which sectors of an sfdisk-made disk the engine's
// model knows as partition starts, also with an entry of no sectors.
#include "editor/app/view_detection.h"

#include "editor/app/view_kinds.h"
#include "engine/local/disk_w.h"
#include "engine/model/disk.h"
#include "engine/support/image_computer.h"
#include "engine/support/image_files.h"
#include "engine/support/sfdisk_images.h"
#include "engine/support/tool_run.h"
#include "engine/support/walked_image.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr uint32_t sector_bytes = 512;

std::string run_or_fail(const std::vector<std::string>& argv) {
  const tool_result r = run_tool(argv);
  EXPECT_EQ(r.exit_code, 0) << argv[0] << ": " << r.err;
  return r.out;
}

// A file system of `mib` MiB made by a tool in a file of its own; the
// sector `n` of it.
std::string formatted_sector(const tool_temp_dir& dir, const std::string& name, uint32_t mib,
                             std::vector<std::string> tool, uint64_t n = 0) {
  const std::string path = dir.file(name);
  run_or_fail({"truncate", "-s", std::to_string(mib) + "M", path});
  tool.push_back(path);
  run_or_fail(tool);
  return dd_read(path, sector_bytes, n, 1);
}

struct detection_case {
  const char* name;
  std::string sector;
  // Expected view for (jump, partition starts): (no, no), (no, yes),
  // (yes, no), (yes, yes).
  int expected[4];
};

}  // namespace

TEST(ViewDetection, SectorBytesJumpAndPartitionStartDecide) {
  tool_temp_dir dir;
  const std::string mbr_image = dir.file("mbr.img");
  sfdisk_make(mbr_image, 8, "start=2048, size=8192, type=6\n");
  const std::string fat16 = formatted_sector(dir, "fat16.img", 16, {"mkfs.fat", "-F", "16"});
  std::string hpfs = fat16;
  std::memcpy(&hpfs[fat16_fs_type_offset], "HPFS    ", 8);
  // "HPFS" is asked for before "NTFS".
  std::memcpy(&hpfs[boot_oem_name_offset], "NTFS    ", 8);

  const std::vector<detection_case> cases = {
      {"zeros", std::string(sector_bytes, '\0'), {VIEW_HEX, VIEW_HEX, VIEW_HEX, VIEW_HEX}},
      {"sfdisk MBR",
       dd_read(mbr_image, sector_bytes, 0, 1),
       {VIEW_PARTITION_TABLE, VIEW_HEX, VIEW_PARTITION_TABLE, VIEW_PARTITION_TABLE}},
      {"mkfs.fat -F 12",
       formatted_sector(dir, "fat12.img", 4, {"mkfs.fat", "-F", "12"}),
       {VIEW_FAT16_BOOT, VIEW_FAT16_BOOT, VIEW_PARTITION_TABLE, VIEW_PARTITION_TABLE}},
      {"mkfs.fat -F 16", fat16, {VIEW_FAT16_BOOT, VIEW_FAT16_BOOT, VIEW_PARTITION_TABLE, VIEW_PARTITION_TABLE}},
      {"mkfs.fat -F 32",
       formatted_sector(dir, "fat32.img", 40, {"mkfs.fat", "-F", "32", "-s", "1"}),
       {VIEW_FAT32_BOOT, VIEW_FAT32_BOOT, VIEW_PARTITION_TABLE, VIEW_PARTITION_TABLE}},
      // The information sector carries the signature and no name.
      {"FAT32 information sector",
       formatted_sector(dir, "fsinfo.img", 40, {"mkfs.fat", "-F", "32", "-s", "1"}, 1),
       {VIEW_PARTITION_TABLE, VIEW_HEX, VIEW_PARTITION_TABLE, VIEW_PARTITION_TABLE}},
      {"mkntfs",
       formatted_sector(dir, "ntfs.img", 16, {"mkntfs", "-F", "-Q", "-q"}),
       {VIEW_NTFS_BOOT, VIEW_NTFS_BOOT, VIEW_PARTITION_TABLE, VIEW_PARTITION_TABLE}},
      {"HPFS name", hpfs, {VIEW_FAT16_BOOT, VIEW_FAT16_BOOT, VIEW_PARTITION_TABLE, VIEW_PARTITION_TABLE}},
  };
  for (const detection_case& c : cases) {
    ASSERT_EQ(c.sector.size(), sector_bytes) << c.name;
    const auto* bytes = reinterpret_cast<const uint8_t*>(c.sector.data());
    for (int combination = 0; combination < 4; ++combination) {
      const bool jump = combination >= 2, starts = (combination & 1) != 0;
      SCOPED_TRACE(std::string(c.name) + (jump ? ", jump" : "") + (starts ? ", partition starts" : ""));
      int asked = 0;
      const int view = qv_detectView(bytes, sector_bytes, jump, [&] {
        ++asked;
        return starts;
      });
      EXPECT_EQ(view, c.expected[combination]);
      // Only a signed sector without a known name asks the disk's model.
      const bool named = view == VIEW_FAT16_BOOT || view == VIEW_FAT32_BOOT || view == VIEW_NTFS_BOOT;
      if (named || jump || c.sector == std::string(sector_bytes, '\0')) {
        EXPECT_EQ(asked, 0);
      }
    }
  }
}

TEST(ViewDetection, SectorsLargerThan512KeepTheSignatureAtOffset510) {
  std::vector<uint8_t> sector(4096, 0);
  sector[510] = 0x55;
  sector[511] = 0xAA;
  EXPECT_EQ(qv_detectView(sector.data(), 4096, false, [] { return false; }), VIEW_PARTITION_TABLE);
  sector[510] = 0;
  sector[4094] = 0x55;
  sector[4095] = 0xAA;
  EXPECT_EQ(qv_detectView(sector.data(), 4096, false, [] { return false; }), VIEW_HEX);
}

TEST(ViewDetection, PartitionStartsAreThoseOfTheEnginesModel) {
  tool_temp_dir dir;
  const std::string path = dir.file("disk.img");
  sfdisk_make(path, 48, standard_layout);
  const sfdisk_table table = sfdisk_read(path);
  ASSERT_TRUE(table.ok);
  image_machine machine(path);
  stddisk* disk = machine.disk(1);
  ASSERT_NE(disk, nullptr);
  for (const sfdisk_partition& p : table.partitions) {
    SCOPED_TRACE(p.number);
    // The extended partition holds tables, not a file system.
    EXPECT_EQ(qv_partitionStartsAt(disk, uint32_t(p.start)), p.type != 0x5);
    EXPECT_FALSE(qv_partitionStartsAt(disk, uint32_t(p.start + 1)));
  }
  EXPECT_FALSE(qv_partitionStartsAt(disk, 0));
  EXPECT_FALSE(qv_partitionStartsAt(nullptr, 2048));
}

// A damaged or hostile MBR entry of no sectors that starts at sector 0 is no
// partition there: the MBR still opens in the partition-table form.
TEST(ViewDetection, AnEntryOfNoSectorsAtSectorZeroLeavesTheMbrItsForm) {
  tool_temp_dir dir;
  const std::string path = dir.file("disk.img");
  sfdisk_make(path, 8, "start=2048, size=8192, type=6\n");
  std::string mbr = read_bytes(path, 0, sector_bytes);
  mbr.replace(0x1BE + 16, 16, entry_bytes(0, 0x83, 0, 0));
  write_bytes(path, 0, mbr);
  image_machine machine(path);
  stddisk* disk = machine.disk(1);
  ASSERT_NE(disk, nullptr);
  const auto* bytes = reinterpret_cast<const uint8_t*>(mbr.data());
  EXPECT_EQ(qv_detectView(bytes, sector_bytes, false, [&] { return qv_partitionStartsAt(disk, 0); }),
            VIEW_PARTITION_TABLE);
  EXPECT_TRUE(qv_partitionStartsAt(disk, 2048));
}
