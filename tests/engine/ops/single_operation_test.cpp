// The single operations over sfdisk-made images, the journal on unless a
// test says otherwise: each leaves the image alone until the commit, and
// after it sfdisk, cmp and fsck.fat tell what was written. Attribute
// changes and the slots refused, deletion with the EBR chain collapsing,
// wipes (their passes, and one cancelled from the progress callback),
// initialisation, the copies of a disk, an MBR's boot code and a geometry,
// the label of a partition without a file system that has one, letters,
// and a disk whose MBR guards a GPT, which nothing rewrites.
#include "engine/model/computer.h"
#include "engine/model/disk.h"
#include "engine/model/holder.h"
#include "engine/ops/executor_callbacks.h"
#include "engine/ops/partition_record.h"
#include "engine/support/operation_images.h"
#include "engine/support/sfdisk_images.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr uint64_t sector = 512;

// A bootable FAT16 primary larger than 65535 sectors (so that it keeps type
// 0x06 when the types are normalised), a Linux primary, and an extended
// partition of three logical partitions, each behind its own EBR, that ends
// with the last of them: the tables are as the engine writes them.
const char* const layout =
    "label-id: 0x5eed5eed\n"
    "x1 : start=2048, size=70000, type=6, bootable\n"
    "x2 : start=72048, size=30000, type=83\n"
    "x3 : start=102048, size=67456, type=5\n"
    "x5 : start=104448, size=20000, type=83\n"
    "x6 : start=126976, size=20000, type=7\n"
    "x7 : start=149504, size=20000, type=83\n";
constexpr uint32_t fat_start = 2048, fat_sectors = 70000;
constexpr uint32_t linux_start = 72048, linux_sectors = 30000;
constexpr uint32_t extended_start = 102048;
constexpr uint32_t logical_starts[] = {104448, 126976, 149504};
constexpr uint32_t free_sector = 230000;  // in the free space after the extended partition

// The entries that describe a partition. An MBR the engine writes without
// any has the boot flag on its first entry, which sfdisk lists all the same.
size_t used_entries(const dump_table& t) {
  size_t n = 0;
  for (const dump_partition& p : t.partitions) n += p.size != 0 || p.type != 0;
  return n;
}

void fill(const std::string& path, uint64_t first, uint64_t count, char c) {
  write_bytes(path, first * sector, std::string(count * sector, c));
}

class single_operations : public engine_operations {
 protected:
  void SetUp() override {
    disk_ = image("disk.img");
    sfdisk_make(disk_, 128, layout);
    // Data the operations must leave alone, or must overwrite.
    fill(disk_, fat_start, 64, '\x11');
    fill(disk_, linux_start, linux_sectors, '\x5A');
    fill(disk_, logical_starts[1], 64, '\x66');
  }
  void start_one(uint32_t flags = 3 | START_KEEP_JOURNAL) { start({"disk.img"}, flags); }

  std::string disk_;
};

// ------------------------------------------------------------------ attributes

struct attribute_case {
  const char* name;
  uint32_t partition;  // number under scheme 0
  uint32_t code;
  engine_word argument;
  uint32_t query;  // what the planned state answers before the commit
  engine_word answer;
  uint32_t start;  // the partition's entry as sfdisk dumps it after the commit
  uint32_t dumped_number;
  uint32_t dumped_type;
  bool only_bootable;  // it is the one bootable entry
};

void PrintTo(const attribute_case& c, std::ostream* os) { *os << c.name; }

class attribute_changes : public single_operations, public testing::WithParamInterface<attribute_case> {};

TEST_P(attribute_changes, ShowInThePlanAndReachTheTableAtTheCommit) {
  const attribute_case& c = GetParam();
  start_one();
  select_partition(1, c.partition);
  engine_command(c.code, c.argument);
  EXPECT_EQ(api_error(), API_ERR_NONE);
  EXPECT_EQ(engine_query(c.query), c.answer);
  EXPECT_TRUE(untouched("disk.img"));

  commit();
  const dump_table t = sfdisk_dump(disk_);
  ASSERT_TRUE(t.ok);
  EXPECT_EQ(t.label_id, 0x5eed5eedu);
  EXPECT_EQ(t.partitions.size(), 6u);
  const dump_partition* p = dumped_at(t, c.start);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->number, c.dumped_number);
  EXPECT_EQ(p->type, c.dumped_type);
  if (c.only_bootable) {
    for (const dump_partition& other : t.partitions) EXPECT_EQ(other.bootable, other.start == c.start) << other.start;
  }
  EXPECT_TRUE(sfdisk_verify(disk_));
  // Only the MBR was rewritten.
  EXPECT_TRUE(same_bytes(disk_, sector, saved("disk.img"), sector, 127 * 1024 * 1024));
}

