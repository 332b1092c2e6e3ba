// The prepared operations over sfdisk-made images with the journal on: the
// plan read back before anything is written, the image untouched until the
// commit, and after it the tables sfdisk reads and the data cmp compares;
// creation, copies (checked by fsck.fat), moves in place, a move that fails
// half-way, a copy cancelled from the progress callback, replaced
// partitions, the parameter errors, an operation whose computer is closed
// under it, and a file system reset whose old record is discarded.
#include "engine/model/holder.h"
#include "engine/ops/engine.h"
#include "engine/ops/executor_callbacks.h"
#include "engine/ops/journal.h"
#include "engine/ops/plan_replay.h"
#include "engine/resizer/error.h"
#include "engine/support/image_engine.h"
#include "engine/support/scripted_volume.h"
#include "engine/support/sfdisk_images.h"
#include "engine/support/tool_run.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The image drives' geometry: 255 heads of 63 sectors.
constexpr uint32_t track = 63;
constexpr uint32_t cylinder = 255 * track;

// A FAT32 primary (of the type that keeps its form when the executor gives
// FAT entries their CHS types), a Linux primary, and free space after them up to the last whole cylinder
// (sector 25 x cylinder - 1 on 200 MiB).
constexpr uint32_t fat_start = 2048, fat_sectors = 80000;
constexpr uint32_t linux_start = 82048, linux_sectors = 40000;
constexpr uint32_t last_cylinder_end = 25 * cylinder - 1;
const char* const two_primaries =
    "label-id: 0x0b5e55ed\n"
    "start=2048, size=80000, type=b\n"
    "start=82048, size=40000, type=83\n";

uint32_t api_error() { return uint32_t(engine_query(QUERY_API_ERROR)); }

bool same_files(const std::string& a, const std::string& b) { return run_tool({"cmp", "-s", a, b}).exit_code == 0; }

std::string sectors_of(const std::string& path, uint64_t first, uint64_t count) {
  return read_bytes(path, first * 512, count * 512);
}

class prepared_operations : public testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.file("disk.img");
    sfdisk_make(path_, 200, two_primaries);
    before_ = dir_.file("before.img");
  }
  void TearDown() override { engine_.reset(); }

  // The engine over the image (options as in FRIMLOK_DISKS after a '?'),
  // with the journal on unless flags say otherwise; the image is saved first
  // for cmp.
  void start(const std::string& options = "", uint32_t flags = 3 | START_KEEP_JOURNAL) {
    ASSERT_EQ(run_tool({"cp", "--sparse=always", path_, before_}).exit_code, 0);
    engine_ = std::make_unique<engine_over_images>(path_ + (options.empty() ? "" : "?" + options), flags);
    engine_command(CMD_NO_COMMIT_REFRESH, 1);
    engine_command(CMD_SELECT_DISK_AT, 1);
    disk_id_ = engine_query(QUERY_DISK_ID);
  }
  void select_partition(uint32_t number) {
    engine_command(CMD_SELECT_DISK, disk_id_);
    engine_command(CMD_SELECT_HOLDER_BY_NUMBER, number);
    ASSERT_EQ(engine_query(QUERY_IS_PARTITION), 1u) << number;
  }
  void select_free_space() {
    engine_command(CMD_SELECT_DISK, disk_id_);
    engine_command(CMD_SELECT_HOLDER_AT, 300000);
    ASSERT_EQ(engine_query(QUERY_IS_FREE), 1u);
  }
  // Commits and checks what every commit must leave: no error, an empty
  // journal.
  void commit() {
    engine_commit();
    EXPECT_EQ(api_error(), API_ERR_NONE);
    EXPECT_EQ(engine_query(QUERY_JOURNAL_COUNT), 0u);
  }
  bool untouched() const { return same_files(path_, before_); }
  const dump_partition* dumped(const dump_table& t, uint64_t start) const {
    for (const dump_partition& p : t.partitions)
      if (p.start == start) return &p;
    return nullptr;
  }

  tool_temp_dir dir_;
  std::string path_, before_;
  std::unique_ptr<engine_over_images> engine_;
  engine_word disk_id_ = 0;
};

// ------------------------------------------------------------------ creation

struct create_case {
  const char* name;
  bool primary;
  uint32_t requested_start, requested_count;  // 0: none
  uint32_t plan_start, plan_count;            // the region the plan gives, its table room included
};

void PrintTo(const create_case& c, std::ostream* os) { *os << c.name; }

class creation : public prepared_operations, public testing::WithParamInterface<create_case> {};

