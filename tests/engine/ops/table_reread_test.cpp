// Partition tables written behind the engine's back, as the sector editor
// writes them (straight through the disk's transfer), over sfdisk images:
// such a write marks the disk's tables stale, the engine's own writes and
// writes of other sectors do not, and CMD_REREAD_TABLES reads the tables
// again so that the model holds what sfdisk sees on the image, with the
// disk's id, the partitions' unique ids and volume handlers carried over,
// and nothing (cursor, walk, queries) left on a holder that went; it is
// refused while a caller up the stack may hold holders.
#include "engine/model/callbacks.h"
#include "engine/model/disk.h"
#include "engine/model/holder.h"
#include "engine/model/lookups.h"
#include "engine/model/stale_tables.h"
#include "engine/ops/engine.h"
#include "engine/ops/executor_callbacks.h"
#include "engine/ptable/mbr.h"
#include "engine/support/image_engine.h"
#include "engine/support/scripted_volume.h"
#include "engine/support/sfdisk_images.h"
#include "engine/support/tool_run.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The layout: 64 MiB, one partition 2048+100000.
constexpr const char* one_partition = "start=2048, size=100000, type=83\n";
// An extended partition with one logical partition in it.
constexpr const char* one_logical = "start=2048, size=100000, type=5\nstart=4096, size=50000, type=83\n";

constexpr uint32_t entry_count_offset = 446 + 12;

std::string sector_of(stddisk* disk, uint32_t sector) {
  std::string bytes(disk->sector_size, '\0');
  EXPECT_TRUE(disk->transfer(IO_READ, sector, bytes.data(), 1, nullptr));
  return bytes;
}

// Entry `slot` of the table sector `bytes` with a new sector count.
void set_entry_count(std::string& bytes, int slot, uint32_t count) {
  for (int i = 0; i < 4; ++i) bytes[entry_count_offset + 16 * slot + i] = char((count >> (8 * i)) & 0xFF);
}

// What the editor's save does: the sector straight to the disk.
void write_as_editor(stddisk* disk, uint32_t sector, std::string bytes) {
  ASSERT_EQ(engine_call_depth(), 0u);
  uint32_t done = 0;
  ASSERT_TRUE(disk->transfer(IO_WRITE, sector, bytes.data(), 1, &done));
  ASSERT_EQ(done, 1u);
}

const queried_holder* partition_at(const std::vector<queried_holder>& walk, uint64_t start) {
  for (const queried_holder& h : walk)
    if (h.partition && h.start == start) return &h;
  return nullptr;
}

struct reread_engine : testing::Test {
  void start(const char* layout, const std::string& options = "") {
    path = dir.file("disk.img");
    sfdisk_make(path, 64, layout);
    engine = std::make_unique<engine_over_images>(path + options);
    engine_command(CMD_SELECT_DISK_AT, 1);
    disk_id = uint32_t(engine_query(QUERY_DISK_ID));
    disk = find_disk_by_id(disk_id);
    ASSERT_NE(disk, nullptr);
  }
  void TearDown() override { engine.reset(); }
  // The partition of the model that starts there, as the query interface
  // describes it; no address when there is none.
  queried_holder partition_starting_at(uint64_t start) const {
    const std::vector<queried_holder> walk = walk_disk_holders(disk_id);
    const queried_holder* found = partition_at(walk, start);
    return found ? *found : queried_holder{};
  }

  tool_temp_dir dir;
  std::string path;
  std::unique_ptr<engine_over_images> engine;
  uint32_t disk_id = 0;
  stddisk* disk = nullptr;
};

