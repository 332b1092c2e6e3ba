/*
 * Checks how normalise_partition_types rewrites partition type bytes and how fat16_type_for picks
 * a FAT16 type. Each table test builds an image with sfdisk, opens it through image_machine, runs
 * the normaliser and reads the table back with sfdisk to compare type bytes. One test checks that
 * with the last flag false the model changes while the first 512 bytes stay the same. The
 * parameterised suite checks fat16_type_for on bare regions and on partitions of chosen sizes,
 * with and without the FAT12 flag.
 */
#include "engine/ptable/type_normalise.h"

#include "engine/local/disk_w.h"
#include "engine/model/holder.h"
#include "engine/ptable/partition_types.h"
#include "engine/resizer/partition_info.h"
#include "engine/support/image_computer.h"
#include "engine/support/sfdisk_images.h"
#include "engine/support/tool_run.h"

#include <string>

#include <gtest/gtest.h>

namespace {

// A missing entry yields 0xFFFFFFFF, so it fails every expected type instead of matching one.
uint32_t sfdisk_type(const sfdisk_table& t, uint32_t number) {
  const sfdisk_partition* p = t.find(number);
  return p ? p->type : 0xFFFFFFFF;
}

TEST(type_normalise, GivesEveryVisibleEntryItsChsType) {
  tool_temp_dir dir;
  const std::string path = dir.file("img");
  sfdisk_make(path, 64,
              "start=2048, size=8192, type=1c\n"   // hidden FAT32 LBA
              "start=10240, size=32768, type=e\n"  // small FAT16 LBA
              "start=43008, size=70000, type=e\n"  // large FAT16 LBA
              "start=113008, size=18064, type=f\n"
              "start=115056, size=8192, type=c\n"
              "start=125296, size=4096, type=e\n");
  {
    // The inner block ends the machine's lifetime before sfdisk reads the image back.
    image_machine machine(path);
    stddisk* disk = machine.disk(1);
    // The data mover found FAT12 on the last logical partition.
    partition_holder* fat12 = partition_numbered(disk, 6);
    ASSERT_NE(fat12, nullptr);
    *fat12->info() = partition_info_ptr(new partition_info{}, [](partition_info* i) { delete i; });
    (*fat12->info())->option_bits = fs_flag_fat12;
    ASSERT_TRUE(normalise_partition_types(&machine.computer(), false, disk, true));
  }
  const sfdisk_table t = sfdisk_read(path);
  EXPECT_EQ(sfdisk_type(t, 1), 0x1Cu);  // hidden entries keep their type
  // Entry 2 has 32768 sectors, within 65535, so e becomes 04; entry 3 has 70000, so 06; f becomes
  // 05; c becomes 0B; entry 6 is e but flagged FAT12, so 01.
  EXPECT_EQ(sfdisk_type(t, 2), 0x04u);
  EXPECT_EQ(sfdisk_type(t, 3), 0x06u);
  EXPECT_EQ(sfdisk_type(t, 4), 0x05u);
  EXPECT_EQ(sfdisk_type(t, 5), 0x0Bu);
  EXPECT_EQ(sfdisk_type(t, 6), 0x01u);
  std::string verify;
  EXPECT_TRUE(sfdisk_verify(path, &verify)) << verify;
}

TEST(type_normalise, WithoutWriteOnlyTheModelChanges) {
  tool_temp_dir dir;
  const std::string path = dir.file("img");
  sfdisk_make(path, 64, "start=2048, size=8192, type=c\n");
  const std::string before = read_bytes(path, 0, 512);
  image_machine machine(path);
  // Even with a null disk, disk 1's model entry goes from c to 0B.
  ASSERT_TRUE(normalise_partition_types(&machine.computer(), false, nullptr, false));
  EXPECT_EQ(partition_numbered(machine.disk(1), 1)->type(), 0x0B);
  EXPECT_EQ(read_bytes(path, 0, 512), before);
}

// A BIOS of two heads and 8 sectors per track reaches the first 16384
// sectors by CHS: what lies beyond and has a letter gets the LBA type back.
TEST(type_normalise, LbaTypesBeyondWhatCHSReaches) {
  tool_temp_dir dir;
  const std::string path = dir.file("img");
  sfdisk_make(path, 64,
              "start=2048, size=8192, type=6\n"
              "start=20480, size=8192, type=c\n"
              "start=40960, size=20480, type=5\n"
              "start=43008, size=8192, type=6\n");
  {
    image_machine machine(path + "?bios=0x80&heads=2&spt=8");
    stddisk* disk = machine.disk(1);
    // Two heads times 8 sectors times 1024 cylinders is 16384 sectors, so the last one CHS reaches
    // is 16383.
    ASSERT_EQ(disk->chs_sector_limit(), 16383u);
    ASSERT_TRUE(normalise_partition_types(&machine.computer(), true, disk, true));
  }
  // Entry 1 ends at 10239, within the limit; entry 2 starts at 20480 and entry 3 at 40960, both
  // beyond it; logical entry 5 starts at 43008 yet keeps 04.
  const sfdisk_table t = sfdisk_read(path);
  EXPECT_EQ(sfdisk_type(t, 1), 0x04u);  // reachable: the CHS type
  EXPECT_EQ(sfdisk_type(t, 2), 0x0Cu);  // lettered and beyond the limit
  EXPECT_EQ(sfdisk_type(t, 3), 0x0Fu);  // its chain starts beyond the limit
  EXPECT_EQ(sfdisk_type(t, 5), 0x04u);  // logical entries keep the CHS type
}

}  // namespace

namespace {

// The region's size, whether it is a partition, whether its info carries the FAT12 flag, and the
// type fat16_type_for must return.
struct fat16_case {
  const char* name;
  bool partition;
  uint32_t sectors;
  bool fat12;
  uint8_t type;
};

class fat16_types : public testing::TestWithParam<fat16_case> {};

TEST_P(fat16_types, FollowTheRegionsSizeAndWhatItsFileSystemIs) {
  const fat16_case& c = GetParam();
  holder region(nullptr, 2048, c.sectors);
  partition_holder partition(nullptr, 2048, c.sectors, 0, nullptr, 2);
  if (c.fat12) {
    *partition.info() = partition_info_ptr(new partition_info{}, [](partition_info* i) { delete i; });
    (*partition.info())->option_bits = fs_flag_fat12;
  }
  // The same extent is passed as either a plain holder or a partition_holder, so only the kind of
  // object and the flag vary.
  EXPECT_EQ(fat16_type_for(c.partition ? &partition : &region), c.type);
}

// 65535 sectors is the largest size still given 04 and 65536 the first given 06; the FAT12 flag
// wins even at 100000 sectors, and a non-partition region gets 06 even at 1000.
INSTANTIATE_TEST_SUITE_P(Regions, fat16_types,
                         testing::Values(fat16_case{"NotAPartition", false, 1000, false, 0x06},
                                         fat16_case{"Fat12", true, 100000, true, 0x01},
                                         fat16_case{"AtTheSmallLimit", true, 65535, false, 0x04},
                                         fat16_case{"PastTheSmallLimit", true, 65536, false, 0x06}),
                         [](const testing::TestParamInfo<fat16_case>& info) { return std::string(info.param.name); });

}  // namespace