INSTANTIATE_TEST_SUITE_P(
    Changes, attribute_changes,
    testing::Values(
        attribute_case{"Activate", 2, CMD_SET_ACTIVE, 0, QUERY_HOLDER_ACTIVE, 1, linux_start, 2, 0x83, true},
        // Hidden by type change: the FAT type gets bit 0x10 on the disk, the
        // model keeps the real type.
        attribute_case{"Hide", 1, CMD_SET_HIDDEN, HIDDEN_BY_TYPE, QUERY_HIDDEN_STATE, 1, fat_start, 1, 0x16, false},
        attribute_case{"Type", 2, CMD_SET_TYPE, 0x07, QUERY_PARTITION_TYPE, 0x07, linux_start, 2, 0x07, false},
        // The entry moves to the last slot and so becomes partition 4.
        attribute_case{"Slot", 2, CMD_SET_SLOT, 3, QUERY_HOLDER_SLOT, 3, linux_start, 4, 0x83, false}),
    [](const testing::TestParamInfo<attribute_case>& info) { return std::string(info.param.name); });

TEST_F(single_operations, ThePlanHoldsAnEstimateOfEachChangeWithTheHolderBeforeAndAfter) {
  start_one();
  select_partition(1, 2);
  engine_command(CMD_SET_TYPE, 0x07);
  select_partition(1, 6);
  engine_command(CMD_DELETE, 0);
  select_partition(1, 5);
  engine_command(CMD_WIPE, 2);
  engine_command(CMD_JOURNAL_VIEW, 1);
  ASSERT_EQ(engine_query(QUERY_PENDING_COUNT), 3u);

  engine_command(CMD_VIEW_NEXT, 0);
  EXPECT_EQ(engine_query(QUERY_VIEW_CODE), uint32_t(CMD_SET_TYPE));
  EXPECT_EQ(engine_query(QUERY_PARTITION_TYPE), 0x83u);
  engine_command(CMD_VIEW_AFTER, 1);
  EXPECT_EQ(engine_query(QUERY_PARTITION_TYPE), 0x07u);
  EXPECT_EQ(engine_query(QUERY_HOLDER_START), linux_start);

  // A deletion has nothing after it: the view shows the partition before.
  engine_command(CMD_VIEW_NEXT, 1);
  EXPECT_EQ(engine_query(QUERY_VIEW_CODE), uint32_t(CMD_DELETE));
  EXPECT_EQ(engine_query(QUERY_HOLDER_START), logical_starts[1]);

  engine_command(CMD_VIEW_NEXT, 1);
  EXPECT_EQ(engine_query(QUERY_VIEW_CODE), uint32_t(CMD_WIPE));
  EXPECT_EQ(engine_query(QUERY_VIEW_ARGUMENT), 2u);
  EXPECT_EQ(engine_query(QUERY_HOLDER_START), logical_starts[0]);
  engine_command(CMD_JOURNAL_VIEW, 0);
  EXPECT_TRUE(untouched("disk.img"));
}

// Each step report with what the disk held at that moment: the MBR as it
// was when the engine started, and the first sector of the Linux partition.
struct step_seen {
  uint32_t code;
  bool mbr_as_started;
  char linux_first_byte;
};
std::vector<step_seen> steps_seen;
std::string stepped_disk, stepped_saved;
int note_step(uint32_t code) {
  steps_seen.push_back({code, read_bytes(stepped_disk, 0, sector) == read_bytes(stepped_saved, 0, sector),
                        read_bytes(stepped_disk, uint64_t{linux_start} * sector, 1)[0]});
  return 0;
}

TEST_F(single_operations, EachOperationReportsItsStepAtTheCommitBeforeItWrites) {
  start_one();
  stepped_disk = disk_;
  stepped_saved = saved("disk.img");
  steps_seen.clear();
  const operation_step_callback_fn previous = set_operation_step_callback(note_step);
  select_partition(1, 2);
  engine_command(CMD_SET_ACTIVE, 0);
  engine_command(CMD_WIPE, 1);
  select_partition(1, 6);
  engine_command(CMD_SET_TYPE, 0x83);
  select_partition(1, 1);
  engine_command(CMD_SET_HIDDEN, HIDDEN_BY_TYPE);
  select_partition(1, 7);
  engine_command(CMD_DELETE, 0);
  // Planned, nothing acts.
  EXPECT_TRUE(steps_seen.empty());
  commit();
  set_operation_step_callback(previous);

  ASSERT_EQ(steps_seen.size(), 5u);
  const uint32_t codes[] = {CMD_SET_ACTIVE, CMD_WIPE, CMD_SET_TYPE, CMD_SET_HIDDEN, CMD_DELETE};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(steps_seen[i].code, codes[i]) << i;
  // The first step comes before any table is written, the wipe's before its
  // partition is wiped.
  EXPECT_TRUE(steps_seen[0].mbr_as_started);
  EXPECT_FALSE(steps_seen[1].mbr_as_started);
  EXPECT_EQ(steps_seen[1].linux_first_byte, '\x5A');
  EXPECT_EQ(steps_seen[2].linux_first_byte, '\0');
  EXPECT_TRUE(all_zeros(disk_, linux_start, linux_sectors));
}

