// Changes of partitions that fail part-way, over sfdisk-made images on a
// drive of 16 heads and 32 sectors per track (a cylinder of 512 sectors)
// whose every partition has each sector marked with its place in it: a
// table write that fails before or after the data moved, the guard or
// another program's change refusing a change, the data mover stopping
// early, a flush that fails, a table sector that cannot be read (from the
// start, or going bad while the engine runs). Whatever fails, every
// partition the disk's tables name holds all its data, the command or
// commit answers the failure, and the model is what a fresh start reads
// from the disk.
#include "engine/local/frimlok_test_hooks.h"
#include "engine/model/holder.h"
#include "engine/ops/journal.h"
#include "engine/support/crafted_tables.h"
#include "engine/support/marked_changes.h"
#include "engine/support/operation_images.h"
#include "engine/support/sector_marks.h"
#include "engine/support/sfdisk_images.h"
#include "engine/support/tool_run.h"

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr uint32_t drive_index = marked_drive_index;
constexpr uint32_t first_ebr = 10240;

// An extended partition of one logical, its EBR the first.
const char* const one_logical =
    "x2 : start=10240, size=40960, type=5\n"
    "x5 : start=12288, size=8192, type=83\n";

// A primary behind the extended partition of one logical.
const char* const primary_behind_the_chain =
    "x1 : start=2048, size=8192, type=83\n"
    "x2 : start=10240, size=40960, type=5\n"
    "x5 : start=12288, size=8192, type=83\n"
    "x3 : start=51200, size=8192, type=83\n";

// A primary before an empty extended partition, whose EBR at 4096 holds
// nothing: made logical where it stands, the primary's data goes over it.
const char* const primary_before_an_empty_extended =
    "x1 : start=2048, size=2048, type=83\n"
    "x2 : start=4096, size=8192, type=5\n";

// Two logicals, sfdisk putting the second one's EBR in the sector before
// it, 12831.
const char* const close_logicals =
    "x2 : start=10752, size=7680, type=5\n"
    "x5 : start=10784, size=1504, type=83\n"
    "x6 : start=12832, size=1504, type=83\n";

class failed_changes : public marked_changes {};

// ------------------------------------------------------------------ a write-back that loses the commit's writes

// Every write since the flush before it lost at each flush, journal off or
// committed: the change fails, the disk is as before, and the model is
// what a fresh start reads, so that nothing is planned over the partition
// that stayed where it was.
TEST_F(failed_changes, AChangeWhoseWritesTheDeviceLostLeavesTheModelAsTheDisk) {
  for (const uint32_t flags : {journal_off, journal_on}) {
    const std::string when = flags == journal_on ? "committed" : "at once";
    SCOPED_TRACE(when);
    make(two_logicals);
    const std::vector<seen_partition> before = partitions_on_image();
    start_engine(flags);
    ASSERT_TRUE(modify(6, {{CMD_OP_START, 32768}}));
    ASSERT_TRUE(fk_test_lose_unflushed_writes(drive_index, true));
    engine_command(CMD_FINISH, 0);
    if (flags == journal_on) {
      ASSERT_EQ(api_error(), API_ERR_NONE);
      engine_commit();
    }
    EXPECT_EQ(api_error(), API_ERR_EXEC_FAILED);
    ASSERT_TRUE(fk_test_lose_unflushed_writes(drive_index, false));
    EXPECT_EQ(partitions_on_image(), before);
    EXPECT_EQ(model_partitions(disk_id(1)), before);
    select_at(1, 22528);
    EXPECT_EQ(engine_query(QUERY_IS_FREE), 0u);
    expect_every_partition_whole(before, when);
    expect_model_as_on_disk(when);
    engine_.reset();
  }
}

// ------------------------------------------------------------------ a table failing, before or after the data moved

// How a table sector fails the change: its writes from the start (the check
// before the first write finds it, and nothing moves), or its own write
// once checked (after the data moved, and the tables before it went).
struct table_failure_case {
  std::string name;
  const char* script;
  uint32_t flags;  // the journal on: the commit writes
  uint32_t number;
  std::vector<operation_parameter> parameters;
  uint32_t failing;
  uint32_t checked_writes;
  friend void PrintTo(const table_failure_case& c, std::ostream* os) { *os << c.name; }
};

class failing_tables : public failed_changes, public testing::WithParamInterface<table_failure_case> {};

TEST_P(failing_tables, LeaveEveryPartitionWhereTheDiskNamesItWithItsData) {
  const table_failure_case& c = GetParam();
  make(c.script);
  const std::vector<seen_partition> before = image_partitions(image("disk.img"));
  start_engine(c.flags);
  ASSERT_TRUE(modify(c.number, c.parameters));
  ASSERT_TRUE(fk_test_fail_writes(drive_index, c.failing, c.failing, c.checked_writes));
  engine_command(CMD_FINISH, 0);
  if (c.flags & START_KEEP_JOURNAL) {
    ASSERT_EQ(api_error(), API_ERR_NONE);
    engine_commit();
  }
  EXPECT_EQ(api_error(), API_ERR_EXEC_FAILED);
  EXPECT_EQ(image_partitions(image("disk.img")), before);
  expect_every_partition_whole(before, c.name);
  ASSERT_TRUE(fk_test_mend_sectors(drive_index));
  expect_model_as_on_disk(c.name);
}

