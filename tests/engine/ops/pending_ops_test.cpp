// Estimates of operations over image drives of known table counts and read
// speeds, the pending-operation list and the holder snapshots it keeps.
#include "engine/ops/pending_ops.h"

#include "engine/model/disk.h"
#include "engine/model/holder.h"
#include "engine/ops/engine_state.h"
#include "engine/ops/holder_snapshot.h"
#include "engine/ops/partition_record.h"
#include "engine/support/image_computer.h"
#include "engine/support/sfdisk_images.h"
#include "engine/support/tool_run.h"
#include "engine/support/walked_image.h"

#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace {

constexpr uint32_t max_cost = std::numeric_limits<uint32_t>::max();

// Disk 1: the standard layout (the MBR and three EBRs), 512-byte sectors read
// at 512,000 bytes per second: one millisecond per sector.
// Disk 2: one primary partition (the MBR alone), half a millisecond per sector.
// Disk 3: 4096-byte sectors, no table, one millisecond per sector.
constexpr uint32_t disk1_speed = 512000;
constexpr uint32_t disk2_speed = 1024000;
constexpr uint32_t disk3_speed = 4096000;

// One side of an operation: a snapshot of a holder on disk n (0: none) with
// the figures of its file system.
struct side {
  uint32_t disk = 0;
  uint32_t first = 0;
  uint32_t count = 0;
  uint32_t kind = 5;
  uint32_t size = 0;
  uint32_t free_blocks = 0;
  uint32_t sectors_per_block = 1;
};

constexpr side none{};
// 2000 sectors of data less 600 free: 1400 used.
constexpr side partition_before{1, 2048, 32768, 5, 2000, 300, 2};
// 1000 sectors less 200 free: 800 used.
constexpr side partition_after{1, 40000, 1000, 5, 1000, 100, 2};

class estimates : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new tool_temp_dir;
    const std::string a = dir_->file("a.img"), b = dir_->file("b.img"), c = dir_->file("c.img");
    standard_image_ = a;
    sfdisk_make(a, 64, standard_layout);
    sfdisk_make(b, 16, "start=2048, size=8192, type=83\n");
    std::ofstream(c).close();
    std::filesystem::resize_file(c, 8u << 20);
    machine_ = new image_machine(a + ":" + b + ":" + c + "?sector=4096");
  }
  static void TearDownTestSuite() {
    delete machine_;
    machine_ = nullptr;
    delete dir_;
    dir_ = nullptr;
  }

  void SetUp() override {
    ASSERT_EQ(machine_->count(), 3u);
    machine_->disk(1)->read_rate = disk1_speed;
    machine_->disk(2)->read_rate = disk2_speed;
    machine_->disk(3)->read_rate = disk3_speed;
    ASSERT_EQ(machine_->disk(3)->sector_size, 4096u);
    engine_batch().value = 1;
    free_pending_ops();
  }
  void TearDown() override {
    engine_batch().value = 1;
    free_pending_ops();
  }

  static std::unique_ptr<holder_snapshot> snapshot(const side& s) {
    if (s.disk == 0) return nullptr;
    auto snap = std::make_unique<holder_snapshot>();
    snap->disk_id = machine_->disk(s.disk)->id;
    snap->first_sector = s.first;
    snap->sector_count = s.count;
    snap->info.kind = s.kind;
    snap->info.size_in_sectors = s.size;
    snap->info.free_blocks = s.free_blocks;
    snap->info.sectors_per_block = s.sectors_per_block;
    return snap;
  }

  static stddisk* disk(uint32_t n) { return machine_->disk(n); }
  static const std::string& standard_image() { return standard_image_; }

 private:
  static tool_temp_dir* dir_;
  static std::string standard_image_;
  static image_machine* machine_;
};

tool_temp_dir* estimates::dir_ = nullptr;
image_machine* estimates::machine_ = nullptr;
std::string estimates::standard_image_;

struct estimate_case {
  const char* name;
  friend void PrintTo(const estimate_case& c, std::ostream* os) { *os << c.name; }
  uint32_t code;
  side before;
  side after;
  uint32_t amount;
  uint32_t argument;
  uint32_t batch_value;
  uint32_t cost;  // milliseconds
};

class estimate_table : public estimates, public testing::WithParamInterface<estimate_case> {};

TEST_P(estimate_table, CostOfTheOperation) {
  const estimate_case& c = GetParam();
  engine_batch().value = c.batch_value;
  pending_op_record* r = estimate_operation(c.code, snapshot(c.before), snapshot(c.after), c.amount, c.argument);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->cost, c.cost);
}