TEST_P(creation, PlansOnCylindersWritesNothingUntilTheCommitThenSfdiskSeesIt) {
  const create_case& c = GetParam();
  start();
  select_free_space();
  // A new partition is made for FAT16 unless told otherwise, which the
  // raw-sector file system cannot lay out; a raw target repairs the plan.
  EXPECT_EQ(engine_command(CMD_PREPARE_CREATE, 0) != 0, true);
  EXPECT_EQ(api_error(), API_ERR_NO_PLACE);
  EXPECT_EQ(engine_query(QUERY_PENDING_OP_TYPE), 9u);
  engine_command(CMD_OP_FS_KIND, 0);
  EXPECT_EQ(api_error(), API_ERR_NONE);
  engine_command(CMD_OP_PRIMARY, c.primary);
  if (c.requested_start) engine_command(CMD_OP_START, c.requested_start);
  if (c.requested_count) engine_command(CMD_OP_SECTORS, c.requested_count);
  ASSERT_EQ(api_error(), API_ERR_NONE);

  // The free region after the Linux partition, from its first track start,
  // and the limits: one cylinder up to the region's last cylinder end.
  EXPECT_EQ(engine_query(QUERY_REGION_START), 122094u);
  EXPECT_EQ(engine_query(QUERY_REGION_SECTORS), last_cylinder_end + 1 - 122094u);
  EXPECT_EQ(engine_query(QUERY_PLAN_MIN_SECTORS), cylinder);
  EXPECT_EQ(engine_query(QUERY_PLAN_MAX_SECTORS), last_cylinder_end + 1 - 8 * cylinder);
  const uint32_t plan_start = uint32_t(engine_query(QUERY_PLAN_START));
  const uint32_t plan_count = uint32_t(engine_query(QUERY_PLAN_SECTORS));
  EXPECT_EQ(plan_start, c.plan_start);
  EXPECT_EQ(plan_count, c.plan_count);
  EXPECT_EQ(plan_start % cylinder, 0u);
  EXPECT_EQ((plan_start + plan_count) % cylinder, 0u);
  // Without a holder selected the planned partition answers.
  const uint32_t offset = c.primary ? 0 : track;
  EXPECT_EQ(engine_query(QUERY_HOLDER_START), plan_start + offset);
  EXPECT_EQ(engine_query(QUERY_HOLDER_SECTORS), plan_count - offset);
  EXPECT_EQ(engine_query(QUERY_IS_PRIMARY), c.primary ? 1u : 0u);
  engine_command(CMD_FINISH, 0);
  EXPECT_EQ(api_error(), API_ERR_NONE);

  // The planned state shows it; the disk does not have it yet.
  bool shown = false;
  for (const queried_holder& h : walk_disk_holders(uint32_t(disk_id_)))
    shown |= h.partition && h.start == plan_start + offset && h.sectors == plan_count - offset;
  EXPECT_TRUE(shown);
  EXPECT_TRUE(untouched());

  commit();
  const dump_table t = sfdisk_dump(path_);
  ASSERT_TRUE(t.ok);
  EXPECT_EQ(t.label_id, 0x0b5e55edu);
  const dump_partition* made = dumped(t, plan_start + offset);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->size, plan_count - offset);
  EXPECT_EQ(made->type, 0xBBu);  // the type of a raw partition
  if (c.primary) {
    EXPECT_EQ(made->number, 3u);
  } else {
    // A logical partition in a new extended partition whose table takes the
    // first track of the planned region.
    EXPECT_GE(made->number, 5u);
    const dump_partition* extended = dumped(t, plan_start);
    ASSERT_NE(extended, nullptr);
    EXPECT_EQ(extended->type, 0x05u);
    EXPECT_EQ(extended->size, plan_count);
  }
  // The partitions that were there are as they were, data and all.
  ASSERT_NE(dumped(t, fat_start), nullptr);
  ASSERT_NE(dumped(t, linux_start), nullptr);
  EXPECT_TRUE(sectors_of(path_, fat_start, fat_sectors + linux_sectors) ==
              sectors_of(before_, fat_start, fat_sectors + linux_sectors));
  EXPECT_TRUE(sfdisk_verify(path_));
}