std::vector<table_failure_case> table_failure_cases() {
  struct change {
    const char* name;
    const char* script;
    uint32_t flags;
    uint32_t number;
    std::vector<operation_parameter> parameters;
    std::vector<std::pair<const char*, uint32_t>> tables;  // that it writes
  };
  const std::vector<change> changes = {
      // The second logical moves up over its own sectors; the first EBR
      // links it.
      {"ALogicalMovedUp", two_logicals, journal_off, 6, {{CMD_OP_START, 24576}}, {{"TheLinkToIt", first_ebr}}},
      // The only logical moves to its own start: its new EBR takes its
      // first sector, the extended partition starts there.
      {"TheOnlyLogicalMovedToItsStart",
       one_logical,
       journal_off,
       5,
       {{CMD_OP_START, 12288}},
       {{"ItsNewTable", 12288}, {"TheMbr", 0}}},
      // A primary made logical where it stands: its EBR takes its first
      // sector, the extended partition grows over it.
      {"APrimaryMadeLogical",
       primary_behind_the_chain,
       journal_on,
       3,
       {{CMD_OP_PRIMARY, 0}},
       {{"ItsNewTable", 51200}, {"TheLinkToIt", first_ebr}, {"TheMbr", 0}}},
      // The same before an empty extended partition: the data goes first,
      // over the EBR that holds nothing, which the way back puts back.
      {"APrimaryMadeLogicalBeforeAnEmptyExtended",
       primary_before_an_empty_extended,
       journal_on,
       1,
       {{CMD_OP_PRIMARY, 0}},
       {{"ItsNewTable", 2048}, {"TheMbr", 0}}},
  };
  std::vector<table_failure_case> cases;
  for (const change& ch : changes)
    for (const auto& [table, sector] : ch.tables)
      for (const uint32_t checked : {0u, 1u})
        cases.push_back({std::string(ch.name) + "While" + table + (checked ? "FailsOnceChecked" : "Fails"), ch.script,
                         ch.flags, ch.number, ch.parameters, sector, checked});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Changes, failing_tables, testing::ValuesIn(table_failure_cases()),
                         [](const testing::TestParamInfo<table_failure_case>& info) { return info.param.name; });

// A damaged chain, a link outside the extended partition: the way back puts
// the tables back as they were, the fault the disk had included.
TEST_F(failed_changes, TheWayBackOnADamagedChainPutsItsTablesBackAsTheyWere) {
  write_sectors_image(image("disk.img"), damaged_disk_bytes, crafted_sectors(chain_linking_outside().tables));
  mark_partitions();
  const std::vector<seen_partition> before = image_partitions(image("disk.img"));
  const std::vector<std::string> breaches = table_rule_breaches(image("disk.img"));
  ASSERT_FALSE(breaches.empty());
  const std::string mbr = sector_of(image("disk.img"), 0);
  start_engine(journal_off);
  // The primary between the two EBRs moves down over its own sectors.
  ASSERT_TRUE(modify(3, {{CMD_OP_START, 32256}}));
  ASSERT_TRUE(fk_test_fail_writes(drive_index, 0, 0, 1));
  engine_command(CMD_FINISH, 0);
  EXPECT_EQ(api_error(), API_ERR_EXEC_FAILED);
  EXPECT_EQ(sector_of(image("disk.img"), 0), mbr);
  EXPECT_EQ(table_rule_breaches(image("disk.img")), breaches);
  expect_every_partition_whole(before, "a damaged chain");
  ASSERT_TRUE(fk_test_mend_sectors(drive_index));
  expect_model_as_on_disk("a damaged chain");
}

// The tables written before the one that fails are put back as they were,
// even where one of them carries the fault the disk had (its link outside
// the extended partition), which the guard lets no new write add.
TEST_F(failed_changes, PutBackTablesKeepTheFaultTheyHad) {
  write_sectors_image(image("disk.img"), damaged_disk_bytes, crafted_sectors(chain_linking_outside().tables));
  mark_partitions();
  const std::vector<seen_partition> before = image_partitions(image("disk.img"));
  const std::vector<std::string> breaches = table_rule_breaches(image("disk.img"));
  ASSERT_FALSE(breaches.empty());
  std::vector<uint64_t> tables = ebr_chain(image("disk.img"));
  tables.push_back(0);
  start_engine(journal_off);
  // The logical outside the extended partition is deleted: the EBR that
  // links it, the one with the link outside, is written before the MBR,
  // which fails.
  ASSERT_TRUE(fk_test_fail_writes(drive_index, 0, 0, 1));
  select_partition(1, 6);
  engine_command(CMD_DELETE, 0);
  EXPECT_EQ(api_error(), API_ERR_EXEC_FAILED);
  for (uint64_t table : tables)
    EXPECT_EQ(sector_of(image("disk.img"), table), sector_of(saved("disk.img"), table)) << table;
  EXPECT_EQ(table_rule_breaches(image("disk.img")), breaches);
  expect_every_partition_whole(before, "a fault put back");
  ASSERT_TRUE(fk_test_mend_sectors(drive_index));
  expect_model_as_on_disk("a fault put back");
}

// ------------------------------------------------------------------ the data mover stopping early

// The tables go first (the data goes over the partition's own EBR), then
// the data mover stops at a sector of the new place it cannot write: the
// tables get back what they held, the EBR the copy went over too, and the
// sectors of the old place the copy went over get their data back.
struct mover_failure_case {
  const char* name;
  const char* script;
  uint32_t number;
  engine_word start;
  uint32_t failing;
  bool unreadable;  // the sector fails reads too
  friend void PrintTo(const mover_failure_case& c, std::ostream* os) { *os << c.name; }
};

class stopping_movers : public failed_changes, public testing::WithParamInterface<mover_failure_case> {};

TEST_P(stopping_movers, LeaveThePartitionWhereItWasWithItsData) {
  const mover_failure_case& c = GetParam();
  make(c.script);
  const std::vector<seen_partition> before = image_partitions(image("disk.img"));
  const std::vector<uint64_t> chain = ebr_chain(image("disk.img"));
  start_engine(journal_on);
  ASSERT_TRUE(modify(c.number, {{CMD_OP_START, c.start}}));
  engine_command(CMD_FINISH, 0);
  ASSERT_EQ(api_error(), API_ERR_NONE);
  if (c.unreadable) {
    ASSERT_TRUE(fk_test_add_bad_sectors(drive_index, c.failing, c.failing));
  } else {
    ASSERT_TRUE(fk_test_fail_writes(drive_index, c.failing, c.failing, 0));
  }
  engine_commit();
  EXPECT_EQ(api_error(), API_ERR_EXEC_FAILED);
  ASSERT_TRUE(fk_test_mend_sectors(drive_index));
  EXPECT_EQ(image_partitions(image("disk.img")), before);
  EXPECT_EQ(ebr_chain(image("disk.img")), chain);
  for (uint64_t table : chain) EXPECT_EQ(sector_of(image("disk.img"), table), sector_of(saved("disk.img"), table));
  expect_every_partition_whole(before, c.name);
  expect_model_as_on_disk(c.name);
}