// With 1 ms per sector on disk 1 the costs below are sector counts: tf and tb
// (the tables of the disk, read and written back) are 8 there, 2 on disk 2.
INSTANTIATE_TEST_SUITE_P(
    Operations, estimate_table,
    testing::Values(
        estimate_case{"SetActive", 2, none, partition_after, 0, 0, 1, 2},
        // tf + used written, tf read; tb written, used + tb read.
        estimate_case{"ModifyElsewhere", 6, partition_before, partition_after, 0, 0, 1, 808 + 8 + 8 + 1408},
        // Overlap 1000: of the 1400 used sectors only the 1000 outside it
        // are read; the tables are written twice.
        estimate_case{"ModifyOverlapping",
                      6,
                      {1, 2048, 2000, 5, 2000, 300, 2},
                      {1, 2248, 1000, 5, 1000, 100, 2},
                      0,
                      0,
                      1,
                      816 + 8 + 8 + 1008},
        // Overlap 1990: never less than a tenth of the used sectors (140).
        estimate_case{"ModifyMostlyOverlapping",
                      6,
                      {1, 2048, 2000, 5, 2000, 300, 2},
                      {1, 2058, 1990, 5, 1000, 100, 2},
                      0,
                      0,
                      1,
                      816 + 8 + 8 + 148},
        // A raw target: its whole size is used, the overlap is not looked at.
        estimate_case{"ModifyToRawIgnoresTheOverlap",
                      6,
                      {1, 2048, 2000, 5, 2000, 300, 2},
                      {1, 2248, 1000, 0, 1000, 0, 1},
                      0,
                      0,
                      1,
                      1008 + 8 + 8 + 1408},
        // Disk 2: (2 + 800) sectors written and 2 read at half a millisecond.
        estimate_case{
            "CopyToAnotherDisk", 7, partition_before, {2, 2048, 8192, 5, 1000, 100, 2}, 0, 0, 1, 401 + 1 + 1400},
        // A new raw file system: the wipe's 137 sectors besides the tables.
        estimate_case{"CreateRaw", 9, none, {1, 40000, 1000, 0, 1000, 1000, 1}, 0, 0, 1, 8 + 137 + 8},
        estimate_case{"CreateFormatted", 9, none, partition_after, 0, 0, 1, 808 + 8},
        estimate_case{"CreateOfKindZeroWithAnArgument", 9, none, {1, 40000, 1000, 0, 1000, 100, 2}, 0, 1, 1, 808 + 8},
        estimate_case{"Delete", 10, partition_before, none, 0, 0, 1, 16},
        estimate_case{"SetHidden", 36, partition_before, none, 0, 0, 1, 16},
        estimate_case{"SetLbaTypeMode", 40, partition_before, none, 0, 0, 1, 16},
        estimate_case{"SetType", 48, partition_before, none, 0, 0, 1, 16},
        estimate_case{"SetSlot", 53, partition_before, none, 0, 0, 1, 16},
        // (last sector + 1) x passes + 1 sectors written.
        estimate_case{"InitDisk", 27, partition_before, partition_before, 99, 3, 1, 301},
        estimate_case{"InitDiskSaturates", 27, partition_before, partition_before, 0xFFFFFFFF, 0xFFFFFFFF, 1, max_cost},
        estimate_case{"CopyDisk", 29, partition_before, none, 5000, 0, 1, 5000},
        estimate_case{"CopyDiskOfTheUsedSectors", 29, partition_before, none, 0, 0, 1, 1400},
        // The batch amount at the batch value: 512 x 10 x 1000 / 1.
        estimate_case{"BatchDisk", 81, partition_before, none, 10, 0, 1, 10 + 5120000},
        estimate_case{"BatchPartitionAtTheBatchValue", 84, partition_before, none, 0, 0, 1024000, 1400 + 700},
        estimate_case{"CopyMbr", 30, partition_before, partition_after, 0, 0, 1, 3},
        estimate_case{"SetLabel", 39, none, partition_after, 0, 0, 1, 1},
        // 512 bytes x 1 sector x 1000 / 1 byte per second.
        estimate_case{"SetLabelWithoutSnapshots", 39, none, none, 0, 0, 1, 512000},
        estimate_case{"Wipe", 51, partition_before, none, 0, 2, 1, 65536},
        estimate_case{"WipeOfFourKilobyteSectors", 51, {3, 0, 100, 0, 100, 0, 1}, none, 0, 1, 1, 100},
        estimate_case{"WipeSaturates", 51, {1, 0, 0xFFFFFFFF, 0, 0, 0, 1}, none, 0, 0xFFFFFFFF, 1, max_cost},
        estimate_case{"DiskCopyPartition", 55, partition_before, partition_after, 0, 0, 1, 800 + 1400},
        // More free blocks than sectors: nothing is used, nothing wraps.
        estimate_case{
            "FreeBeyondTheSizeIsNothingUsed", 55, partition_before, {1, 40000, 1000, 5, 100, 200, 1}, 0, 0, 1, 1400},
        // A new partition on disk 3 with no before side: its own sector size.
        estimate_case{"NewPartitionOfFourKilobyteSectors", 55, none, {3, 0, 100, 5, 100, 0, 1}, 0, 0, 1, 100},
        estimate_case{"ResetKind", 56, partition_before, partition_after, 0, 0, 1, 808 + 8 + 8 + 8},
        estimate_case{"Recover", 74, none, partition_after, 0, 0, 1, 9 + 9},
        estimate_case{"UnknownCodeCostsTheMinimum", 41, partition_before, partition_after, 0, 0, 1, 1},
        // 512 x (2^32 - 1) x 1000 fits 64 bits but not the 32-bit cost.
        estimate_case{"SumSaturatesAt32Bits", 29, none, none, 0xFFFFFFFF, 0, 1, max_cost}),
    [](const testing::TestParamInfo<estimate_case>& info) { return std::string(info.param.name); });