INSTANTIATE_TEST_SUITE_P(
    Placements, creation,
    testing::Values(
        // The whole region from its first cylinder start.
        create_case{"LogicalFillingTheRegion", false, 0, 0, 8 * cylinder, last_cylinder_end + 1 - 8 * cylinder},
        create_case{"PrimaryFillingTheRegion", true, 0, 0, 8 * cylinder, last_cylinder_end + 1 - 8 * cylinder},
        // The start goes down to its cylinder's start, the end up to its
        // cylinder's end.
        create_case{"PrimaryAtARequestedPlace", true, 200000, 40000, 12 * cylinder, 3 * cylinder},
        create_case{"LogicalAtARequestedPlace", false, 200000, 40000, 12 * cylinder, 3 * cylinder},
        // The region's size from a requested start: moved down until it fits.
        create_case{"TooLargeIsMovedDown", true, 300000, 0, 8 * cylinder, last_cylinder_end + 1 - 8 * cylinder}),
    [](const testing::TestParamInfo<create_case>& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ copies

class copies : public prepared_operations {
 protected:
  void SetUp() override {
    prepared_operations::SetUp();
    mkfs_fat_at(path_, fat_start, fat_sectors, 32);
  }
  // A primary copy of the FAT32 partition into the free space.
  void plan_copy() {
    select_partition(1);
    EXPECT_EQ(engine_command(CMD_PREPARE_COPY, 0) != 0, true);
    engine_command(CMD_OP_PRIMARY, 1);
    ASSERT_EQ(api_error(), API_ERR_NONE);
    EXPECT_EQ(engine_query(QUERY_PENDING_OP_TYPE), 7u);
    copy_start_ = uint32_t(engine_query(QUERY_PLAN_START));
    copy_count_ = uint32_t(engine_query(QUERY_PLAN_SECTORS));
    engine_command(CMD_FINISH, 0);
    ASSERT_EQ(api_error(), API_ERR_NONE);
  }
  uint32_t copy_start_ = 0, copy_count_ = 0;
};

TEST_F(copies, ACopyToFreeSpaceHoldsTheSameSectorsAndPassesFsck) {
  start();
  plan_copy();
  // The source's size, up to the end of its last cylinder.
  EXPECT_EQ(copy_start_, 8 * cylinder);
  EXPECT_EQ(copy_count_, 5 * cylinder);
  EXPECT_TRUE(untouched());

  commit();
  const dump_table t = sfdisk_dump(path_);
  const dump_partition* copy = dumped(t, copy_start_);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->size, copy_count_);
  EXPECT_EQ(copy->type, 0x0Bu);
  EXPECT_TRUE(sectors_of(path_, copy_start_, fat_sectors) == sectors_of(path_, fat_start, fat_sectors));
  std::string report;
  EXPECT_TRUE(fsck_fat_at(path_, copy_start_, fat_sectors, &report)) << report;
  EXPECT_TRUE(fsck_fat_at(path_, fat_start, fat_sectors, &report)) << report;
}

std::vector<std::pair<uint32_t, uint32_t>> progress_seen;
int cancel_at_first_progress(uint32_t done, uint32_t total) {
  progress_seen.push_back({done, total});
  if (done != 0) engine_command(CMD_CANCEL, 1);
  return 0;
}

TEST_F(copies, ACancelFromTheProgressCallbackLeavesSourceAndTablesAsTheyWere) {
  start();
  plan_copy();
  progress_seen.clear();
  const operation_progress_callback_fn previous = set_operation_progress_callback(cancel_at_first_progress);
  engine_commit();
  set_operation_progress_callback(previous);
  // A cancel is no failure; the copy went no further than the first part.
  EXPECT_EQ(api_error(), API_ERR_NONE);
  ASSERT_FALSE(progress_seen.empty());
  EXPECT_LT(progress_seen.back().first, progress_seen.back().second);
  EXPECT_TRUE(sectors_of(path_, 0, fat_start + fat_sectors + linux_sectors) ==
              sectors_of(before_, 0, fat_start + fat_sectors + linux_sectors));
  const dump_table t = sfdisk_dump(path_);
  EXPECT_EQ(t.partitions.size(), 2u);
  EXPECT_EQ(dumped(t, copy_start_), nullptr);
  // The model says the same.
  for (const queried_holder& h : walk_disk_holders(uint32_t(disk_id_)))
    EXPECT_FALSE(h.partition && h.start == copy_start_) << h.start;
}

TEST_F(copies, ACopyWhoseFileSystemIsMadeAnewBecomesANewWipedPartition) {
  // What lies in the free space before: not zeros.
  write_bytes(path_, uint64_t{8} * cylinder * 512, std::string(200 * 512, '\x5A'));
  start();
  select_partition(1);
  engine_command(CMD_PREPARE_COPY, 0);
  engine_command(CMD_OP_PRIMARY, 1);
  engine_command(CMD_OP_RESET_TYPE, 0);
  ASSERT_EQ(api_error(), API_ERR_NONE);
  EXPECT_EQ(engine_query(QUERY_PENDING_OP_TYPE), 9u);
  engine_command(CMD_OP_SECTORS, cylinder);
  const uint32_t at = uint32_t(engine_query(QUERY_PLAN_START));
  EXPECT_EQ(at, 8 * cylinder);
  engine_command(CMD_FINISH, 0);
  commit();
  const dump_table t = sfdisk_dump(path_);
  const dump_partition* made = dumped(t, at);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->size, cylinder);
  // The new raw file system's head is wiped; nothing of the source came
  // along.
  EXPECT_TRUE(sectors_of(path_, at, 136) == std::string(136 * 512, '\0'));
  EXPECT_TRUE(sectors_of(path_, at + 136, 64) == std::string(64 * 512, '\x5A'));
}

TEST_F(copies, RecoverModeFindsAPartitionAgainWhereItsSectorsAre) {
  // A file system in free space that no table entry describes.
  const uint32_t lost = 12 * cylinder + track;
  mkfs_fat_at(path_, lost, 3 * cylinder - track, 16);
  start();
  select_free_space();
  engine_command(CMD_PREPARE_CREATE, 0);
  engine_command(CMD_OP_START, lost);
  engine_command(CMD_OP_SECTORS, 3 * cylinder - track);
  engine_command(CMD_OP_RECOVER_MODE, 1);
  ASSERT_EQ(api_error(), API_ERR_NONE);
  // Recovering finishes the operation at once.
  EXPECT_EQ(engine_query(QUERY_PENDING_OP_TYPE), 0u);
  EXPECT_TRUE(untouched());
  commit();
  const dump_table t = sfdisk_dump(path_);
  const dump_partition* found = dumped(t, lost);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->size, 3 * cylinder - track);
  EXPECT_GE(found->number, 5u);  // logical: its table in the track before it
  std::string report;
  EXPECT_TRUE(fsck_fat_at(path_, lost, 3 * cylinder - track, &report)) << report;
}