TEST_F(reread_engine, ASavedMbrEntryIsReadAgainUnderTheSameIds) {
  start(one_partition);
  const queried_holder old = partition_starting_at(2048);
  ASSERT_NE(old.address, 0u);
  ASSERT_EQ(old.sectors, 100000u);
  // The partition's volume, locked: the handler and its lock go over to
  // the partition read again.
  auto* volume = new scripted_volume(nullptr, false);
  volume->lock_flags = VOLUME_LOCK_SHARED_1;
  reinterpret_cast<holder*>(old.address)->attach_vol_handler(volume);
  engine_command(CMD_SELECT_HOLDER_BY_ID, old.unique_id);
  const uint32_t partition_id = old.unique_id;

  std::string mbr = sector_of(disk, 0);
  set_entry_count(mbr, 0, 65536);
  write_as_editor(disk, 0, mbr);
  EXPECT_TRUE(disk->tables_stale);
  const dump_table dump = sfdisk_dump(path);
  ASSERT_TRUE(dump.ok);
  ASSERT_EQ(dump.partitions.size(), 1u);
  EXPECT_EQ(dump.partitions[0].size, 65536u);
  // Until it is asked for, the model stays as it was.
  EXPECT_EQ(engine_query(QUERY_HOLDER_SECTORS), 100000u);

  EXPECT_EQ(engine_command(CMD_REREAD_TABLES, 0), 1u);
  EXPECT_EQ(engine_query(QUERY_API_ERROR), API_ERR_NONE);
  EXPECT_FALSE(disk->tables_stale);
  EXPECT_EQ(engine_query(QUERY_JOURNAL_COUNT), 0u);
  // The cursor is on the partition as the disk now has it.
  EXPECT_EQ(engine_query(QUERY_DISK_ID), disk_id);
  EXPECT_EQ(engine_query(QUERY_HOLDER_ID), partition_id);
  EXPECT_EQ(engine_query(QUERY_HOLDER_START), 2048u);
  EXPECT_EQ(engine_query(QUERY_HOLDER_SECTORS), 65536u);
  EXPECT_EQ(engine_query(QUERY_PARTITION_TYPE), 0x83u);
  auto* now = reinterpret_cast<holder*>(engine_query(QUERY_HOLDER));
  ASSERT_NE(now, nullptr);
  EXPECT_EQ(now->vol_handler(), volume);
  EXPECT_EQ(volume->lock_flags, uint32_t(VOLUME_LOCK_SHARED_1));

  const std::vector<queried_holder> after = walk_disk_holders(disk_id);
  std::vector<dump_partition> seen;
  for (const queried_holder& h : after)
    if (h.partition) seen.push_back(dump_partition{h.number, h.start, h.sectors, h.type, h.active});
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].start, dump.partitions[0].start);
  EXPECT_EQ(seen[0].size, dump.partitions[0].size);
  // The space the partition gave up is free space of the model now.
  bool free_behind = false;
  for (const queried_holder& h : after)
    if (h.free && h.start == 2048u + 65536u) free_behind = true;
  EXPECT_TRUE(free_behind);
  // Nothing more to read.
  EXPECT_EQ(engine_command(CMD_REREAD_TABLES, 0), 0u);
}

TEST_F(reread_engine, ASavedEbrIsReadAgain) {
  start(one_logical);
  const queried_holder logical = partition_starting_at(4096);
  ASSERT_NE(logical.address, 0u);
  uint64_t ebr = 0;
  for (const queried_holder& h : walk_disk_holders(disk_id))
    if (h.table && !h.root_table) ebr = h.start;
  ASSERT_NE(ebr, 0u);

  std::string table = sector_of(disk, uint32_t(ebr));
  set_entry_count(table, 0, 30000);
  write_as_editor(disk, uint32_t(ebr), table);
  EXPECT_TRUE(disk->tables_stale);
  // Only the disk asked for is read.
  EXPECT_EQ(engine_command(CMD_REREAD_TABLES, disk_id + 1), 0u);
  EXPECT_TRUE(disk->tables_stale);
  EXPECT_EQ(engine_command(CMD_REREAD_TABLES, disk_id), 1u);

  const dump_table dump = sfdisk_dump(path);
  ASSERT_TRUE(dump.ok);
  const queried_holder read_again = partition_starting_at(4096);
  ASSERT_NE(read_again.address, 0u);
  EXPECT_EQ(read_again.sectors, 30000u);
  EXPECT_EQ(read_again.unique_id, logical.unique_id);
  bool dumped = false;
  for (const dump_partition& p : dump.partitions)
    if (p.start == 4096) dumped = p.size == read_again.sectors;
  EXPECT_TRUE(dumped);
}

// The image listed twice: the second name is read-only and shows the same
// sectors, so the first name's table write has both read again.
TEST_F(reread_engine, ATableWrittenUnderOneNameIsReadAgainUnderTheOther) {
  path = dir.file("disk.img");
  sfdisk_make(path, 64, one_partition);
  engine = std::make_unique<engine_over_images>(path + ":" + path);
  engine_command(CMD_SELECT_DISK_AT, 1);
  disk_id = uint32_t(engine_query(QUERY_DISK_ID));
  disk = find_disk_by_id(disk_id);
  engine_command(CMD_SELECT_DISK_AT, 2);
  const uint32_t other_id = uint32_t(engine_query(QUERY_DISK_ID));
  stddisk* other = find_disk_by_id(other_id);
  ASSERT_NE(disk, nullptr);
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(other->same_as_disk, disk_id);

  std::string mbr = sector_of(disk, 0);
  set_entry_count(mbr, 0, 65536);
  write_as_editor(disk, 0, mbr);
  EXPECT_TRUE(disk->tables_stale);
  EXPECT_TRUE(other->tables_stale);
  EXPECT_EQ(engine_command(CMD_REREAD_TABLES, 0), 2u);
  for (uint32_t id : {disk_id, other_id}) {
    const std::vector<queried_holder> walk = walk_disk_holders(id);
    const queried_holder* p = partition_at(walk, 2048);
    ASSERT_NE(p, nullptr) << id;
    EXPECT_EQ(p->sectors, 65536u) << id;
  }
}