INSTANTIATE_TEST_SUITE_P(
    Copies, stopping_movers,
    testing::Values(
        // The second logical moves down over its EBR at 12831 to 12320.
        mover_failure_case{"ATargetSectorFailing", close_logicals, 6, 12288, 12500, false},
        mover_failure_case{"ATargetSectorFailingPastTheOldEbr", close_logicals, 6, 12288, 13000, false},
        mover_failure_case{"ASourceSectorUnreadable", close_logicals, 6, 12288, 13500, true},
        // A logical moved up over its own sectors: the copy runs from the
        // end, and stops where the new place fails.
        mover_failure_case{"AMoveUpStoppingHalfWay", two_logicals, 6, 24576, 28000, false}),
    [](const testing::TestParamInfo<mover_failure_case>& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ the guard, and tables another program changed

// Another program appends a primary partition to the MBR after the engine
// read it (sfdisk takes no lock of its own): a change the engine then makes
// would either write over the MBR it changed or write tables the guard
// finds without that partition. The change is refused before anything is
// written, and the model takes what the disk holds.
struct other_writer_case {
  const char* name;
  uint32_t flags;
  std::function<bool(failed_changes&)> change;  // false when refused as it was given
};

void PrintTo(const other_writer_case& c, std::ostream* os) { *os << c.name; }

class tables_another_program_changed : public failed_changes, public testing::WithParamInterface<other_writer_case> {
 public:
  using failed_changes::modify;
  void select(uint32_t number) { select_partition(1, number); }
};

TEST_P(tables_another_program_changed, RefuseTheChangeAndKeepWhatItWrote) {
  const other_writer_case& c = GetParam();
  make(two_logicals);
  start_engine(c.flags);
  ASSERT_EQ(run_tool({"sfdisk", "--lock=no", "--no-reread", "-q", "--append", image("disk.img")},
                     "start=53248, size=4096, type=83\n")
                .exit_code,
            0);
  mark_sectors(image("disk.img"), 53248, 4096, 53248);
  const std::vector<seen_partition> appended = image_partitions(image("disk.img"));
  ASSERT_EQ(appended.size(), 4u);
  ASSERT_TRUE(c.change(*this));
  if (c.flags & START_KEEP_JOURNAL) {
    ASSERT_EQ(api_error(), API_ERR_NONE);
    engine_commit();
  }
  EXPECT_EQ(api_error(), API_ERR_EXEC_FAILED);
  EXPECT_EQ(image_partitions(image("disk.img")), appended);
  expect_every_partition_whole(appended, c.name);
  expect_model_as_on_disk(c.name);
}

INSTANTIATE_TEST_SUITE_P(Changes, tables_another_program_changed,
                         testing::Values(
                             // The MBR is written: it holds what the engine did not read.
                             other_writer_case{"ATypeChange", journal_on,
                                               [](failed_changes& t) {
                                                 static_cast<tables_another_program_changed&>(t).select(1);
                                                 engine_command(CMD_SET_TYPE, 0x0C);
                                                 return true;
                                               }},
                             // Only the chain is written: the guard reads the MBR another
                             // program changed, before any data moves.
                             other_writer_case{"AMoveOfALogical", journal_off,
                                               [](failed_changes& t) {
                                                 auto& test = static_cast<tables_another_program_changed&>(t);
                                                 if (!test.modify(6, {{CMD_OP_START, 24576}})) return false;
                                                 engine_command(CMD_FINISH, 0);
                                                 return true;
                                               }},
                             other_writer_case{"AMoveOfThePrimary", journal_on,
                                               [](failed_changes& t) {
                                                 auto& test = static_cast<tables_another_program_changed&>(t);
                                                 if (!test.modify(1, {{CMD_OP_START, 1024}})) return false;
                                                 engine_command(CMD_FINISH, 0);
                                                 return true;
                                               }}),
                         [](const testing::TestParamInfo<other_writer_case>& info) {
                           return std::string(info.param.name);
                         });

// A partition another program deleted is not brought back by a change of
// another one.
TEST_F(failed_changes, APartitionAnotherProgramDeletedStaysDeleted) {
  make(primary_behind_the_chain);
  start_engine(journal_off);
  ASSERT_EQ(run_tool({"sfdisk", "--lock=no", "--no-reread", "-q", "--delete", image("disk.img"), "3"}).exit_code, 0);
  const std::vector<seen_partition> deleted = image_partitions(image("disk.img"));
  ASSERT_TRUE(modify(1, {{CMD_OP_START, 1024}}));
  engine_command(CMD_FINISH, 0);
  EXPECT_EQ(api_error(), API_ERR_EXEC_FAILED);
  EXPECT_EQ(image_partitions(image("disk.img")), deleted);
  expect_every_partition_whole(deleted, "deleted");
  expect_model_as_on_disk("deleted");
}

// The same for a logical partition another program deleted (sfdisk takes
// its EBR out of the chain): deleting the first logical makes the first EBR
// take over the second one's entries, whose link the engine holds as it
// read it, past the EBR the other program changed, and would name the
// deleted partition again. The guard finds the chain on the disk other
// than the engine read it.
TEST_F(failed_changes, ALogicalAnotherProgramDeletedIsNotNamedAgainPastItsEbr) {
  make(
      "x2 : start=2048, size=15360, type=f\n"
      "x5 : start=2080, size=4064, type=83\n"
      "x6 : start=6688, size=4064, type=83\n"
      "x7 : start=11296, size=4064, type=83\n");
  start_engine(journal_on);
  ASSERT_EQ(run_tool({"sfdisk", "--lock=no", "--no-reread", "-q", "--delete", image("disk.img"), "7"}).exit_code, 0);
  const std::vector<seen_partition> deleted = image_partitions(image("disk.img"));
  ASSERT_EQ(deleted.size(), 2u);
  select_partition(1, 5);
  engine_command(CMD_DELETE, 0);
  ASSERT_EQ(api_error(), API_ERR_NONE);
  engine_commit();
  EXPECT_EQ(api_error(), API_ERR_EXEC_FAILED);
  EXPECT_EQ(image_partitions(image("disk.img")), deleted);
  expect_every_partition_whole(deleted, "a deleted logical");
  expect_model_as_on_disk("a deleted logical");
}

// ------------------------------------------------------------------ the model after a failure

// The new EBR of a move fails: the model still holds the logical where the
// disk has it, so that a wipe of the free space beside it, or a creation
// there, reaches none of its sectors.
TEST_F(failed_changes, AFailedMoveLeavesNoFreeSpaceOverThePartition) {
  make(two_logicals);
  const std::vector<seen_partition> before = image_partitions(image("disk.img"));
  start_engine(journal_off);
  ASSERT_TRUE(modify(5, {{CMD_OP_START, 32768}}));
  ASSERT_TRUE(fk_test_fail_writes(drive_index, 32768, 32768, 0));
  engine_command(CMD_FINISH, 0);
  EXPECT_EQ(api_error(), API_ERR_EXEC_FAILED);
  ASSERT_TRUE(fk_test_mend_sectors(drive_index));
  select_at(1, 12288);
  EXPECT_EQ(engine_query(QUERY_IS_PARTITION), 1u);
  select_at(1, first_ebr + 1);
  ASSERT_EQ(engine_query(QUERY_IS_FREE), 1u);
  EXPECT_EQ(engine_query(QUERY_HOLDER_START) + engine_query(QUERY_HOLDER_SECTORS), 12288u);
  engine_command(CMD_WIPE, 1);
  EXPECT_EQ(api_error(), API_ERR_NONE);
  EXPECT_EQ(image_partitions(image("disk.img")), before);
  expect_every_partition_whole(before, "a wipe beside the logical");
  expect_model_as_on_disk("a wipe beside the logical");
}

// A deletion whose EBR write fails leaves the partition in the model.
TEST_F(failed_changes, AFailedDeletionLeavesThePartitionInTheModel) {
  make(two_logicals);
  const std::vector<seen_partition> before = image_partitions(image("disk.img"));
  start_engine(journal_off);
  ASSERT_TRUE(fk_test_fail_writes(drive_index, first_ebr, first_ebr, 0));
  select_partition(1, 6);
  engine_command(CMD_DELETE, 0);
  EXPECT_EQ(api_error(), API_ERR_EXEC_FAILED);
  ASSERT_TRUE(fk_test_mend_sectors(drive_index));
  EXPECT_EQ(model_partitions(disk_id(1)), before);
  expect_model_as_on_disk("a deletion");
}

// ------------------------------------------------------------------ a table the engine cannot read

// A table sector that fails to read hides what lies behind it: for an EBR
// the rest of its extended partition, for the MBR the whole disk. None of
// that is free space: the partitions there are only unknown. A command
// aimed there is refused and writes nothing, whether the sector was bad
// from the start or went bad while the engine ran (a deletion whose table
// write finds it so, and the disk read again).
struct refused_command {
  const char* name;
  uint32_t at;  // the sector the cursor is put at first
  std::vector<operation_parameter> steps;
  uint32_t answer;  // of the last step
};

struct unreadable_case {
  const char* name;
  uint32_t table;  // the sector that fails
  bool goes_bad;   // once the engine runs, under a deletion of the first logical
  // The first EBR also holds a logical partition whose start wraps past the
  // 32-bit sector numbers: the model leaves it out, and never writes that
  // table.
  bool damaged;
  uint32_t flags;
  uint32_t hidden_last;  // the last sector behind the table
  std::vector<refused_command> commands;
};

void PrintTo(const unreadable_case& c, std::ostream* os) { *os << c.name; }

class unreadable_tables : public failed_changes, public testing::WithParamInterface<unreadable_case> {};

TEST_P(unreadable_tables, HideTheSpaceBehindThemFromEveryCommand) {
  const unreadable_case& c = GetParam();
  make(two_logicals);
  const std::vector<seen_partition> marked = image_partitions(image("disk.img"));
  if (c.damaged)
    write_bytes(image("disk.img"), uint64_t(first_ebr) * 512 + 0x1BE + 32, entry_bytes(0, 0x83, 0xFFFFF000u, 100));
  const std::vector<seen_partition> before = image_partitions(image("disk.img"));
  const std::string bad = small_cylinders + "&bad=" + std::to_string(c.table);
  if (c.goes_bad) {
    start_engine(c.flags);
    ASSERT_TRUE(fk_test_add_bad_sectors(drive_index, c.table, c.table));
    select_partition(1, 5);
    engine_command(CMD_DELETE, 0);
    if (c.flags & START_KEEP_JOURNAL) {
      ASSERT_EQ(api_error(), API_ERR_NONE);
      engine_commit();
    }
    EXPECT_EQ(api_error(), API_ERR_EXEC_FAILED);
  } else {
    start({"disk.img" + bad}, c.flags);
  }

  // The space behind the table is one region that is neither free nor a
  // partition, flagged with the table's read error; no free region reaches
  // into it. So it stays while the journal's plan is laid out, and after
  // the commit.
  auto expect_hidden = [&](const std::string& when) {
    SCOPED_TRACE(when);
    select_at(1, c.table + 1);
    EXPECT_EQ(engine_query(QUERY_HOLDER_START), c.table + 1);
    EXPECT_EQ(engine_query(QUERY_HOLDER_START) + engine_query(QUERY_HOLDER_SECTORS), c.hidden_last + 1u);
    EXPECT_EQ(engine_query(QUERY_IS_FREE), 0u);
    EXPECT_EQ(engine_query(QUERY_IS_PARTITION), 0u);
    EXPECT_EQ(engine_query(QUERY_IS_TABLE), 0u);
    EXPECT_NE(engine_query(QUERY_HOLDER_FLAGS) & TABLE_READ_ERROR, 0u);
    for (const walked& h : model_walk(disk_id(1))) {
      if (!std::get<1>(h)) continue;
      EXPECT_TRUE(std::get<3>(h) > c.hidden_last || std::get<3>(h) + std::get<4>(h) <= c.table)
          << "free space at " << std::get<3>(h) << "+" << std::get<4>(h);
    }
  };
  expect_hidden("at the start");
  for (const refused_command& command : c.commands) {
    select_at(1, command.at);
    for (const auto& [code, argument] : command.steps) engine_command(code, argument);
    EXPECT_EQ(api_error(), command.answer) << command.name;
    expect_hidden(std::string("after ") + command.name);
  }
  if (c.flags & START_KEEP_JOURNAL) {
    engine_command(CMD_REBUILD_PLAN, 1);
    expect_hidden("with the plan laid out again from the tables as read");
    commit();
    expect_hidden("after the commit");
  }
  EXPECT_TRUE(untouched("disk.img"));
  EXPECT_EQ(image_partitions(image("disk.img")), before);
  expect_every_partition_whole(marked, c.name);
  ASSERT_TRUE(fk_test_mend_sectors(drive_index));
  expect_model_as_fresh_start(c.name, "disk.img" + bad);
}

std::vector<unreadable_case> unreadable_cases() {
  auto wipe = [](uint32_t at) { return refused_command{"AWipe", at, {{CMD_WIPE, 1}}, API_ERR_NO_HOLDER}; };
  auto creation = [](uint32_t at, engine_word primary) {
    return refused_command{"ACreation",
                           at,
                           {{CMD_PREPARE_CREATE, 0},
                            {CMD_OP_FS_KIND, 0},
                            {CMD_OP_PRIMARY, primary},
                            {CMD_OP_START, at},
                            {CMD_OP_SECTORS, 4096},
                            {CMD_FINISH, 0}},
                           API_ERR_NO_REGION};
  };
  auto moved_to = [](const char* name, uint32_t code, uint32_t from, uint32_t to) {
    return refused_command{name, from, {{code, 0}, {CMD_OP_START, to}, {CMD_FINISH, 0}}, API_ERR_NO_REGION};
  };
  constexpr uint32_t second_ebr = 20480;
  constexpr uint32_t extended_last = 51199;
  constexpr uint32_t disk_last = 65535;
  const std::vector<refused_command> behind_the_first_ebr = {wipe(12288), creation(16384, 0)};
  const std::vector<refused_command> behind_the_second_ebr = {wipe(24576), creation(24576, 0),
                                                              moved_to("AMove", CMD_PREPARE_MODIFY, 12288, 24576),
                                                              moved_to("ACopy", CMD_PREPARE_COPY, 2048, 24576)};
  return {
      {"TheMbrFromTheStart",
       0,
       false,
       false,
       journal_off,
       disk_last,
       {wipe(2048), creation(2048, 1), creation(53248, 1)}},
      {"TheFirstEbrFromTheStart", first_ebr, false, false, journal_off, extended_last, behind_the_first_ebr},
      {"TheSecondEbrFromTheStart", second_ebr, false, false, journal_off, extended_last, behind_the_second_ebr},
      {"TheSecondEbrFromTheStartTheJournalOn", second_ebr, false, false, journal_on, extended_last,
       behind_the_second_ebr},
      {"TheFirstEbrGoingBad", first_ebr, true, false, journal_off, extended_last, behind_the_first_ebr},
      {"TheFirstEbrGoingBadBeforeACommit", first_ebr, true, false, journal_on, extended_last, behind_the_first_ebr},
      {"TheFirstEbrOfADamagedChainGoingBad", first_ebr, true, true, journal_off, extended_last, behind_the_first_ebr},
      {"TheFirstEbrOfADamagedChainGoingBadBeforeACommit", first_ebr, true, true, journal_on, extended_last,
       behind_the_first_ebr},
  };
}

INSTANTIATE_TEST_SUITE_P(Tables, unreadable_tables, testing::ValuesIn(unreadable_cases()),
                         [](const testing::TestParamInfo<unreadable_case>& info) {
                           return std::string(info.param.name);
                         });

// The first EBR left with nothing but its link, once its logical partition
// is deleted, cannot take over the table it links when the engine cannot
// read that one: it stays in the chain. Were the MBR's entry moved on to
// the unreadable table instead, the links in it would count from another
// base, and the partitions behind it would be named by no table.
TEST_F(failed_changes, ADeletionOfTheFirstLogicalKeepsTheChainBehindAnUnreadableEbr) {
  constexpr uint32_t unreadable = 20480;
  constexpr uint32_t extended_last = 51199;
  const std::string bad = small_cylinders + "&bad=" + std::to_string(unreadable);
  for (const uint32_t flags : {journal_off, journal_on}) {
    const std::string when = flags == journal_on ? "committed" : "at once";
    SCOPED_TRACE(when);
    make(std::string(two_logicals) + "x7 : start=32768, size=4096, type=83\n");
    std::vector<seen_partition> kept = partitions_on_image();
    ASSERT_EQ(kept.size(), 4u);
    start({"disk.img" + bad}, flags);
    select_partition(1, 5);
    engine_command(CMD_DELETE, 0);
    ASSERT_EQ(api_error(), API_ERR_NONE);
    if (flags == journal_on) commit();
    std::erase_if(kept, [](const seen_partition& p) { return p.number == 5; });
    expect_every_partition_whole(kept, when);
    select_at(1, unreadable + 1);
    EXPECT_EQ(engine_query(QUERY_HOLDER_START), unreadable + 1);
    EXPECT_EQ(engine_query(QUERY_HOLDER_START) + engine_query(QUERY_HOLDER_SECTORS), extended_last + 1u);
    EXPECT_EQ(engine_query(QUERY_IS_FREE), 0u);
    ASSERT_TRUE(fk_test_mend_sectors(drive_index));
    expect_model_as_fresh_start(when, "disk.img" + bad);
    engine_.reset();
  }
}

// A primary behind an extended partition of two logicals, their EBRs at
// 6144 and 20480, and free space before the extended partition (the most a
// logical partition could take, by moving the extended partition's start
// there), in front of the second EBR, behind the extended partition and
// behind the primary.
const char* const free_space_around_the_chain =
    "x1 : start=51200, size=8192, type=83\n"
    "x2 : start=6144, size=40960, type=5\n"
    "x5 : start=8192, size=8192, type=83\n"
    "x6 : start=22528, size=8192, type=83\n";

// A creation on a disk one of whose EBRs cannot be read from the start, or
// (the control) on the same disk read whole: each of its parameters answers
// what the creation then does, and so do its finish and the commit. The
// space in front of the table is free space like any other, and the
// extended partition may grow behind its end. But its start stays: the
// links of the table the engine cannot read count from there. So a logical
// partition asked for before the extended partition, or behind it while
// the chain's first EBR cannot be read, is made a primary, and with no
// start given the creation goes where a logical one fits.
struct creation_by_a_table_case {
  std::string name;
  uint32_t flags;
  uint32_t unreadable;                          // the EBR that fails, or 0
  std::vector<operation_parameter> parameters;  // between CMD_OP_FS_KIND and CMD_FINISH
  std::vector<seen_partition> partitions;       // as sfdisk lists them afterwards
  uint64_t extended_start;
  friend void PrintTo(const creation_by_a_table_case& c, std::ostream* os) { *os << c.name; }
};

class creations_by_an_unreadable_ebr : public failed_changes,
                                       public testing::WithParamInterface<creation_by_a_table_case> {};

TEST_P(creations_by_an_unreadable_ebr, AnswerAtEachStepWhatTheyDo) {
  constexpr uint64_t extended_end = 47104;
  const creation_by_a_table_case& c = GetParam();
  make(free_space_around_the_chain);
  const std::vector<seen_partition> marked = partitions_on_image();
  const std::string options = small_cylinders + (c.unreadable ? "&bad=" + std::to_string(c.unreadable) : "");
  start({"disk.img" + options}, c.flags);
  select_at(1, 16384);
  // The creation's first plan is for a file system the data mover cannot
  // make, whatever the disk; from CMD_OP_FS_KIND on, each parameter answers
  // for the plan it leaves.
  engine_command(CMD_PREPARE_CREATE, 0);
  std::vector<operation_parameter> steps = {{CMD_OP_FS_KIND, 0}};
  steps.insert(steps.end(), c.parameters.begin(), c.parameters.end());
  steps.push_back({CMD_FINISH, 0});
  for (const auto& [code, argument] : steps) {
    engine_command(code, argument);
    EXPECT_EQ(api_error(), API_ERR_NONE) << "command " << code << " (" << argument << ")";
  }
  // The model knows nothing of the logical partitions behind the table it
  // cannot read; sfdisk, reading the image, finds them still linked.
  std::vector<seen_partition> known = c.partitions;
  std::erase_if(known, [&c](const seen_partition& p) {
    return c.unreadable && p.start > c.unreadable && p.start < extended_end;
  });
  EXPECT_EQ(model_partitions(disk_id(1)), known);
  if (c.flags & START_KEEP_JOURNAL) {
    EXPECT_TRUE(untouched("disk.img"));
    commit();
  }
  EXPECT_EQ(dumped_partitions(image("disk.img")), c.partitions);
  const sfdisk_table tables = sfdisk_read(image("disk.img"));
  ASSERT_NE(tables.find(2), nullptr);
  EXPECT_EQ(tables.find(2)->start, c.extended_start);
  expect_every_partition_whole(marked, c.name);
  ASSERT_TRUE(fk_test_mend_sectors(drive_index));
  expect_model_as_fresh_start(c.name, "disk.img" + options);
}

std::vector<creation_by_a_table_case> creation_by_a_table_cases() {
  constexpr uint32_t first_table = 6144, last_table = 20480, read_whole = 0;
  constexpr uint32_t new_type = 0xBB;
  const seen_partition first_logical{5, 8192, 8192, 0x83};
  const seen_partition primary{1, 51200, 8192, 0x83};
  auto last_logical = [](uint32_t number) { return seen_partition{number, 22528, 8192, 0x83}; };
  struct place {
    const char* name;
    uint32_t unreadable;
    std::vector<operation_parameter> parameters;
    std::vector<seen_partition> partitions;
    uint64_t extended_start;
  };
  auto at = [](uint32_t start, engine_word primary) {
    return std::vector<operation_parameter>{{CMD_OP_PRIMARY, primary}, {CMD_OP_START, start}, {CMD_OP_SECTORS, 4096}};
  };
  const std::vector<operation_parameter> no_start = {{CMD_OP_SECTORS, 4096}};
  const std::vector<seen_partition> logical_in_front = {
      first_logical, {6, 16416, 4064, new_type}, last_logical(7), primary};
  const std::vector<seen_partition> primary_behind = {
      first_logical, last_logical(6), {3, 47104, 4096, new_type}, primary};
  const std::vector<place> places = {
      {"ALogicalInFrontOfTheTable", last_table, at(16384, 0), logical_in_front, 6144},
      {"ALogicalInFrontOfTheTableReadWhole", read_whole, at(16384, 0), logical_in_front, 6144},
      {"APrimaryBehindTheExtendedPartition", last_table, at(47104, 1), primary_behind, 6144},
      {"APrimaryBehindTheExtendedPartitionReadWhole", read_whole, at(47104, 1), primary_behind, 6144},
      // The EBR of the new logical partition goes into the chain before the
      // table that cannot be read, and links it.
      {"ALogicalBehindTheExtendedPartition",
       last_table,
       at(47104, 0),
       {first_logical, last_logical(7), {6, 47136, 4064, new_type}, primary},
       6144},
      {"ALogicalBehindTheExtendedPartitionReadWhole",
       read_whole,
       at(47104, 0),
       {first_logical, last_logical(6), {7, 47136, 4064, new_type}, primary},
       6144},
      {"ALogicalBehindTheExtendedPartitionWhenTheFirstTableFailsMadePrimary", first_table, at(47104, 0), primary_behind,
       6144},
      {"ALogicalBeforeTheExtendedPartitionMadePrimary",
       last_table,
       at(512, 0),
       {{3, 512, 4096, new_type}, first_logical, last_logical(6), primary},
       6144},
      {"ALogicalBeforeTheExtendedPartitionReadWhole",
       read_whole,
       at(512, 0),
       {{5, 544, 4064, new_type}, {6, 8192, 8192, 0x83}, last_logical(7), primary},
       512},
      {"NoStartGiven", last_table, no_start, logical_in_front, 6144},
      {"NoStartGivenReadWhole",
       read_whole,
       no_start,
       {first_logical, last_logical(6), {7, 30752, 4064, new_type}, primary},
       6144},
  };
  std::vector<creation_by_a_table_case> cases;
  for (const place& p : places)
    for (const uint32_t flags : {journal_off, journal_on})
      cases.push_back({std::string(p.name) + (flags == journal_on ? "Committed" : "AtOnce"), flags, p.unreadable,
                       p.parameters, p.partitions, p.extended_start});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Creations, creations_by_an_unreadable_ebr, testing::ValuesIn(creation_by_a_table_cases()),
                         [](const testing::TestParamInfo<creation_by_a_table_case>& info) { return info.param.name; });

// ------------------------------------------------------------------ what a prepared operation plans

// Where a copy goes into the MBR or the chain is derived from the target
// disk as it is without the copy's own planned partition, which the planned
// state shows while the copy is prepared: the commit derives it from the
// same disk, and writes what the plan showed.
TEST_F(failed_changes, ACopyGivenItsDiskIsCommittedAsPlanned) {
  sfdisk_make(image("disk.img"), 32,
              "x2 : start=2048, size=60000, type=f\n"
              "x5 : start=4096, size=8192, type=83\n"
              "x6 : start=14336, size=8192, type=83\n"
              "x7 : start=24576, size=8192, type=83\n");
  mark_partitions();
  start({"disk.img"}, journal_on);
  select_partition(1, 6);
  engine_command(CMD_PREPARE_COPY, 0);
  engine_command(CMD_OP_DISK, disk_id(1));
  engine_command(CMD_OP_START, 48707);
  ASSERT_EQ(api_error(), API_ERR_NONE);
  engine_command(CMD_FINISH, 0);
  ASSERT_EQ(api_error(), API_ERR_NONE);
  const std::vector<seen_partition> planned = model_partitions(disk_id(1));
  const std::vector<walked> planned_walk = model_walk(disk_id(1));
  commit();
  EXPECT_EQ(model_partitions(disk_id(1)), planned);
  EXPECT_EQ(image_partitions(image("disk.img")), planned);
  EXPECT_EQ(model_walk(disk_id(1)), planned_walk);
  restart({"disk.img"}, journal_on);
  EXPECT_EQ(model_partitions(disk_id(1)), planned);
}

// A hidden state the planned partition's table cannot carry with its type
// is refused when the operation finishes, as CMD_SET_HIDDEN refuses it of
// a partition: an MBR without the boot manager's record hides nothing but a
// FAT or NTFS type, by its type. The plan and the journal stay as they were
// before the operation.
struct hidden_plan_case {
  const char* name;
  std::function<void(failed_changes&)> prepare;
};

void PrintTo(const hidden_plan_case& c, std::ostream* os) { *os << c.name; }

class hidden_plans : public failed_changes, public testing::WithParamInterface<hidden_plan_case> {
 public:
  using failed_changes::modify;
  using failed_changes::select_at;
};

TEST_P(hidden_plans, AreRefusedWhereTheTableCannotCarryThem) {
  make(two_logicals);
  start_engine(journal_on);
  // The logical hidden as its EBR can carry it: type 83 under 0xBB.
  select_partition(1, 5);
  engine_command(CMD_SET_HIDDEN, HIDDEN_BY_TYPE);
  ASSERT_EQ(api_error(), API_ERR_NONE);
  const std::vector<walked> walk = model_walk(disk_id(1));
  GetParam().prepare(*this);
  const engine_word entries = engine_query(QUERY_JOURNAL_COUNT);
  engine_command(CMD_FINISH, 0);
  EXPECT_EQ(api_error(), API_ERR_TYPE_REFUSED);
  // The operation's end is journaled in the finish's place.
  EXPECT_EQ(engine_query(QUERY_JOURNAL_COUNT), entries + 1);
  EXPECT_EQ(journal().back().code, CMD_DROP_OPERATION);
  EXPECT_EQ(model_walk(disk_id(1)), walk);
  commit();
  restart({"disk.img" + small_cylinders}, journal_on);
  EXPECT_EQ(model_walk(disk_id(1)).size(), walk.size());
  select_partition(1, 5);
  EXPECT_EQ(engine_query(QUERY_HIDDEN_STATE), HIDDEN_BY_TYPE);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, hidden_plans,
    testing::Values(hidden_plan_case{"AHiddenLogicalMovedIntoTheMbr",
                                     [](failed_changes& t) {
                                       auto& test = static_cast<hidden_plans&>(t);
                                       ASSERT_TRUE(test.modify(5, {{CMD_OP_START, 53248}, {CMD_OP_PRIMARY, 1}}));
                                     }},
                    hidden_plan_case{"ACreationInTheMbrHiddenByAZeroedType",
                                     [](failed_changes& t) {
                                       static_cast<hidden_plans&>(t).select_at(1, 53248);
                                       engine_command(CMD_PREPARE_CREATE, 0);
                                       engine_command(CMD_OP_FS_KIND, 0);
                                       engine_command(CMD_OP_PRIMARY, 1);
                                       engine_command(CMD_OP_START, 53248);
                                       engine_command(CMD_SET_HIDDEN, HIDDEN_BY_ZERO_TYPE);
                                       ASSERT_EQ(api_error(), API_ERR_NONE);
                                     }}),
    [](const testing::TestParamInfo<hidden_plan_case>& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ objects a command destroys

// Closing the computer while an operation is prepared drops it, and with
// it the planned partition the cursor names: nothing reads it afterwards.
struct prepared_case {
  const char* name;
  uint32_t code;
  uint32_t on;  // the partition it is prepared on; 0: the free space at 53248
};

void PrintTo(const prepared_case& c, std::ostream* os) { *os << c.name; }

class closed_computers : public failed_changes, public testing::WithParamInterface<prepared_case> {};

TEST_P(closed_computers, ForgetThePlannedPartitionTheCursorNamed) {
  const prepared_case& c = GetParam();
  make(two_logicals);
  start_engine(journal_on);
  if (c.on)
    select_partition(1, c.on);
  else
    select_at(1, 53248);
  engine_command(c.code, 0);
  if (c.code == CMD_PREPARE_MODIFY) engine_command(CMD_OP_START, 53248);
  engine_command(CMD_OP_FS_KIND, 0);
  ASSERT_EQ(api_error(), API_ERR_NONE);
  engine_command(CMD_SELECT_HOLDER_BY_ID, OPERATION_HOLDER_ID);
  ASSERT_EQ(api_error(), API_ERR_NONE);
  ASSERT_EQ(engine_query(QUERY_IS_PARTITION), 1u);
  engine_command(CMD_CLOSE_COMPUTER, 0);
  EXPECT_EQ(api_error(), API_ERR_NONE);
  EXPECT_EQ(engine_query(QUERY_HOLDER), 0u);
  engine_command(CMD_CREATE_LOCAL_COMPUTER, 0);
  EXPECT_EQ(engine_query(QUERY_DISK_COUNT), 1u);
}

INSTANTIATE_TEST_SUITE_P(Operations, closed_computers,
                         testing::Values(prepared_case{"ACreation", CMD_PREPARE_CREATE, 0},
                                         prepared_case{"AMove", CMD_PREPARE_MODIFY, 6},
                                         prepared_case{"ACopy", CMD_PREPARE_COPY, 6}),
                         [](const testing::TestParamInfo<prepared_case>& info) {
                           return std::string(info.param.name);
                         });

// ------------------------------------------------------------------ a restart

// The batch's switch names estimates of the model before the restart: it
// starts afresh, and the holder walk answers from the disks again.
TEST_F(failed_changes, ARestartEndsTheBatchView) {
  make(two_logicals);
  start_engine(journal_on);
  engine_command(CMD_BATCH_ACTIVE, 1);
  ASSERT_EQ(engine_query(QUERY_BATCH_ACTIVE), 1u);
  restart({"disk.img" + small_cylinders}, journal_on);
  EXPECT_EQ(engine_query(QUERY_BATCH_ACTIVE), 0u);
  EXPECT_EQ(model_partitions(disk_id(1)).size(), 3u);
  select_at(1, 12288);
  EXPECT_EQ(api_error(), API_ERR_NONE);
  EXPECT_EQ(engine_query(QUERY_IS_PARTITION), 1u);
}

// ------------------------------------------------------------------ disk managers

// A disk manager's MBR (its type in the first entry) hides what the disk
// holds: the engine shows none of the partitions and makes none over them.
// One of type 55h keeps the real MBR in sector 1; where sector 1 holds no
// table, the disk is no more readable than behind any other manager's MBR.
struct manager_case {
  const char* name;
  uint8_t type;
  bool table_in_sector_1;
};

void PrintTo(const manager_case& c, std::ostream* os) { *os << c.name; }

class disk_managers : public failed_changes, public testing::WithParamInterface<manager_case> {};

TEST_P(disk_managers, KeepTheEngineOffTheDisk) {
  const manager_case& c = GetParam();
  make(primary_behind_the_chain);
  // The manager's entry in the first slot, over the first primary's.
  write_bytes(image("disk.img"), 0x1BE, entry_bytes(0, c.type, 63, 1985));
  if (c.table_in_sector_1) write_bytes(image("disk.img"), 512, sector_of(image("disk.img"), 0));
  for (const uint32_t flags : {journal_off, journal_on}) {
    start_engine(flags);
    engine_command(CMD_SELECT_DISK, disk_id(1));
    EXPECT_EQ(engine_query(QUERY_DISK_OVERLAY_TYPE), c.table_in_sector_1 ? 0u : c.type);
    EXPECT_TRUE(model_partitions(disk_id(1)).empty());
    // A creation anywhere, over the partitions the MBR names too.
    for (const uint32_t at : {2048u, 12288u, 53248u}) {
      select_at(1, at);
      engine_command(CMD_PREPARE_CREATE, 0);
      engine_command(CMD_OP_FS_KIND, 0);
      engine_command(CMD_OP_START, at);
      EXPECT_NE(api_error(), API_ERR_NONE) << at;
      engine_command(CMD_FINISH, 0);
      EXPECT_NE(api_error(), API_ERR_NONE) << at;
    }
    engine_commit();
    engine_.reset();
    EXPECT_TRUE(untouched("disk.img"));
  }
}

INSTANTIATE_TEST_SUITE_P(Disks, disk_managers,
                         testing::Values(manager_case{"OfType42h", 0x42, false},
                                         manager_case{"OfType55hWithoutATableInSector1", 0x55, false}),
                         [](const testing::TestParamInfo<manager_case>& info) { return std::string(info.param.name); });

// With its table in sector 1 the disk is read from there as the partitions
// that table names, and a creation goes only where none of them lies.
TEST_F(failed_changes, ADiskManagerWithItsTableInSectorOneIsReadFromThere) {
  make(primary_behind_the_chain);
  write_bytes(image("disk.img"), 512, sector_of(image("disk.img"), 0));
  write_bytes(image("disk.img"), 0x1BE + 48, entry_bytes(0, 0x55, 1, 62));
  start_engine(journal_off);
  EXPECT_EQ(model_partitions(disk_id(1)).size(), 3u);
  select_at(1, 12288);
  EXPECT_EQ(engine_query(QUERY_IS_PARTITION), 1u);
}

}  // namespace