// ------------------------------------------------------------------ moves in place

TEST_F(prepared_operations, AMoveInPlaceCarriesTheDataAlong) {
  start();
  const std::string data = sectors_of(path_, linux_start, linux_sectors);
  select_partition(2);
  EXPECT_EQ(engine_command(CMD_PREPARE_MODIFY, 0) != 0, true);
  EXPECT_EQ(engine_query(QUERY_OP_ON_CURRENT), 1u);
  // Before a parameter no plan is computed.
  EXPECT_EQ(engine_query(QUERY_PLAN_START), 0u);
  EXPECT_EQ(api_error(), API_ERR_NOT_COMPUTED);
  engine_command(CMD_OP_START, 6 * cylinder);
  ASSERT_EQ(api_error(), API_ERR_NONE);
  EXPECT_EQ(engine_query(QUERY_PLAN_START), 6 * cylinder);
  EXPECT_EQ(engine_query(QUERY_PLAN_SECTORS), 3 * cylinder);
  engine_command(CMD_FINISH, 0);
  EXPECT_TRUE(untouched());

  commit();
  const dump_table t = sfdisk_dump(path_);
  EXPECT_EQ(dumped(t, linux_start), nullptr);
  const dump_partition* moved = dumped(t, 6 * cylinder);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->number, 2u);
  EXPECT_EQ(moved->size, 3 * cylinder);
  EXPECT_EQ(moved->type, 0x83u);
  EXPECT_TRUE(sectors_of(path_, 6 * cylinder, linux_sectors) == data);
}

std::vector<std::string> errors_reported;
int record_error(uint32_t disk, uint32_t holder, uint32_t operation, uint32_t code, const char* message,
                 uint8_t report) {
  errors_reported.push_back(std::to_string(disk) + " " + std::to_string(holder) + " " + std::to_string(operation) +
                            " " + std::to_string(code) + " " + message + " " + std::to_string(report));
  return 0;
}

TEST_F(prepared_operations, AFailedMoveInPlaceIsReportedAndLeavesThePartitionWhereItWas) {
  // A sector of the target that cannot be written, past the source's end:
  // the move has written part of its new place when it stops.
  start("bad=130000");
  select_partition(2);
  const engine_word id = engine_query(QUERY_HOLDER_ID);
  const engine_word checked = engine_query(QUERY_INFO_CHECKED);
  engine_command(CMD_PREPARE_MODIFY, 0);
  engine_command(CMD_OP_START, 6 * cylinder);
  engine_command(CMD_FINISH, 0);
  ASSERT_EQ(api_error(), API_ERR_NONE);
  errors_reported.clear();
  const operation_error_callback_fn previous = set_operation_error_callback(record_error);
  engine_commit();
  set_operation_error_callback(previous);
  EXPECT_EQ(api_error(), API_ERR_EXEC_FAILED);
  EXPECT_EQ(errors_reported, std::vector<std::string>{"0 " + std::to_string(id) + " 6 4 Write error 0"});
  // The tables still hold the partition where it was, with its data ...
  const dump_table t = sfdisk_dump(path_);
  ASSERT_NE(dumped(t, linux_start), nullptr);
  EXPECT_EQ(dumped(t, linux_start)->size, linux_sectors);
  EXPECT_EQ(dumped(t, 6 * cylinder), nullptr);
  EXPECT_EQ(read_bytes(path_, linux_start * 512ull, linux_sectors * 512ull),
            read_bytes(before_, linux_start * 512ull, linux_sectors * 512ull));
  // ... and so does the model, with its figures as they were.
  select_partition(2);
  EXPECT_EQ(engine_query(QUERY_HOLDER_START), linux_start);
  EXPECT_EQ(engine_query(QUERY_INFO_ERROR_CODE), 0u);
  EXPECT_EQ(engine_query(QUERY_INFO_CHECKED), checked);
}

// ------------------------------------------------------------------ replaced partitions

struct replace_case {
  const char* name;
  bool withdrawn;
};

void PrintTo(const replace_case& c, std::ostream* os) { *os << c.name; }

class replacement : public prepared_operations, public testing::WithParamInterface<replace_case> {};