TEST_F(single_operations, ExtendedTypesAndTypeZeroAreRefused) {
  start_one(3);
  select_partition(1, 2);
  for (engine_word type : {0x00, 0x05, 0x0F}) {
    engine_command(CMD_SET_TYPE, type);
    EXPECT_EQ(api_error(), API_ERR_TYPE_REFUSED) << type;
    EXPECT_EQ(engine_query(QUERY_PARTITION_TYPE), 0x83u);
  }
  EXPECT_TRUE(untouched("disk.img"));
}

// A slot the entry cannot move to is refused: past the table's four, or
// taken while no slot of the table is free. The command answers an error,
// is not journaled (a commit would only refuse it again), and nothing
// changes, acting at once or at the commit.
struct slot_refusal_case {
  const char* name;
  bool full_table;  // a fourth primary in the MBR's last slot
  engine_word slot;
  uint32_t flags;
};

void PrintTo(const slot_refusal_case& c, std::ostream* os) { *os << c.name; }

class slot_refusals : public single_operations, public testing::WithParamInterface<slot_refusal_case> {};

TEST_P(slot_refusals, AnswerAnErrorAndChangeNothing) {
  const slot_refusal_case& c = GetParam();
  if (c.full_table) sfdisk_make(disk_, 128, std::string(layout) + "x4 : start=172032, size=20000, type=83\n");
  start_one(c.flags);
  select_partition(1, 2);
  const engine_word entries = engine_query(QUERY_JOURNAL_COUNT);
  EXPECT_EQ(engine_command(CMD_SET_SLOT, c.slot), 0u);
  EXPECT_EQ(api_error(), API_ERR_NO_ROOM);
  EXPECT_EQ(engine_query(QUERY_JOURNAL_COUNT), entries);
  EXPECT_EQ(engine_query(QUERY_HOLDER_SLOT), 1u);
  engine_commit();
  EXPECT_EQ(api_error(), API_ERR_NONE);
  EXPECT_TRUE(untouched("disk.img"));
}