TEST_F(estimates, TheTablesOfTheDisksAreThoseSfdiskMade) {
  // The MBR and one EBR per logical partition sfdisk made on disk 1; the MBR
  // alone on disk 2.
  uint32_t tables[2] = {0, 0};
  for (uint32_t n : {1u, 2u})
    for (const holder* h = disk(n)->first_holder; h; h = h->next)
      if (h->is_table()) ++tables[n - 1];
  const sfdisk_table t = sfdisk_read(standard_image());
  ASSERT_TRUE(t.ok);
  uint32_t logicals = 0;
  for (const sfdisk_partition& p : t.partitions)
    if (p.number >= 5) ++logicals;
  EXPECT_EQ(logicals, 3u);
  EXPECT_EQ(tables[0], 1 + logicals);
  EXPECT_EQ(tables[1], 1u);
}

TEST_F(estimates, AnUnmeasuredDiskReadsAtOneBytePerSecond) {
  for (uint32_t rate : {0u, 1u}) {
    disk(1)->read_rate = rate;
    pending_op_record* r = estimate_operation(39, nullptr, snapshot(partition_after), 0, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->cost, 512000u) << rate;
  }
}

TEST_F(estimates, RecordsJoinTheEndOfTheList) {
  const uint32_t saved_locks = engine_start_record().volume_lock_count;
  engine_start_record().volume_lock_count = 3;
  pending_op_record* first = estimate_operation(10, snapshot(partition_before), nullptr, 0, 7);
  engine_start_record().volume_lock_count = 5;
  pending_op_record* second = estimate_operation(9, nullptr, snapshot(partition_after), 0, 0);
  engine_start_record().volume_lock_count = saved_locks;
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);

  EXPECT_EQ(first->code, 10u);
  EXPECT_EQ(first->argument, 7u);
  EXPECT_EQ(first->cost, 16u);
  EXPECT_EQ(first->value_a, 0u);
  EXPECT_EQ(first->value_b, 0u);
  EXPECT_EQ(first->volume_lock_count, 3u);
  ASSERT_NE(first->before, nullptr);
  EXPECT_EQ(first->before->first_sector, 2048u);
  EXPECT_EQ(first->after, nullptr);
  EXPECT_EQ(second->volume_lock_count, 5u);

  EXPECT_EQ(pending_op_count(), 2u);
  EXPECT_EQ(next_pending_op(nullptr), first);
  EXPECT_EQ(next_pending_op(first), second);
  EXPECT_EQ(next_pending_op(second), nullptr);
  EXPECT_EQ(previous_pending_op(second), first);
  EXPECT_EQ(previous_pending_op(first), nullptr);
  pending_op_record stranger;
  EXPECT_EQ(next_pending_op(&stranger), nullptr);

  free_pending_ops();
  EXPECT_EQ(pending_op_count(), 0u);
  EXPECT_EQ(next_pending_op(nullptr), nullptr);
}

TEST_F(estimates, ASnapshotCopiesTheHolderAndItsRecord) {
  partition_holder* p1 = partition_numbered(disk(1), 1);
  partition_holder* p5 = partition_numbered(disk(1), 5);
  ASSERT_NE(p1, nullptr);
  ASSERT_NE(p5, nullptr);
  auto record = std::make_unique<partition_record>();
  record->size_in_sectors = 777;
  record->kind = 3;
  attach_record(p1, std::move(record));

  const holder_snapshot s1(p1);
  EXPECT_EQ(s1.disk_id, disk(1)->id);
  EXPECT_EQ(s1.first_sector, 2048u);
  EXPECT_EQ(s1.sector_count, 32768u);
  EXPECT_EQ(s1.slot, 0);
  EXPECT_EQ(s1.unique_id, p1->unique_id());
  EXPECT_EQ(s1.numbers[0], 1u);
  for (int s = 0; s < letter_scheme_count; ++s) EXPECT_EQ(s1.letters[s], p1->letter(s)) << s;
  EXPECT_EQ(s1.active, 1) << "bootable primary";
  EXPECT_EQ(s1.hidden_state, HIDDEN_VISIBLE);
  EXPECT_EQ(s1.type, 6u);
  EXPECT_EQ(s1.info.size_in_sectors, 777u);
  EXPECT_EQ(s1.info.kind, 3u);

  const holder_snapshot s5(p5);
  EXPECT_EQ(s5.first_sector, 53248u);
  EXPECT_EQ(s5.numbers[0], 5u);
  EXPECT_EQ(s5.active, 0);
  EXPECT_EQ(s5.type, 6u);
  EXPECT_EQ(s5.info, partition_info{}) << "no record yet";

  const holder_snapshot root(disk(1)->root_table());
  EXPECT_EQ(root.first_sector, 0u);
  EXPECT_EQ(root.unique_id, 0u);
  EXPECT_EQ(root.info, partition_info{});
  p1->info()->reset();
}

}  // namespace