TEST_P(replacement, OnlyAReplacementStillInForceDeletesThePartition) {
  start();
  select_partition(2);
  const engine_word replaced = engine_query(QUERY_HOLDER_ID);
  select_free_space();
  engine_command(CMD_PREPARE_CREATE, 0);
  engine_command(CMD_OP_FS_KIND, 0);
  engine_command(CMD_OP_HOLDER, replaced);
  ASSERT_EQ(api_error(), API_ERR_NONE);
  // The new partition goes where the replaced one is (from its first
  // cylinder start on).
  EXPECT_EQ(engine_query(QUERY_PLAN_START), 6 * cylinder);
  if (GetParam().withdrawn) {
    engine_command(CMD_OP_HOLDER, 0);
    ASSERT_EQ(api_error(), API_ERR_NONE);
    EXPECT_EQ(engine_query(QUERY_PLAN_START), 8 * cylinder);
  }
  engine_command(CMD_OP_SECTORS, cylinder);
  engine_command(CMD_FINISH, 0);
  ASSERT_EQ(api_error(), API_ERR_NONE);
  EXPECT_TRUE(untouched());

  commit();
  const dump_table t = sfdisk_dump(path_);
  EXPECT_EQ(dumped(t, linux_start) != nullptr, GetParam().withdrawn);
  // In force: the new primary in the replaced one's place; withdrawn: a
  // logical one in a new extended partition beside the two primaries.
  EXPECT_EQ(t.partitions.size(), GetParam().withdrawn ? 4u : 2u);
  if (GetParam().withdrawn) {
    EXPECT_TRUE(sectors_of(path_, linux_start, linux_sectors) == sectors_of(before_, linux_start, linux_sectors));
  }
}

INSTANTIATE_TEST_SUITE_P(Replacements, replacement,
                         testing::Values(replace_case{"InForce", false}, replace_case{"Withdrawn", true}),
                         [](const testing::TestParamInfo<replace_case>& info) { return std::string(info.param.name); });

TEST_F(prepared_operations, ReplacingItsOwnPartitionDoesNotMoveTheOperation) {
  start();
  select_partition(2);
  const engine_word own = engine_query(QUERY_HOLDER_ID);
  engine_command(CMD_PREPARE_MODIFY, 0);
  engine_command(CMD_OP_START, 8 * cylinder);
  ASSERT_EQ(engine_query(QUERY_PLAN_START), 8 * cylinder);
  engine_command(CMD_OP_HOLDER, own);
  EXPECT_EQ(api_error(), API_ERR_NONE);
  EXPECT_EQ(engine_query(QUERY_OP_START), 8 * cylinder);
  EXPECT_EQ(engine_query(QUERY_PLAN_START), 8 * cylinder);
}

// ------------------------------------------------------------------ operations that change nothing

TEST_F(prepared_operations, AnUnchangedOperationLeavesItsPartitionShownAndUnlocked) {
  start();
  engine_command(CMD_NO_VOLUME_UNLOCK, 1);
  select_partition(2);
  std::vector<std::string> log;
  auto* volume = new scripted_volume(&log);
  reinterpret_cast<holder*>(engine_query(QUERY_HOLDER))->attach_vol_handler(volume);
  engine_command(CMD_PREPARE_MODIFY, 0);
  EXPECT_NE(engine_query(QUERY_VOLUME_STATE) & VOLUME_LOCK_SHARED_2, 0u);
  engine_command(CMD_FINISH, 0);
  EXPECT_EQ(engine_query(QUERY_VOLUME_STATE), 0u);
  EXPECT_EQ(log.back(), "v:unlock");
  bool shown = false;
  for (const queried_holder& h : walk_disk_holders(uint32_t(disk_id_))) shown |= h.partition && h.start == linux_start;
  EXPECT_TRUE(shown);
}

TEST_F(prepared_operations, WithTheJournalOffAnUnchangedOperationShowsItsPartitionAgain) {
  start("", 3);
  auto linux_shown = [&] {
    for (const queried_holder& h : walk_disk_holders(uint32_t(disk_id_)))
      if (h.partition && h.start == linux_start) return true;
    return false;
  };
  select_partition(2);
  engine_command(CMD_PREPARE_MODIFY, 0);
  // Acting at once, the operation takes the partition out of the plan ...
  EXPECT_FALSE(linux_shown());
  engine_command(CMD_FINISH, 0);
  // ... and an operation that changed nothing puts it back.
  EXPECT_TRUE(linux_shown());
  EXPECT_TRUE(untouched());
}

TEST_F(prepared_operations, WithTheJournalOffACreationIsWrittenAtOnceAndStays) {
  start("", 3);
  select_free_space();
  engine_command(CMD_PREPARE_CREATE, 0);
  engine_command(CMD_OP_FS_KIND, 0);
  engine_command(CMD_OP_PRIMARY, 1);
  engine_command(CMD_OP_SECTORS, cylinder);
  engine_command(CMD_FINISH, 0);
  ASSERT_EQ(api_error(), API_ERR_NONE);
  EXPECT_EQ(engine_query(QUERY_JOURNAL_COUNT), 0u);
  ASSERT_NE(dumped(sfdisk_dump(path_), 8 * cylinder), nullptr);
  // The written tables are what a commit goes back to now.
  engine_commit();
  bool shown = false;
  for (const queried_holder& h : walk_disk_holders(uint32_t(disk_id_)))
    shown |= h.partition && h.start == 8 * cylinder && h.sectors == cylinder;
  EXPECT_TRUE(shown);
  EXPECT_NE(dumped(sfdisk_dump(path_), 8 * cylinder), nullptr);
}