// The ways a write reaches sectors: which of them mark the tables stale.
struct write_case {
  const char* name;
  uint32_t first;
  uint32_t count;
  bool from_end;
  bool marks;
};

void PrintTo(const write_case& c, std::ostream* os) { *os << c.name; }

class reread_writes : public reread_engine, public testing::WithParamInterface<write_case> {};

TEST_P(reread_writes, OnlyWritesOverATableMarkIt) {
  const write_case& c = GetParam();
  start(one_logical);
  std::string bytes(std::size_t(c.count) * disk->sector_size, '\0');
  uint32_t done = 0;
  ASSERT_TRUE(disk->transfer(IO_READ, c.first, bytes.data(), c.count, &done));
  if (c.from_end)
    ASSERT_TRUE(disk->transfer_from_end(IO_WRITE, c.first, bytes.data(), c.count, &done));
  else
    ASSERT_TRUE(disk->transfer(IO_WRITE, c.first, bytes.data(), c.count, &done));
  EXPECT_EQ(bool(disk->tables_stale), c.marks);
  EXPECT_EQ(engine_command(CMD_REREAD_TABLES, 0), c.marks ? 1u : 0u);
}

// The extended partition and its first EBR start at 2048.
INSTANTIATE_TEST_SUITE_P(Runs, reread_writes,
                         testing::Values(write_case{"TheMbr", 0, 1, false, true},
                                         write_case{"ARunFromTheMbr", 0, 8, false, true},
                                         write_case{"ARunOverTheEbrFromItsEnd", 2040, 16, true, true},
                                         write_case{"TheGapBeforeTheEbr", 1, 2047, false, false},
                                         write_case{"InsideTheLogicalPartition", 4096, 64, false, false}),
                         [](const testing::TestParamInfo<write_case>& info) { return std::string(info.param.name); });

TEST_F(reread_engine, TheEnginesOwnTableWritesMarkNothing) {
  start(one_partition);
  const queried_holder partition = partition_starting_at(2048);
  ASSERT_NE(partition.address, 0u);
  engine_command(CMD_SELECT_HOLDER_BY_ID, partition.unique_id);
  engine_command(CMD_SET_TYPE, 0x82);
  ASSERT_EQ(engine_query(QUERY_API_ERROR), API_ERR_NONE);
  // The engine wrote the MBR (the journal is off) ...
  EXPECT_EQ(uint8_t(sector_of(disk, 0)[446 + 4]), 0x82u);
  // ... and holds what it wrote.
  EXPECT_FALSE(disk->tables_stale);
  EXPECT_EQ(engine_command(CMD_REREAD_TABLES, 0), 0u);
}

TEST_F(reread_engine, NothingIsReadWhileACallerHoldsStateOnTheStack) {
  start(one_partition);
  std::string mbr = sector_of(disk, 0);
  set_entry_count(mbr, 0, 65536);
  write_as_editor(disk, 0, mbr);
  engine_command(CMD_PUSH_STATE, STATE_MARK);
  engine_command(CMD_PUSH_STATE, QUERY_HOLDER);
  EXPECT_EQ(engine_command(CMD_REREAD_TABLES, 0), 0u);
  EXPECT_TRUE(disk->tables_stale) << "it waits for a later call";
  engine_command(CMD_POP_STATE, STATE_MARK);
  EXPECT_EQ(engine_command(CMD_REREAD_TABLES, 0), 1u);
}

// Called back from inside an engine call (here the I/O error question of a
// wipe), the command reads nothing: the call up the stack works on holders.
uint32_t nested_answer = 99;
int reread_from_callback(uint32_t, int, uint32_t) {
  nested_answer = uint32_t(engine_command(CMD_REREAD_TABLES, 0));
  return IO_DECISION_ABORT;
}

