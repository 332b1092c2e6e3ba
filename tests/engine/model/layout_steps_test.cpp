// The engine-wide layout steps over real images: the first layout and its
// baseline, revert and commit, the free-region copies, the range lists and
// the synchronize of every disk.
#include "engine/model/layout_steps.h"

#include "engine/local/disk_w.h"
#include "engine/model/computer.h"
#include "engine/model/disk_services.h"
#include "engine/model/holder.h"
#include "engine/model/volume.h"
#include "engine/support/image_computer.h"
#include "engine/support/scripted_volume.h"
#include "engine/support/sfdisk_images.h"
#include "engine/support/tool_run.h"
#include "engine/support/walked_image.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct region {
  uint32_t first, count;
  friend bool operator==(const region&, const region&) = default;
};

std::vector<region> free_regions(holder* first) {
  std::vector<region> out;
  for (holder* h = first; h; h = h->next)
    if (h->is_free()) out.push_back({h->first_sector, h->sector_count});
  return out;
}

class layout_steps : public testing::Test {
 protected:
  void SetUp() override {
    path = dir.file("img");
    sfdisk_make(path, 64, standard_layout);
    machine = std::make_unique<image_machine>(path);
    disk = machine->disk(1);
    ASSERT_NE(disk, nullptr);
  }
  tool_temp_dir dir;
  std::string path;
  std::unique_ptr<image_machine> machine;
  disk_w* disk = nullptr;
};

TEST_F(layout_steps, FirstLayoutReadsTakesTheBaselineAndLaysOut) {
  const sfdisk_table tool = sfdisk_read(path);
  EXPECT_EQ(engine_view(disk), tool) << describe(engine_view(disk)) << describe(tool);
  // The baseline is a tree of its own with the same partitions and ids.
  table_holder* saved = disk->saved_root;
  ASSERT_NE(saved, nullptr);
  ASSERT_NE(saved, disk->root_table());
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(saved->slots[i].entry, disk->root_table()->slots[i].entry) << i;
    holder* now = disk->root_table()->slots[i].region;
    holder* then = saved->slots[i].region;
    ASSERT_EQ(now == nullptr, then == nullptr) << i;
    if (!now) continue;
    EXPECT_EQ(now->unique_id(), then->unique_id()) << i;
    EXPECT_NE(now, then) << i;
  }
  // Free regions in the region list, and their copies beside it.
  const std::vector<region> free = free_regions(disk->first_holder);
  EXPECT_EQ(free, (std::vector<region>{{79873, 80324 - 79873 + 1}, {90112, 128519 - 90112 + 1}}));
  EXPECT_EQ(free_regions(disk->first_free_copy), free);
  for (holder* h = disk->first_free_copy; h; h = h->next) EXPECT_EQ(h->disk, disk);
}

TEST_F(layout_steps, RevertAfterAnUnwrittenDeleteGivesBackWhatIsOnTheDisk) {
  const sfdisk_table tool = sfdisk_read(path);
  auto table_sectors = [&] {
    std::string s;
    for (uint64_t sector : {0u, 51200u, 69632u, 79872u}) s += read_bytes(path, sector * 512, 512);
    return s;
  };
  const std::string tables = table_sectors();
  partition_holder* sixth = partition_numbered(disk, 6);
  const uint32_t id = sixth->unique_id();
  ASSERT_TRUE(sixth->delete_partition(false, false, nullptr));
  ASSERT_NE(engine_view(disk), tool);
  EXPECT_EQ(table_sectors(), tables);

  revert_to_baseline();
  EXPECT_EQ(engine_view(disk), tool) << describe(engine_view(disk)) << describe(tool);
  ASSERT_NE(partition_numbered(disk, 6), nullptr);
  EXPECT_EQ(partition_numbered(disk, 6)->unique_id(), id);
  EXPECT_EQ(partition_numbered(disk, 6)->first_sector, 71680u);
  EXPECT_EQ(free_regions(disk->first_free_copy), free_regions(disk->first_holder));
  // A second revert finds the same baseline.
  revert_to_baseline();
  EXPECT_EQ(engine_view(disk), tool);
}