// ------------------------------------------------------------------ errors of the parameters

TEST_F(prepared_operations, AParameterWithoutAHolderPreparesNothing) {
  start();
  engine_command(CMD_SELECT_HOLDER, 0);
  engine_command(CMD_OP_SECTORS, 1000);
  EXPECT_EQ(api_error(), API_ERR_NO_HOLDER);
  EXPECT_EQ(engine_query(QUERY_PENDING_OP_TYPE), 0u);
  EXPECT_EQ(api_error(), API_ERR_NO_PLAN);
  EXPECT_EQ(engine_query(QUERY_PLAN_START), 0u);
  EXPECT_EQ(api_error(), API_ERR_NO_PLAN);
}

TEST_F(prepared_operations, ADiskWithoutFreeSpaceHasNoRegionButKeepsTheOperation) {
  sfdisk_make(path_, 32, "start=2048, size=63488, type=83\n");
  start();
  engine_command(CMD_PREPARE_CREATE, 0);
  engine_command(CMD_OP_FS_KIND, 0);
  EXPECT_EQ(api_error(), API_ERR_NO_REGION);
  EXPECT_EQ(engine_query(QUERY_PENDING_OP_TYPE), 9u);
  EXPECT_EQ(engine_query(QUERY_REGION_START), 0u);
  EXPECT_EQ(api_error(), API_ERR_NOT_COMPUTED);
}

TEST_F(prepared_operations, RecoverModeRefusesACountLargerThanTheRegion) {
  start();
  select_free_space();
  engine_command(CMD_PREPARE_CREATE, 0);
  engine_command(CMD_OP_START, 200000);
  engine_command(CMD_OP_SECTORS, last_cylinder_end);
  engine_command(CMD_OP_RECOVER_MODE, 1);
  EXPECT_EQ(api_error(), API_ERR_NO_REGION);
  EXPECT_EQ(engine_query(QUERY_PENDING_OP_TYPE), 9u);
}

// ------------------------------------------------------------------ disks the engine does not model

TEST_F(prepared_operations, ADiskWithAProtectiveMbrIsNeverChanged) {
  // A GPT disk whose MBR (as hybrid MBRs do) protects only the start of the
  // disk: the rest looks free to an MBR reader, though a GPT partition lies
  // there.
  ASSERT_EQ(run_tool({"truncate", "-s", "0", path_}).exit_code, 0);
  ASSERT_EQ(run_tool({"truncate", "-s", "200M", path_}).exit_code, 0);
  ASSERT_EQ(run_tool({"sfdisk", "-q", path_}, "label: gpt\nstart=2048, size=200000, type=linux\n").exit_code, 0);
  std::string mbr = read_bytes(path_, 0, 512);
  mbr.replace(0x1BE, 16, entry_bytes(0, 0xEE, 1, 2047));
  write_bytes(path_, 0, mbr);
  start();
  engine_command(CMD_SELECT_HOLDER_AT, 300000);
  ASSERT_EQ(engine_query(QUERY_IS_FREE), 1u);
  engine_command(CMD_PREPARE_CREATE, 0);
  engine_command(CMD_OP_FS_KIND, 0);
  EXPECT_EQ(api_error(), API_ERR_NO_REGION);
  engine_command(CMD_FINISH, 0);
  engine_command(CMD_SELECT_HOLDER_AT, 1);
  ASSERT_EQ(engine_query(QUERY_PARTITION_TYPE), 0xEEu);
  engine_command(CMD_PREPARE_MODIFY, 0);
  EXPECT_EQ(api_error(), API_ERR_NOT_EXCLUSIVE);
  engine_command(CMD_PREPARE_COPY, 0);
  EXPECT_EQ(api_error(), API_ERR_NO_REGION);
  engine_command(CMD_FINISH, 0);
  engine_commit();
  EXPECT_TRUE(untouched());
  EXPECT_TRUE(sfdisk_verify(path_));
}

// ------------------------------------------------------------------ the computer going

// With the journal off nothing but the finish would carry the operation out:
// closing its computer drops it, writing nothing, and the finish that comes
// after says that there is nothing left to finish.
TEST_F(prepared_operations, ClosingTheComputerDropsAnOperationPreparedOnItsDisks) {
  start("", 3);
  select_free_space();
  EXPECT_NE(engine_command(CMD_PREPARE_CREATE, 0), 0u);
  engine_command(CMD_OP_FS_KIND, 0);
  ASSERT_EQ(api_error(), API_ERR_NONE);
  ASSERT_EQ(engine_query(QUERY_PENDING_OP_TYPE), 9u);

  engine_command(CMD_SELECT_LOCAL_COMPUTER, 0);
  engine_command(CMD_CLOSE_COMPUTER, 0);
  EXPECT_EQ(api_error(), API_ERR_NONE);
  EXPECT_EQ(engine_query(QUERY_PENDING_OP_TYPE), 0u);
  EXPECT_EQ(api_error(), API_ERR_NO_PLAN);
  engine_command(CMD_FINISH, 0);
  EXPECT_EQ(api_error(), API_ERR_NO_PLAN);
  EXPECT_TRUE(untouched());
}