TEST_F(reread_engine, NothingIsReadFromInsideAnotherEngineCall) {
  start(one_partition, "?bad=110000");
  std::string mbr = sector_of(disk, 0);
  set_entry_count(mbr, 0, 65536);
  write_as_editor(disk, 0, mbr);
  ASSERT_TRUE(disk->tables_stale);

  const std::vector<queried_holder> walk = walk_disk_holders(disk_id);
  const queried_holder* free_space = nullptr;
  for (const queried_holder& h : walk)
    if (h.free && h.start <= 110000 && 110000 < h.start + h.sectors) free_space = &h;
  ASSERT_NE(free_space, nullptr);
  engine_command(CMD_SELECT_HOLDER_AT, free_space->start);
  const io_error_callback_fn previous = set_io_error_callback(reread_from_callback);
  nested_answer = 99;
  engine_command(CMD_WIPE, 1);
  set_io_error_callback(previous);
  EXPECT_EQ(nested_answer, 0u) << "the wipe met its bad sector and asked";
  EXPECT_TRUE(disk->tables_stale);
  EXPECT_EQ(engine_command(CMD_REREAD_TABLES, 0), 1u);
}

// The map that asks is being built: a partition that grew, which needs a
// probe of its own, is probed without a progress report (which would bring
// up a busy dialog over it).
uint32_t progress_reports = 0;
int count_progress(uint32_t, uint8_t, uint32_t, uint32_t) {
  ++progress_reports;
  return 0;
}

TEST_F(reread_engine, ThePartitionsAreProbedWithoutProgressReports) {
  start(one_partition);
  std::string mbr = sector_of(disk, 0);
  set_entry_count(mbr, 0, 120000);
  write_as_editor(disk, 0, mbr);
  const analysis_progress_callback_fn previous = set_analysis_progress_callback(count_progress);
  progress_reports = 0;
  const engine_word read = engine_command(CMD_REREAD_TABLES, 0);
  EXPECT_EQ(set_analysis_progress_callback(previous), &count_progress) << "the slot is given back";
  EXPECT_EQ(read, 1u);
  EXPECT_EQ(progress_reports, 0u);
  const queried_holder grown = partition_starting_at(2048);
  ASSERT_NE(grown.address, 0u);
  EXPECT_EQ(grown.sectors, 120000u);
  engine_command(CMD_SELECT_HOLDER_BY_ID, grown.unique_id);
  EXPECT_EQ(engine_query(QUERY_INFO_SIZE_SECTORS), 120000u) << "its record is the new probe's";
}

// Run under AddressSanitizer: what named holders of the old model (the
// cursor, the holders' addresses a caller kept, the ordered list) never
// reaches one that was freed. The extended partition goes from the MBR, so
// its EBR and logical partition go with it.
TEST_F(reread_engine, WhatNamedHoldersThatWentNamesNone) {
  start(one_logical);
  const queried_holder logical = partition_starting_at(4096);
  ASSERT_NE(logical.address, 0u);
  engine_command(CMD_SELECT_HOLDER_BY_ID, logical.unique_id);
  const engine_word kept_address = engine_query(QUERY_HOLDER);

  std::string mbr = sector_of(disk, 0);
  std::memset(mbr.data() + 446, 0, 16);
  write_as_editor(disk, 0, mbr);
  ASSERT_EQ(engine_command(CMD_REREAD_TABLES, 0), 1u);

  EXPECT_EQ(engine_query(QUERY_HOLDER), 0u);
  EXPECT_EQ(engine_query(QUERY_HOLDER_START), 0u);
  EXPECT_EQ(engine_query(QUERY_API_ERROR), API_ERR_NO_HOLDER);
  EXPECT_EQ(engine_query(QUERY_DISK_ID), disk_id);
  // An address kept from before is only compared, never followed.
  EXPECT_EQ(engine_command(CMD_SELECT_HOLDER, kept_address), 0u);
  EXPECT_EQ(engine_query(QUERY_HOLDER), 0u);
  engine_command(CMD_SELECT_HOLDER_BY_ID, logical.unique_id);
  EXPECT_EQ(engine_query(QUERY_HOLDER), 0u);

  const std::vector<queried_holder> after = walk_disk_holders(disk_id);
  for (const queried_holder& h : after) {
    EXPECT_FALSE(h.partition) << h.start;
    EXPECT_FALSE(h.table && !h.root_table) << h.start;
  }
  // The ordered list is the new model's.
  engine_command(CMD_SELECT_HOLDER, 0);
  for (int n = 0; n < 100; ++n) {
    engine_command(CMD_NEXT_IN_LIST, 0);
    if (engine_query(QUERY_HOLDER) == 0) break;
    EXPECT_FALSE(engine_query(QUERY_IS_PARTITION));
  }
}

}  // namespace