INSTANTIATE_TEST_SUITE_P(
    Slots, slot_refusals,
    testing::Values(slot_refusal_case{"TakenInAFullTable", true, 3, 3 | START_KEEP_JOURNAL},
                    slot_refusal_case{"TakenInAFullTableAtOnce", true, 0, 3},
                    slot_refusal_case{"PastTheTable", false, 4, 3 | START_KEEP_JOURNAL},
                    slot_refusal_case{"PastTheTableAtOnce", false, 4, 3},
                    slot_refusal_case{"FarPastTheTable", false, engine_word(1) << 32 | 1, 3 | START_KEEP_JOURNAL}),
    [](const testing::TestParamInfo<slot_refusal_case>& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ deletion

struct deletion_case {
  const char* name;
  uint32_t partition;
  uint32_t start;
  size_t ebrs_left;
};

void PrintTo(const deletion_case& c, std::ostream* os) { *os << c.name; }

class deletions : public single_operations, public testing::WithParamInterface<deletion_case> {};

TEST_P(deletions, TakeTheEntryOutAndCollapseTheEbrOfALogical) {
  const deletion_case& c = GetParam();
  start_one();
  select_partition(1, c.partition);
  engine_command(CMD_DELETE, 0);
  EXPECT_EQ(api_error(), API_ERR_NONE);
  EXPECT_EQ(engine_query(QUERY_HOLDER), 0u);  // the cursor let go of it
  for (const queried_holder& h : walk_disk_holders(disk_id(1))) EXPECT_FALSE(h.partition && h.start == c.start);
  EXPECT_TRUE(untouched("disk.img"));

  commit();
  const dump_table t = sfdisk_dump(disk_);
  ASSERT_TRUE(t.ok);
  EXPECT_EQ(t.partitions.size(), 5u);
  EXPECT_EQ(dumped_at(t, c.start), nullptr);
  EXPECT_TRUE(sfdisk_verify(disk_));
  EXPECT_EQ(ebr_chain(disk_).size(), c.ebrs_left);
  // What the other partitions hold is still there.
  EXPECT_TRUE(same_bytes(disk_, uint64_t{fat_start} * sector, saved("disk.img"), uint64_t{fat_start} * sector,
                         uint64_t{fat_sectors} * sector));
  if (c.partition != 2) {
    EXPECT_TRUE(same_bytes(disk_, uint64_t{linux_start} * sector, saved("disk.img"), uint64_t{linux_start} * sector,
                           uint64_t{linux_sectors} * sector));
  }
}

INSTANTIATE_TEST_SUITE_P(Partitions, deletions,
                         testing::Values(deletion_case{"Primary", 2, linux_start, 3},
                                         deletion_case{"FirstLogical", 5, logical_starts[0], 2},
                                         deletion_case{"MiddleLogical", 6, logical_starts[1], 2},
                                         deletion_case{"LastLogical", 7, logical_starts[2], 2}),
                         [](const testing::TestParamInfo<deletion_case>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(single_operations, DeletingTheLastLogicalOfAChainTakesTheExtendedPartitionToo) {
  start_one();
  for (uint32_t n = 0; n < 3; ++n) {
    select_partition(1, 5);  // the logical partitions number from 5 again
    engine_command(CMD_DELETE, 0);
    ASSERT_EQ(api_error(), API_ERR_NONE);
  }
  commit();
  const dump_table t = sfdisk_dump(disk_);
  ASSERT_EQ(t.partitions.size(), 2u);
  EXPECT_EQ(dumped_at(t, extended_start), nullptr);
  EXPECT_TRUE(ebr_chain(disk_).empty());
  EXPECT_TRUE(sfdisk_verify(disk_));
}

TEST_F(single_operations, DeletingFreeSpaceIsRefused) {
  start_one(3);
  select_at(1, free_sector);
  ASSERT_EQ(engine_query(QUERY_IS_FREE), 1u);
  engine_command(CMD_DELETE, 0);
  EXPECT_EQ(api_error(), API_ERR_NO_HOLDER);
  EXPECT_TRUE(untouched("disk.img"));
}

// ------------------------------------------------------------------ wiping

TEST_F(single_operations, AWipeZeroesItsPartitionAndNothingElse) {
  start_one();
  select_partition(1, 2);
  engine_command(CMD_WIPE, 1);
  EXPECT_EQ(api_error(), API_ERR_NONE);
  EXPECT_TRUE(untouched("disk.img"));
  commit();
  EXPECT_TRUE(all_zeros(disk_, linux_start, linux_sectors));
  const uint64_t end = uint64_t{linux_start} + linux_sectors;
  EXPECT_TRUE(same_bytes(disk_, 0, saved("disk.img"), 0, linux_start * sector));
  EXPECT_TRUE(same_bytes(disk_, end * sector, saved("disk.img"), end * sector, 128 * 1024 * 1024 - end * sector));
  EXPECT_EQ(sfdisk_dump(disk_).partitions.size(), 6u);
}

TEST_F(single_operations, AWipeOfFreeSpaceStaysInsideTheFreeRegion) {
  fill(disk_, free_sector, 64, '\x77');
  start_one();
  select_at(1, free_sector);
  ASSERT_EQ(engine_query(QUERY_IS_FREE), 1u);
  const uint64_t first = engine_query(QUERY_HOLDER_START);
  const uint64_t count = engine_query(QUERY_HOLDER_SECTORS);
  engine_command(CMD_WIPE, 1);
  commit();
  EXPECT_TRUE(all_zeros(disk_, first, count));
  EXPECT_TRUE(same_bytes(disk_, 0, saved("disk.img"), 0, first * sector));
  const uint64_t end = first + count;
  EXPECT_TRUE(same_bytes(disk_, end * sector, saved("disk.img"), end * sector, 128 * 1024 * 1024 - end * sector));
}

// What the first sector of the wiped range holds after each write.
std::string wiped_path;
uint64_t wiped_first = 0;
std::vector<uint8_t> fills_seen;
std::vector<std::pair<uint32_t, uint32_t>> wipe_progress;
int note_fill(uint32_t done, uint32_t total) {
  wipe_progress.push_back({done, total});
  if (wipe_progress.size() > 1) fills_seen.push_back(uint8_t(read_bytes(wiped_path, wiped_first * sector, 1)[0]));
  return 0;
}

struct passes_case {
  uint32_t passes;
  std::vector<uint8_t> fills;
};

class wipe_passes : public engine_operations, public testing::WithParamInterface<passes_case> {};

TEST_P(wipe_passes, AlternateAndEndWithZerosOneWriteAPassForASmallRange) {
  const passes_case& c = GetParam();
  wiped_path = image("small.img");
  sfdisk_make(wiped_path, 8, "start=2048, size=400, type=83\n");
  wiped_first = 2048;
  fill(wiped_path, 2048, 400, '\x5A');
  start({"small.img"}, 3);
  select_partition(1, 1);
  fills_seen.clear();
  wipe_progress.clear();
  const operation_progress_callback_fn previous = set_operation_progress_callback(note_fill);
  EXPECT_EQ(engine_command(CMD_WIPE, c.passes), 1u);  // done
  set_operation_progress_callback(previous);
  EXPECT_EQ(api_error(), API_ERR_NONE);
  EXPECT_EQ(fills_seen, c.fills);
  ASSERT_EQ(wipe_progress.size(), c.passes + 1);
  EXPECT_EQ(wipe_progress.front(), (std::pair<uint32_t, uint32_t>{0, 200}));
  EXPECT_EQ(wipe_progress.back(), (std::pair<uint32_t, uint32_t>{200, 200}));
  EXPECT_TRUE(all_zeros(wiped_path, 2048, 400));
  EXPECT_TRUE(
      same_bytes(wiped_path, 2448 * sector, saved("small.img"), 2448 * sector, 8 * 1024 * 1024 - 2448 * sector));
}

INSTANTIATE_TEST_SUITE_P(Passes, wipe_passes,
                         testing::Values(passes_case{1, {0x00}}, passes_case{2, {0xFF, 0x00}},
                                         passes_case{3, {0x00, 0xFF, 0x00}}),
                         [](const testing::TestParamInfo<passes_case>& info) {
                           return std::to_string(info.param.passes);
                         });

int cancel_after_first_write(uint32_t done, uint32_t total) {
  wipe_progress.push_back({done, total});
  if (done != 0) engine_command(CMD_CANCEL, 1);
  return 0;
}

TEST_F(single_operations, ACancelledWipeIsNoWipeAndStopsTheCommit) {
  start_one();
  select_partition(1, 2);
  engine_command(CMD_WIPE, 1);
  select_partition(1, 6);
  engine_command(CMD_SET_TYPE, 0x83);
  wipe_progress.clear();
  const operation_progress_callback_fn previous = set_operation_progress_callback(cancel_after_first_write);
  engine_commit();
  set_operation_progress_callback(previous);
  // A cancel is no failure, and it is still there to be seen.
  EXPECT_EQ(api_error(), API_ERR_NONE);
  EXPECT_EQ(engine_query(QUERY_CANCEL_REQUESTED), 1u);
  // One write of 256 KiB went through; the rest of the partition is as it
  // was.
  EXPECT_EQ(wipe_progress.size(), 2u);
  EXPECT_TRUE(all_zeros(disk_, linux_start, 512));
  EXPECT_TRUE(same_bytes(disk_, (linux_start + 512) * sector, saved("disk.img"), (linux_start + 512) * sector,
                         (linux_sectors - 512) * sector));
  // The commit stopped at the cancel: the type change after it never came.
  const dump_table t = sfdisk_dump(disk_);
  const dump_partition* p = dumped_at(t, logical_starts[1]);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->type, 0x07u);
}

// The random id the figures of the current partition carry: a new raw
// layout (what a finished wipe leaves) has a new one.
std::string volume_id() {
  const auto* id = reinterpret_cast<const char*>(engine_query(QUERY_INFO_VOLUME_ID));
  return id ? std::string(id, 16) : std::string();
}

TEST_F(single_operations, ACancelledWipeAnswersNotDoneAndKeepsNoWipedFigures) {
  start_one(3);
  select_partition(1, 2);
  const std::string probed = volume_id();
  ASSERT_EQ(probed.size(), 16u);
  const operation_progress_callback_fn previous = set_operation_progress_callback(cancel_after_first_write);
  EXPECT_EQ(engine_command(CMD_WIPE, 1), 0u);
  set_operation_progress_callback(previous);
  EXPECT_EQ(api_error(), API_ERR_NONE);
  EXPECT_EQ(engine_query(QUERY_CANCEL_REQUESTED), 1u);
  EXPECT_EQ(volume_id(), probed);
  EXPECT_EQ(engine_query(QUERY_INFO_CHECKED), 0u);
  EXPECT_FALSE(all_zeros(disk_, linux_start + 512, 1));
  // Done to the end, it answers so, and the partition is a new raw one.
  EXPECT_EQ(engine_command(CMD_WIPE, 1), 1u);
  EXPECT_TRUE(all_zeros(disk_, linux_start, linux_sectors));
  EXPECT_NE(volume_id(), probed);
  EXPECT_EQ(engine_query(QUERY_HOLDER_SECTORS), linux_sectors);
  EXPECT_EQ(engine_query(QUERY_INFO_SIZE_SECTORS), linux_sectors);
}

// ------------------------------------------------------------------ initialising

TEST_F(single_operations, InitialisingLeavesAnEmptyTableAndTheDataBehindIt) {
  start_one();
  select_disk(1);
  engine_command(CMD_INIT_DISK, 0);
  EXPECT_EQ(api_error(), API_ERR_NONE);
  for (const queried_holder& h : walk_disk_holders(disk_id(1))) EXPECT_FALSE(h.partition) << h.start;
  EXPECT_TRUE(untouched("disk.img"));
  commit();
  const dump_table t = sfdisk_dump(disk_);
  ASSERT_TRUE(t.ok);
  EXPECT_EQ(used_entries(t), 0u);
  EXPECT_EQ(t.label_id, 0x5eed5eedu);
  EXPECT_TRUE(same_bytes(disk_, uint64_t{linux_start} * sector, saved("disk.img"), uint64_t{linux_start} * sector,
                         uint64_t{linux_sectors} * sector));
}

TEST_F(single_operations, InitialisingWithAPassWipesTheDiskAndWritesTheEmptyTableAfter) {
  start_one();
  select_disk(1);
  engine_command(CMD_INIT_DISK, 1);
  commit();
  // The wipe took the disk signature with everything else; the table is
  // written again after it.
  const dump_table t = sfdisk_dump(disk_);
  ASSERT_TRUE(t.ok);
  EXPECT_EQ(used_entries(t), 0u);
  EXPECT_EQ(t.label_id, 0u);
  EXPECT_EQ(engine_query(QUERY_DISK_SIGNATURE), 0u);
  EXPECT_EQ(read_bytes(disk_, 0x1FE, 2), "\x55\xAA");
  EXPECT_TRUE(all_zeros(disk_, 1, 128 * 2048 - 1));
}

// ------------------------------------------------------------------ copies

class disk_copies : public single_operations {
 protected:
  void SetUp() override {
    single_operations::SetUp();
    mkfs_fat_at(disk_, fat_start, fat_sectors, 32);
    // The rest of the first track and the gap before the first partition,
    // which no partition holds but a copy carries over.
    fill(disk_, 1, 2047, '\x3C');
    write_bytes(disk_, 0, std::string(440, '\xB0'));  // a boot program of sorts
    target_ = image("target.img");
    sfdisk_make(target_, 160, "label-id: 0x7a76e700\nstart=4096, size=100000, type=c\n");
    fill(target_, 4096, 4096, '\x99');
  }
  std::string target_;
};

TEST_F(disk_copies, TheTargetHoldsTheSourcesTablesAndSectorsAndKeepsItsSignature) {
  start({"disk.img", "target.img"});
  select_disk(2);
  engine_command(CMD_COPY_DISK, disk_id(1));
  EXPECT_EQ(api_error(), API_ERR_NONE);
  EXPECT_TRUE(untouched("disk.img"));
  EXPECT_TRUE(untouched("target.img"));
  commit();

  const dump_table from = sfdisk_dump(disk_);
  const dump_table to = sfdisk_dump(target_);
  ASSERT_TRUE(to.ok);
  EXPECT_EQ(to.label_id, 0x7a76e700u);
  ASSERT_EQ(to.partitions.size(), from.partitions.size());
  for (size_t i = 0; i < from.partitions.size(); ++i) {
    const dump_partition& a = from.partitions[i];
    const dump_partition& b = to.partitions[i];
    EXPECT_EQ(b.number, a.number);
    EXPECT_EQ(b.start, a.start);
    EXPECT_EQ(b.size, a.size);
    if (a.type != 0x05) {
      EXPECT_TRUE(same_bytes(disk_, a.start * sector, target_, b.start * sector, a.size * sector)) << a.number;
    }
  }
  EXPECT_TRUE(sfdisk_verify(target_));
  std::string report;
  EXPECT_TRUE(fsck_fat_at(target_, fat_start, fat_sectors, &report)) << report;
  // The boot code and the sectors before the first partition came along.
  EXPECT_TRUE(same_bytes(disk_, 0, target_, 0, 440));
  EXPECT_TRUE(same_bytes(disk_, sector, target_, sector, 2047 * sector));
  EXPECT_TRUE(untouched("disk.img"));
}

int cancel_at_first_copy_progress(uint32_t done, uint32_t) {
  if (done != 0) engine_command(CMD_CANCEL, 1);
  return 0;
}

TEST_F(disk_copies, ACancelledCopyLeavesTheTargetInitialised) {
  start({"disk.img", "target.img"});
  select_disk(2);
  engine_command(CMD_COPY_DISK, disk_id(1));
  const operation_progress_callback_fn previous = set_operation_progress_callback(cancel_at_first_copy_progress);
  engine_commit();
  set_operation_progress_callback(previous);
  EXPECT_EQ(api_error(), API_ERR_NONE);
  const dump_table to = sfdisk_dump(target_);
  ASSERT_TRUE(to.ok);
  EXPECT_EQ(used_entries(to), 0u);
  EXPECT_EQ(to.label_id, 0x7a76e700u);
  EXPECT_TRUE(untouched("disk.img"));
}

TEST_F(disk_copies, ADiskOfAnotherSectorSizeOrTheDiskItselfIsNoSource) {
  ASSERT_EQ(run_tool({"truncate", "-s", "256M", image("wide.img")}).exit_code, 0);
  start({"disk.img", "target.img", "wide.img?sector=4096"}, 3);
  struct {
    uint32_t target, source;
  } cases[] = {{3, 1}, {1, 3}, {2, 2}};
  for (auto c : cases) {
    select_disk(c.target);
    engine_command(CMD_COPY_DISK, disk_id(c.source));
    EXPECT_EQ(api_error(), API_ERR_DISK_MISMATCH) << c.target << " from " << c.source;
    engine_command(CMD_COPY_MBR, disk_id(c.source));
    if (c.target != c.source) {
      EXPECT_EQ(api_error(), API_ERR_DISK_MISMATCH) << c.target << " from " << c.source;
    }
  }
  EXPECT_TRUE(untouched("disk.img"));
  EXPECT_TRUE(untouched("target.img"));
  EXPECT_TRUE(untouched("wide.img"));
}

TEST_F(disk_copies, AnMbrCopyTakesTheBootCodeAndLeavesTheTableAndSignature) {
  start({"disk.img", "target.img"});
  select_disk(2);
  engine_command(CMD_COPY_MBR, disk_id(1));
  EXPECT_EQ(api_error(), API_ERR_NONE);
  EXPECT_TRUE(untouched("target.img"));
  commit();
  // The boot code area up to the disk signature is the source's; the
  // signature and the entries stay the target's.
  EXPECT_TRUE(same_bytes(disk_, 0, target_, 0, 440));
  EXPECT_TRUE(same_bytes(target_, 440, saved("target.img"), 440, 512 - 440));
  EXPECT_TRUE(same_bytes(target_, sector, saved("target.img"), sector, 160 * 1024 * 1024 - sector));
  EXPECT_EQ(sfdisk_dump(target_).label_id, 0x7a76e700u);
}

TEST_F(disk_copies, AGeometryIsTakenOnlyFromALiveDiskWhileNothingIsPlanned) {
  // With the journal on, the selection of the disk is in the journal
  // already: the geometry stays.
  start({"disk.img?heads=16&spt=32", "target.img"});
  select_disk(2);
  engine_command(CMD_COPY_GEOMETRY, disk_id(1));
  EXPECT_EQ(api_error(), API_ERR_NO_DISK);
  engine_.reset();

  ASSERT_EQ(run_tool({"truncate", "-s", "256M", image("wide.img")}).exit_code, 0);
  ASSERT_EQ(run_tool({"truncate", "-s", "64M", image("bios.img")}).exit_code, 0);
  start({"disk.img?heads=16&spt=32", "target.img", "wide.img?sector=4096", "bios.img?bios=0x80"}, 3);
  select_disk(4);  // the BIOS knows this one
  engine_command(CMD_COPY_GEOMETRY, disk_id(1));
  EXPECT_EQ(api_error(), API_ERR_NO_DISK);
  select_disk(2);
  engine_command(CMD_COPY_GEOMETRY, disk_id(3));
  EXPECT_EQ(api_error(), API_ERR_DISK_MISMATCH);
  EXPECT_EQ(engine_query(QUERY_DISK_MAX_HEAD), 254u);
  engine_command(CMD_COPY_GEOMETRY, disk_id(1));
  EXPECT_EQ(api_error(), API_ERR_NONE);
  EXPECT_EQ(engine_query(QUERY_DISK_MAX_HEAD), 15u);
  EXPECT_EQ(engine_query(QUERY_DISK_SECTORS_PER_TRACK), 32u);
  EXPECT_EQ(engine_query(QUERY_DISK_MAX_CYLINDER), 160u * 2048 / (16 * 32) - 1);
  EXPECT_TRUE(untouched("target.img"));
}

// ------------------------------------------------------------------ labels and letters

TEST_F(single_operations, ALabelNeedsAFileSystemWithOneWhichTheRawSectorsHaveNot) {
  start_one();
  const char label[64] = "NEW LABEL";
  select_partition(1, 1);
  engine_command(CMD_SET_LABEL, reinterpret_cast<engine_word>(label));
  EXPECT_EQ(api_error(), API_ERR_LABEL_FAILED);
  EXPECT_EQ(engine_query(QUERY_FS_KIND), 0u);
  // For the partition of the operation being prepared the label is the
  // operation's.
  select_at(1, free_sector);
  engine_command(CMD_PREPARE_CREATE, 0);
  engine_command(CMD_OP_FS_KIND, 0);
  engine_command(CMD_SELECT_HOLDER, 0);
  engine_command(CMD_SET_LABEL, reinterpret_cast<engine_word>(label));
  EXPECT_EQ(api_error(), API_ERR_NONE);
  engine_command(CMD_DELETE, 0);
  // The refused label is not journaled: the commit answers what it did.
  engine_commit();
  EXPECT_EQ(api_error(), API_ERR_NONE);
  EXPECT_TRUE(untouched("disk.img"));
}

TEST_F(single_operations, LettersComeFromTheFreeLettersAndGoBackWithAHiddenPartition) {
  start_one(3);
  select_partition(1, 1);
  auto* fat = reinterpret_cast<holder*>(engine_query(QUERY_HOLDER));
  da_computer* computer = fat->disk->computer;
  // A computer that follows the operating system's letters, C to F free.
  computer->os_letter_scheme = 7;
  computer->free_letters = 0xF;
  partition_record* record = record_of(fat);
  ASSERT_NE(record, nullptr);

  engine_command(CMD_SET_LETTER, 'E');
  EXPECT_EQ(record->os_letter, 'E');
  EXPECT_EQ(computer->free_letters, 0xBu);
  engine_command(CMD_SET_HIDDEN, HIDDEN_BY_TYPE);
  EXPECT_EQ(record->os_letter, 0);
  EXPECT_EQ(computer->free_letters, 0xFu);
  // Visible again, it takes the first free letter.
  engine_command(CMD_SET_HIDDEN, HIDDEN_VISIBLE);
  EXPECT_EQ(record->os_letter, 'C');
  EXPECT_EQ(computer->free_letters, 0xEu);

  // A letter asked for is given to a partition the system does not mount
  // too, but not when another has it.
  select_partition(1, 2);
  partition_record* linux_record = record_of(reinterpret_cast<holder*>(engine_query(QUERY_HOLDER)));
  engine_command(CMD_SET_LETTER, 'C');
  EXPECT_EQ(linux_record->os_letter, 0);
  engine_command(CMD_SET_LETTER, 'D');
  EXPECT_EQ(linux_record->os_letter, 'D');
  // Deleted, a partition gives its letter back.
  engine_command(CMD_DELETE, 0);
  EXPECT_EQ(computer->free_letters, 0xEu);
}

// ------------------------------------------------------------------ the prepared operation

TEST_F(single_operations, OnANewPartitionThatIsOnlyPreparedTheCommandsChangeThePlan) {
  start_one();
  const uint32_t counter_at_start = partition_id_counter();
  select_at(1, free_sector);
  engine_command(CMD_PREPARE_CREATE, 0);
  engine_command(CMD_OP_FS_KIND, 0);
  ASSERT_EQ(api_error(), API_ERR_NONE);
  engine_command(CMD_SELECT_HOLDER, 0);
  engine_command(CMD_SET_TYPE, 0x83);
  EXPECT_EQ(engine_query(QUERY_PARTITION_TYPE), 0x83u);
  engine_command(CMD_SET_ACTIVE, 0);
  EXPECT_EQ(engine_query(QUERY_HOLDER_ACTIVE), 1u);
  // Deleted, it is dropped before it was ever made.
  engine_command(CMD_DELETE, 0);
  EXPECT_EQ(api_error(), API_ERR_NONE);
  EXPECT_EQ(engine_query(QUERY_PENDING_OP_TYPE), 0u);
  for (const queried_holder& h : walk_disk_holders(disk_id(1))) EXPECT_FALSE(h.partition && h.start > 202048u);
  commit();
  EXPECT_EQ(sfdisk_dump(disk_).partitions.size(), 6u);
  // The unique id it took stays taken, as if it had been made.
  EXPECT_EQ(partition_id_counter(), counter_at_start + 2);  // ids step by 2
}

// ------------------------------------------------------------------ disks the engine does not model

TEST_F(single_operations, NoOperationRewritesADiskWhoseMbrGuardsAGpt) {
  ASSERT_EQ(run_tool({"truncate", "-s", "0", disk_}).exit_code, 0);
  ASSERT_EQ(run_tool({"truncate", "-s", "128M", disk_}).exit_code, 0);
  ASSERT_EQ(run_tool({"sfdisk", "-q", disk_}, "label: gpt\nstart=2048, size=200000, type=linux\n").exit_code, 0);
  std::string mbr = read_bytes(disk_, 0, 512);
  mbr.replace(0x1BE, 16, entry_bytes(0, 0xEE, 1, 2047));
  write_bytes(disk_, 0, mbr);
  const std::string other = image("other.img");
  sfdisk_make(other, 128, layout);
  start({"disk.img", "other.img"});

  struct {
    const char* name;
    uint32_t at;  // the holder at this sector, or the disk for 0
    uint32_t code;
    engine_word argument;
  } commands[] = {
      {"activate", 1, CMD_SET_ACTIVE, 0},
      {"hide", 1, CMD_SET_HIDDEN, 1},
      {"type", 1, CMD_SET_TYPE, 0x83},
      {"slot", 1, CMD_SET_SLOT, 2},
      {"letter", 1, CMD_SET_LETTER, 'E'},
      {"delete", 1, CMD_DELETE, 0},
      {"wipe", 1, CMD_WIPE, 1},
      {"wipe free", 250000, CMD_WIPE, 1},
      {"initialise", 0, CMD_INIT_DISK, 0},
      {"lba types", 0, CMD_SET_LBA_TYPE_MODE, 1},
      {"copy disk", 0, CMD_COPY_DISK, 0},
      {"copy mbr", 0, CMD_COPY_MBR, 0},
  };
  for (auto c : commands) {
    if (c.at)
      select_at(1, c.at);
    else
      select_disk(1);
    const engine_word argument = c.code == CMD_COPY_DISK || c.code == CMD_COPY_MBR ? disk_id(2) : c.argument;
    engine_command(c.code, argument);
    EXPECT_EQ(api_error(), API_ERR_NOT_EXCLUSIVE) << c.name;
  }
  // Nor is it copied elsewhere: its MBR does not describe its partitions.
  select_disk(2);
  engine_command(CMD_COPY_DISK, disk_id(1));
  EXPECT_EQ(api_error(), API_ERR_DISK_MISMATCH);
  engine_commit();
  EXPECT_TRUE(untouched("disk.img"));
  EXPECT_TRUE(untouched("other.img"));
  EXPECT_TRUE(sfdisk_verify(disk_));
}

}  // namespace