// A finish with nothing prepared is refused and not journaled: replayed, it
// would fail a commit that has nothing else to do.
TEST_F(prepared_operations, AFinishWithNothingPreparedIsRefusedAndNotJournaled) {
  start();
  const engine_word entries = engine_query(QUERY_JOURNAL_COUNT);
  engine_command(CMD_FINISH, 0);
  EXPECT_EQ(api_error(), API_ERR_NO_PLAN);
  EXPECT_EQ(engine_query(QUERY_JOURNAL_COUNT), entries);
  engine_commit();
  EXPECT_EQ(api_error(), API_ERR_NONE);
  EXPECT_TRUE(untouched());
}

// ------------------------------------------------------------------ a file system made anew

// CMD_OP_RESET_TYPE on a partition that is changed in place discards what
// was known of its file system. Acting at once (the journal off) the record
// is only marked discarded and the partition, hidden from the plan, keeps
// it; replaying the journal for real it is freed, and the partition's own
// record no longer names it. Either way a re-probe of the partition reads
// nothing that is gone.
TEST_F(copies, AResetFileSystemLeavesNoPartitionNamingAFreedRecord) {
  start("", 3);
  // The Linux partition ends where free space begins: it can be planned in
  // its own place.
  select_partition(2);
  const engine_word details = engine_query(QUERY_FS_DETAIL_COUNT);
  ASSERT_EQ(engine_query(QUERY_NO_FS_DETAILS), 0u);
  engine_command(CMD_OP_RESET_TYPE, 0);
  ASSERT_EQ(api_error(), API_ERR_NONE);
  EXPECT_EQ(engine_query(QUERY_PENDING_OP_TYPE), 56u);
  EXPECT_EQ(engine_query(QUERY_NO_FS_DETAILS), 1u);
  EXPECT_EQ(engine_query(QUERY_FS_DETAIL_COUNT), details);
  engine_command(CMD_OPEN_PARTITION, 0);
  EXPECT_EQ(api_error(), API_ERR_NONE);
  EXPECT_TRUE(untouched());
}

// A reset that is refused leaves the detail records as they were, in the
// planned state and through the commit, which answers the same refusal: the
// partition keeps its record, and a re-probe finds it there.
class refused_resets : public copies, public testing::WithParamInterface<uint32_t> {
 protected:
  void SetUp() override {
    copies::SetUp();
    // Partition 1 keeps its place and its FAT32; two logicals follow.
    sfdisk_make(path_, 200,
                std::string(two_primaries) +
                    "start=122880, size=100000, type=5\n"
                    "start=124928, size=40000, type=83\n"
                    "start=167936, size=40000, type=7\n");
  }
};

TEST_P(refused_resets, KeepTheRecordsThroughTheCommit) {
  start();
  const engine_word details = engine_query(QUERY_FS_DETAIL_COUNT);
  ASSERT_EQ(details, 4u);
  select_partition(GetParam());
  ASSERT_EQ(engine_query(QUERY_NO_FS_DETAILS), 0u);
  EXPECT_NE(engine_command(CMD_PREPARE_MODIFY, 0), 0u);
  // FAT16 is a kind the raw-sector file system cannot lay out, where the
  // partition finds room at all.
  engine_command(CMD_OP_RESET_TYPE, 5);
  const uint32_t refusal = api_error();
  EXPECT_TRUE(refusal == API_ERR_NO_PLACE || refusal == API_ERR_NO_REGION) << refusal;
  EXPECT_EQ(engine_query(QUERY_FS_DETAIL_COUNT), details);
  engine_commit();
  EXPECT_EQ(api_error(), refusal);
  EXPECT_TRUE(untouched());
  EXPECT_EQ(engine_query(QUERY_FS_DETAIL_COUNT), details);
  select_partition(GetParam());
  EXPECT_EQ(engine_query(QUERY_NO_FS_DETAILS), 0u);
  engine_command(CMD_OPEN_PARTITION, 0);
  EXPECT_EQ(api_error(), API_ERR_NONE);
  EXPECT_EQ(engine_query(QUERY_NO_FS_DETAILS), 0u);
  EXPECT_EQ(engine_query(QUERY_FS_DETAIL_COUNT), details);
  EXPECT_TRUE(untouched());
}

INSTANTIATE_TEST_SUITE_P(Partitions, refused_resets, testing::Values(1u, 2u, 5u, 6u));

// ------------------------------------------------------------------ the journal view