TEST_F(layout_steps, CommitMakesTheCurrentTreeTheBaseline) {
  ASSERT_TRUE(partition_numbered(disk, 6)->delete_partition(false, false, nullptr));
  const sfdisk_table after_delete = engine_view(disk);
  commit_baseline();
  EXPECT_EQ(engine_view(disk), after_delete);
  revert_to_baseline();
  EXPECT_EQ(engine_view(disk), after_delete);
  EXPECT_EQ(partition_numbered(disk, 7), nullptr);  // the old seventh is sixth now
}

TEST_F(layout_steps, BaselineVolumesAreLinkedClonesOfTheCurrentOnes) {
  std::vector<std::string> log;
  auto* v = new scripted_volume(&log);
  partition_numbered(disk, 1)->attach_vol_handler(v);
  commit_baseline();
  ASSERT_NE(v->linked, nullptr);
  EXPECT_TRUE(partition_numbered(disk, 1)->lock_volume(VOLUME_LOCK_SHARED_1));
  EXPECT_EQ(v->linked->lock_flags, VOLUME_LOCK_SHARED_1);
  // Reverted, the partition's volume is a clone of the baseline's and keeps
  // its lock state.
  revert_to_baseline();
  vol_handler* now = partition_numbered(disk, 1)->vol_handler();
  ASSERT_NE(now, nullptr);
  EXPECT_EQ(now->lock_flags, VOLUME_LOCK_SHARED_1);
  partition_numbered(disk, 1)->unlock_volume(VOLUME_LOCK_SHARED_1);
  EXPECT_EQ(log, (std::vector<std::string>{"v:lock1", "v'':unlock"}));
}

TEST_F(layout_steps, RangeListsOfTablesAndFreeSpace) {
  const std::vector<sector_range> tables = disk_ranges(disk, range_kind::tables);
  EXPECT_EQ(tables, (std::vector<sector_range>{{0, 63}, {51200, 1}, {69632, 1}, {79872, 1}}));
  EXPECT_EQ(total_sectors(tables), 66u);
  // Everything no partition and no table covers, unaligned: the gaps
  // between each EBR and its partition too.
  const std::vector<sector_range> free = disk_ranges(disk, range_kind::free_space);
  EXPECT_EQ(free, (std::vector<sector_range>{{63, 2048 - 63},
                                             {51201, 53248 - 51201},
                                             {69633, 71680 - 69633},
                                             {79873, 81920 - 79873},
                                             {90112, 131072 - 90112}}));
  // Free, tables and partitions make up the disk.
  uint64_t partitions = 0;
  for (holder* h = disk->first_holder; h; h = h->next)
    if (h->is_partition()) partitions += h->sector_count;
  EXPECT_EQ(total_sectors(free) + total_sectors(tables) + partitions, 131072u);
  // Outside partitions and table sectors, the MBR being sector 0 alone: the
  // rest of the first track joins the gap after it.
  const std::vector<sector_range> unpartitioned = disk_ranges(disk, range_kind::unpartitioned);
  EXPECT_EQ(unpartitioned.front(), (sector_range{1, 2048 - 1}));
  EXPECT_EQ(std::vector<sector_range>(unpartitioned.begin() + 1, unpartitioned.end()),
            std::vector<sector_range>(free.begin() + 1, free.end()));
}

TEST(layout_steps_empty, AnEmptyDiskIsFreeAfterItsFirstTrack) {
  tool_temp_dir dir;
  const std::string path = dir.file("img");
  sfdisk_make(path, 64, "");
  image_machine machine(path);
  EXPECT_EQ(disk_ranges(machine.disk(1), range_kind::free_space), (std::vector<sector_range>{{63, 131072 - 63}}));
  // Outside partitions and tables, everything after the MBR's own sector.
  EXPECT_EQ(disk_ranges(machine.disk(1), range_kind::unpartitioned), (std::vector<sector_range>{{1, 131072 - 1}}));
}

TEST_F(layout_steps, SynchronizeAllHandsEveryWrittenDiskOver) {
  std::vector<uint8_t> sector(512);
  ASSERT_TRUE(disk->transfer(IO_READ, 100, sector.data(), 1, nullptr));
  ASSERT_TRUE(disk->transfer(IO_WRITE, 100, sector.data(), 1, nullptr));
  ASSERT_EQ(disk->written, 1);
  EXPECT_TRUE(synchronize_all_disks());
  EXPECT_EQ(disk->written, 0);
}

}  // namespace