TEST_F(copies, TheJournalViewWalksTheEstimatesOfThePlan) {
  start();
  select_free_space();
  engine_command(CMD_PREPARE_CREATE, 0);
  engine_command(CMD_OP_FS_KIND, 0);
  engine_command(CMD_OP_SECTORS, cylinder);
  const engine_word created_at = engine_query(QUERY_HOLDER_START);
  engine_command(CMD_FINISH, 0);
  plan_copy();
  select_partition(2);

  engine_command(CMD_JOURNAL_VIEW, 1);
  EXPECT_EQ(engine_query(QUERY_JOURNAL_VIEW), 1u);
  EXPECT_EQ(engine_query(QUERY_PENDING_COUNT), 2u);
  // No record is current yet.
  EXPECT_EQ(engine_query(QUERY_HOLDER_START), 0u);
  EXPECT_EQ(api_error(), API_ERR_NO_HOLDER);

  engine_command(CMD_VIEW_NEXT, 0);
  EXPECT_EQ(engine_query(QUERY_VIEW_CODE), 9u);
  EXPECT_GE(engine_query(QUERY_VIEW_COST), 1u);
  engine_command(CMD_VIEW_AFTER, 1);
  EXPECT_EQ(engine_query(QUERY_HOLDER_START), created_at);
  EXPECT_EQ(engine_query(QUERY_HOLDER_SECTORS), cylinder - track);
  EXPECT_EQ(engine_query(QUERY_IS_PARTITION), 1u);
  // A creation has nothing before it: the view falls back to the after.
  engine_command(CMD_VIEW_AFTER, 0);
  EXPECT_EQ(engine_query(QUERY_HOLDER_START), created_at);

  engine_command(CMD_VIEW_NEXT, 1);
  EXPECT_EQ(engine_query(QUERY_VIEW_CODE), 7u);
  EXPECT_EQ(engine_query(QUERY_HOLDER_START), fat_start);  // the source
  EXPECT_EQ(engine_query(QUERY_PARTITION_TYPE), 0x0Bu);
  EXPECT_EQ(engine_query(QUERY_INFO_SIZE_SECTORS), fat_sectors);  // from the snapshot's figures
  engine_command(CMD_VIEW_AFTER, 1);
  EXPECT_EQ(engine_query(QUERY_HOLDER_START), copy_start_);

  engine_command(CMD_VIEW_NEXT, 1);
  EXPECT_EQ(engine_query(QUERY_VIEW_ENTRY_SET), 0u);
  EXPECT_EQ(engine_query(QUERY_HOLDER_START), 0u);
  EXPECT_EQ(api_error(), API_ERR_NO_HOLDER);

  // Out of the view the cursor answers again, where the caller left it.
  engine_command(CMD_JOURNAL_VIEW, 0);
  EXPECT_EQ(engine_query(QUERY_HOLDER_START), linux_start);
  EXPECT_TRUE(untouched());
}

TEST_F(prepared_operations, AViewOfAnEmptyPlanHasNoRecordToAnswerFrom) {
  start();
  engine_command(CMD_JOURNAL_VIEW, 1);
  engine_command(CMD_VIEW_NEXT, 0);
  EXPECT_EQ(engine_query(QUERY_PENDING_COUNT), 0u);
  EXPECT_EQ(engine_query(QUERY_PARTITION_TYPE), 0u);
  EXPECT_EQ(api_error(), API_ERR_NO_HOLDER);
}

// ------------------------------------------------------------------ replays

TEST_F(prepared_operations, ACheckedReplayLeavesEntriesThatFindTheSamePlanAgain) {
  start();
  select_free_space();
  engine_command(CMD_PREPARE_CREATE, 0);
  engine_command(CMD_OP_FS_KIND, 0);
  engine_command(CMD_OP_START, 200000);
  engine_command(CMD_FINISH, 0);
  const uint32_t entries = uint32_t(engine_query(QUERY_JOURNAL_COUNT));

  engine_replay(PLAN_MODE_CHECKED, false);
  EXPECT_GT(engine_query(QUERY_JOURNAL_COUNT), entries);
  EXPECT_EQ(engine_query(QUERY_PENDING_COUNT), 1u);
  engine_replay(PLAN_MODE_CHECKED, false);
  EXPECT_EQ(api_error(), API_ERR_NONE);
  EXPECT_EQ(engine_query(QUERY_PENDING_COUNT), 1u);

  // A check that no longer holds stops the replay there.
  for (journal_entry& e : journal())
    if (e.code == QUERY_PLAN_START) e.argument += cylinder;
  engine_replay(PLAN_MODE_ESTIMATE, false);
  EXPECT_EQ(api_error(), API_ERR_CHECK_MISMATCH);
  EXPECT_TRUE(untouched());
}

TEST_F(prepared_operations, ARebuildLeavesTheCallersCursorAndTheDisksAlone) {
  start();
  select_free_space();
  engine_command(CMD_PREPARE_CREATE, 0);
  engine_command(CMD_OP_FS_KIND, 0);
  engine_command(CMD_FINISH, 0);
  select_partition(2);
  engine_command(CMD_PUSH_STATE, STATE_MARK);
  const engine_word depth = engine_query(QUERY_STATE_DEPTH);
  engine_command(CMD_REBUILD_PLAN, 1);
  EXPECT_EQ(api_error(), API_ERR_NONE);
  EXPECT_EQ(engine_query(QUERY_HOLDER_START), linux_start);
  EXPECT_EQ(engine_query(QUERY_STATE_DEPTH), depth);
  EXPECT_EQ(engine_query(QUERY_PENDING_COUNT), 1u);
  EXPECT_TRUE(untouched());
}

}  // namespace
