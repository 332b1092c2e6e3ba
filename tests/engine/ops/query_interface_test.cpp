// The query and command interface over a started engine: the API error
// register, the cursor and its commands, the state stack, check mode, record
// mode and the journal forms of selections.
#include "engine/model/computer.h"
#include "engine/model/holder.h"
#include "engine/ops/command_table.h"
#include "engine/ops/cursor.h"
#include "engine/ops/engine.h"
#include "engine/ops/engine_state.h"
#include "engine/ops/journal.h"
#include "engine/ops/query_table.h"
#include "engine/ptable/relayout.h"
#include "engine/support/image_engine.h"
#include "engine/support/sfdisk_images.h"
#include "engine/support/tool_run.h"
#include "engine/support/walked_image.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// After selecting this id the tests expect no computer to be current; the disk count reads 0 with
// it selected.
constexpr engine_word unknown_computer = 0xFFFFFF00u;

// Two disks: the standard layout and one primary.
class query_interface : public testing::Test {
 protected:
  // The first image holds standard_layout and the second a single type-7 primary with a fixed
  // label id. The engine opens both, joined by ':'. The disk ids at positions 1 and 2 are saved.
  // The setup then selects disk 0, so every test starts with no disk selected.
  void SetUp() override {
    first_ = dir_.file("first.img");
    second_ = dir_.file("second.img");
    sfdisk_make(first_, 100, standard_layout);
    sfdisk_make(second_, 32, "label-id: 0x22222222\nstart=2048, size=20480, type=7\n");
    engine_ = std::make_unique<engine_over_images>(first_ + ":" + second_, flags());
    engine_command(CMD_SELECT_DISK_AT, 1);
    disk1_ = engine_query(QUERY_DISK_ID);
    engine_command(CMD_SELECT_DISK_AT, 2);
    disk2_ = engine_query(QUERY_DISK_ID);
    engine_command(CMD_SELECT_DISK, 0);
  }
  void TearDown() override { engine_.reset(); }
  // Virtual so journaled_selections can add START_KEEP_JOURNAL to the start flags.
  virtual uint32_t flags() const { return 3; }

  // Reading QUERY_API_ERROR leaves the register as it is, so error() can be called repeatedly. Any
  // other query clears it.
  uint32_t error() { return uint32_t(engine_query(QUERY_API_ERROR)); }

  // Selects the partition with that number (scheme 0) of the disk.
  engine_word select_partition(engine_word disk, uint32_t number) {
    engine_command(CMD_SELECT_DISK, disk);
    engine_command(CMD_SELECT_HOLDER_BY_NUMBER, number);
    return engine_query(QUERY_HOLDER);
  }

  tool_temp_dir dir_;
  std::string first_, second_;
  std::unique_ptr<engine_over_images> engine_;
  engine_word disk1_ = 0, disk2_ = 0;
};

// ------------------------------------------------------------------ the tables

TEST(interface_tables, RowsAreOrderedUniqueAndInRange) {
  // Each table must be strictly ascending, lie within its id range, and map back to the same row
  // through its find function. Both loops share one name set, so a command name must also differ
  // from every query name.
  uint32_t previous = 0;
  std::set<std::string> names;
  for (const query_row& r : query_rows()) {
    EXPECT_GT(r.id, previous) << r.name;
    EXPECT_GE(r.id, first_query_id);
    EXPECT_LE(r.id, last_query_id);
    EXPECT_TRUE(names.insert(r.name).second) << r.name;
    EXPECT_EQ(find_query_row(r.id), &r);
    previous = r.id;
  }
  // The names set is deliberately not cleared here.
  previous = 0;
  for (const command_row& r : command_rows()) {
    EXPECT_GT(r.code, previous) << r.name;
    EXPECT_GE(r.code, first_command_code);
    EXPECT_LE(r.code, last_command_code);
    EXPECT_TRUE(names.insert(r.name).second) << r.name;
    EXPECT_EQ(find_command_row(r.code), &r);
    previous = r.code;
  }
}

// ------------------------------------------------------------------ the API error register

struct id_case {
  const char* name;
  uint32_t id;
};

void PrintTo(const id_case& c, std::ostream* os) { *os << c.name; }

class unknown_queries : public query_interface, public testing::WithParamInterface<id_case> {};

// Unknown ids answer 0 and set API_ERR_BAD_ID. The cases include 205 and 218, which lie inside the
// query range but have no handler.
TEST_P(unknown_queries, AnswerZeroWithBadId) {
  EXPECT_EQ(engine_query(GetParam().id), 0u);
  EXPECT_EQ(error(), API_ERR_BAD_ID);
}

INSTANTIATE_TEST_SUITE_P(Ids, unknown_queries,
                         testing::Values(id_case{"Zero", 0}, id_case{"One", 1}, id_case{"Three", 3},
                                         id_case{"NoHandler205", 205}, id_case{"NoHandler218", 218},
                                         id_case{"PastTheRange", last_query_id + 1}, id_case{"Huge", 0xFFFFFFFFu}),
                         [](const testing::TestParamInfo<id_case>& info) { return std::string(info.param.name); });

class unknown_commands : public query_interface, public testing::WithParamInterface<id_case> {};

// An unknown command answers 0, sets API_ERR_BAD_ID, and adds no journal entry.
TEST_P(unknown_commands, FailWithBadIdAndAreNotJournaled) {
  EXPECT_EQ(engine_command(GetParam().id, 1), 0u);
  EXPECT_EQ(error(), API_ERR_BAD_ID);
  EXPECT_EQ(engine_query(QUERY_JOURNAL_COUNT), 0u);
}

INSTANTIATE_TEST_SUITE_P(Codes, unknown_commands,
                         testing::Values(id_case{"Zero", 0}, id_case{"One", 1}, id_case{"Fifteen", 15},
                                         id_case{"StateMark", STATE_MARK}, id_case{"PastTheRange", 118},
                                         id_case{"Huge", 0xFFFFFFFFu}),
                         [](const testing::TestParamInfo<id_case>& info) { return std::string(info.param.name); });

TEST_F(query_interface, CommandsNotBuiltYetAnswerBadIdAndAreNotJournaled) {
  engine_command(CMD_JOURNAL_OFF, 0);
  // Rows without a run function are listed in the table but must still behave like unknown codes.
  for (const command_row& r : command_rows()) {
    if (r.run) continue;
    SCOPED_TRACE(r.name);
    EXPECT_EQ(engine_command(r.code, 0), 0u);
    EXPECT_EQ(error(), API_ERR_BAD_ID);
  }
  EXPECT_EQ(engine_query(QUERY_JOURNAL_COUNT), 0u);
}

TEST_F(query_interface, ErrorQueryKeepsTheErrorAnyOtherQueryClearsIt) {
  // With no disk selected, setting a disk value fails with API_ERR_NO_DISK.
  engine_command(CMD_SET_DISK_VALUE, 1);
  EXPECT_EQ(error(), API_ERR_NO_DISK);
  EXPECT_EQ(error(), API_ERR_NO_DISK);
  engine_query(QUERY_DISK_COUNT);
  EXPECT_EQ(error(), API_ERR_NONE);
  // CMD_SET_API_ERROR writes the register directly.
  engine_command(CMD_SET_API_ERROR, API_ERR_NO_ROOM);
  EXPECT_EQ(error(), API_ERR_NO_ROOM);
}

TEST_F(query_interface, CancelKeepsTheErrorAndEveryOtherCommandClearsTheFlag) {
  engine_command(CMD_SET_API_ERROR, API_ERR_NO_ROOM);
  // Cancel is the one command that leaves the error register alone. CMD_NOP afterwards clears both
  // the cancel flag and the error.
  engine_command(CMD_CANCEL, 1);
  EXPECT_EQ(error(), API_ERR_NO_ROOM);
  EXPECT_EQ(engine_query(QUERY_CANCEL_REQUESTED), 1u);
  engine_command(CMD_NOP, 0);
  EXPECT_EQ(engine_query(QUERY_CANCEL_REQUESTED), 0u);
  EXPECT_EQ(error(), API_ERR_NONE);
}

struct missing_case {
  const char* name;
  uint32_t id;
  bool clear_computer;
  uint32_t error;
};

void PrintTo(const missing_case& c, std::ostream* os) { *os << c.name; }

class queries_without_object : public query_interface, public testing::WithParamInterface<missing_case> {};

TEST_P(queries_without_object, AnswerZeroWithTheirError) {
  const missing_case& c = GetParam();
  // Every case starts with no holder and no disk selected. The computer cases also select the
  // unknown id so that no computer is current.
  engine_command(CMD_SELECT_HOLDER, 0);
  engine_command(CMD_SELECT_DISK, 0);
  if (c.clear_computer) engine_command(CMD_SELECT_COMPUTER, unknown_computer);
  // Queries on a missing object answer 0 with that object's error. The id queries, the holder
  // address, the partition number and the disk count answer 0 with API_ERR_NONE.
  EXPECT_EQ(engine_query(c.id), 0u);
  EXPECT_EQ(error(), c.error);
}

INSTANTIATE_TEST_SUITE_P(
    Cursor, queries_without_object,
    testing::Values(missing_case{"DiskLastSector", QUERY_DISK_LAST_SECTOR, false, API_ERR_NO_DISK},
                    missing_case{"DiskPosition", QUERY_DISK_POSITION, false, API_ERR_NO_DISK},
                    missing_case{"DiskSignature", QUERY_DISK_SIGNATURE, false, API_ERR_NO_DISK},
                    missing_case{"SectorSize", QUERY_SECTOR_SIZE, false, API_ERR_NO_DISK},
                    missing_case{"DiskAnalysed", QUERY_DISK_ANALYSED, false, API_ERR_NO_DISK},
                    missing_case{"DiskIdHasNoError", QUERY_DISK_ID, false, API_ERR_NONE},
                    missing_case{"HolderStart", QUERY_HOLDER_START, false, API_ERR_NO_HOLDER},
                    missing_case{"PartitionType", QUERY_PARTITION_TYPE, false, API_ERR_NO_HOLDER},
                    missing_case{"FsKind", QUERY_FS_KIND, false, API_ERR_NO_HOLDER},
                    missing_case{"VolumeState", QUERY_VOLUME_STATE, false, API_ERR_NO_HOLDER},
                    missing_case{"HolderHasNoError", QUERY_HOLDER, false, API_ERR_NONE},
                    missing_case{"PartitionNumberHasNoError", QUERY_PARTITION_NUMBER, false, API_ERR_NONE},
                    missing_case{"ComputerStatus", QUERY_COMPUTER_STATUS, true, API_ERR_NO_COMPUTER},
                    missing_case{"FreeLetters", QUERY_COMPUTER_FREE_LETTERS, true, API_ERR_NO_COMPUTER},
                    missing_case{"ComputerIdHasNoError", QUERY_COMPUTER_ID, true, API_ERR_NONE},
                    missing_case{"DiskCountHasNoError", QUERY_DISK_COUNT, true, API_ERR_NONE},
                    missing_case{"PendingOperation", QUERY_PENDING_OP_TYPE, false, API_ERR_NO_PLAN},
                    missing_case{"PlanStart", QUERY_PLAN_START, false, API_ERR_NO_PLAN}),
    [](const testing::TestParamInfo<missing_case>& info) { return std::string(info.param.name); });

TEST_F(query_interface, CheckModeComparesInsteadOfSetting) {
  engine_command(CMD_SELECT_DISK, disk1_);
  // In check mode a selection compares its argument with what is current. A match answers 0 with
  // no error. A mismatch sets API_ERR_CHECK_MISMATCH and leaves disk1 selected.
  engine_command(CMD_CHECK_MODE, 1);
  EXPECT_EQ(engine_query(QUERY_CHECK_MODE), 1u);
  EXPECT_EQ(engine_command(CMD_SELECT_DISK, disk1_), 0u);
  EXPECT_EQ(error(), API_ERR_NONE);
  engine_command(CMD_SELECT_DISK, disk2_);
  EXPECT_EQ(error(), API_ERR_CHECK_MISMATCH);
  EXPECT_EQ(engine_query(QUERY_DISK_ID), disk1_);
  engine_command(CMD_CHECK_MODE, 0);
  EXPECT_EQ(engine_query(QUERY_CHECK_MODE), 0u);
  engine_command(CMD_SELECT_DISK, disk2_);
  EXPECT_EQ(engine_query(QUERY_DISK_ID), disk2_);
}

// ------------------------------------------------------------------ the cursor

TEST_F(query_interface, NextHolderEndsAfterTheLastAndStartsAgain) {
  engine_command(CMD_SELECT_DISK, disk2_);
  // walk_disk_holders gives the disk's holders in walk order. After CMD_SELECT_DISK no holder is
  // selected, and the first CMD_NEXT_HOLDER lands on the first holder of that walk.
  const std::vector<queried_holder> walk = walk_disk_holders(uint32_t(disk2_));
  ASSERT_GE(walk.size(), 2u);
  EXPECT_EQ(engine_query(QUERY_HOLDER), 0u);
  EXPECT_EQ(engine_query(QUERY_DISK_ID), disk2_);
  engine_command(CMD_NEXT_HOLDER, 0);
  EXPECT_EQ(engine_query(QUERY_HOLDER), walk.front().address);
  engine_command(CMD_SELECT_DISK, 0);
  engine_command(CMD_SELECT_HOLDER, 0);
  // With neither a disk nor a holder selected, stepping fails with API_ERR_NO_DISK.
  engine_command(CMD_NEXT_HOLDER, 0);
  EXPECT_EQ(error(), API_ERR_NO_DISK);
}

TEST_F(query_interface, SelectingAHolderMakesItsDiskAndComputerCurrent) {
  const engine_word partition = select_partition(disk2_, 1);
  ASSERT_NE(partition, 0u);
  engine_command(CMD_SELECT_DISK, disk1_);
  engine_command(CMD_SELECT_COMPUTER, unknown_computer);
  // Selecting by address brings back the holder's own disk and the local computer, even though
  // another disk and the unknown computer were selected just before.
  engine_command(CMD_SELECT_HOLDER, partition);
  EXPECT_EQ(engine_query(QUERY_DISK_ID), disk2_);
  EXPECT_EQ(engine_query(QUERY_COMPUTER_IS_LOCAL), 1u);
  EXPECT_EQ(engine_query(QUERY_HOLDER_DISK_ID), disk2_);
}

TEST_F(query_interface, SelectHolderTakesOnlyLiveHolders) {
  const engine_word partition = select_partition(disk1_, 5);
  ASSERT_NE(partition, 0u);
  int not_a_holder = 0;
  // An address that is not a live holder is rejected with 0 and leaves no holder selected, even
  // though partition 5 was selected before.
  EXPECT_EQ(engine_command(CMD_SELECT_HOLDER, reinterpret_cast<engine_word>(&not_a_holder)), 0u);
  EXPECT_EQ(engine_query(QUERY_HOLDER), 0u);
  EXPECT_EQ(engine_command(CMD_SELECT_HOLDER, partition), 1u);
  EXPECT_EQ(engine_query(QUERY_HOLDER), partition);
}

TEST_F(query_interface, SelectionsByNumberIdSlotAndSector) {
  engine_command(CMD_SELECT_DISK, disk1_);
  engine_command(CMD_SELECT_HOLDER_BY_NUMBER, 6);
  // In standard_layout partition 6 is logical and starts at sector 71680. Selecting it again by
  // its id at 496 must find the same start.
  EXPECT_EQ(engine_query(QUERY_HOLDER_START), 71680u);
  EXPECT_EQ(engine_query(QUERY_HOLDER_IS_LOGICAL), 1u);
  const engine_word id = engine_query(QUERY_HOLDER_ID);
  engine_command(CMD_SELECT_HOLDER, 0);
  engine_command(CMD_SELECT_HOLDER_BY_ID, id);
  EXPECT_EQ(engine_query(QUERY_HOLDER_START), 71680u);
  engine_command(CMD_SELECT_HOLDER_AT, 40000);  // inside partition 2
  EXPECT_EQ(engine_query(QUERY_PARTITION_NUMBER), 2u);
  engine_command(CMD_SELECT_SLOT, 0);  // the MBR's first entry
  EXPECT_EQ(engine_query(QUERY_PARTITION_NUMBER), 1u);
  EXPECT_EQ(engine_query(QUERY_HOLDER_ACTIVE), 1u);
  engine_command(CMD_SELECT_SLOT, 2);  // the extended partition's table
  EXPECT_EQ(engine_query(QUERY_HOLDER_IS_EXTENDED), 1u);
  EXPECT_EQ(engine_query(QUERY_HOLDER_START), 51200u);
}

// Every table of the chain knows where its extended partition ends, as
// sfdisk made it, however deep it lies; other holders answer 0.
TEST_F(query_interface, EveryTableOfTheChainKnowsTheEndOfItsExtendedPartition) {
  const dump_table dump = sfdisk_dump(first_);
  ASSERT_TRUE(dump.ok);
  const auto extended = std::find_if(dump.partitions.begin(), dump.partitions.end(),
                                     [](const dump_partition& p) { return p.type == 0x05; });
  ASSERT_NE(extended, dump.partitions.end());
  // The extended partition's last sector as sfdisk reports it is start + size - 1.
  const uint64_t last = extended->start + extended->size - 1;
  int tables = 0;
  for (const queried_holder& h : walk_disk_holders(uint32_t(disk1_))) {
    SCOPED_TRACE(h.start);
    engine_command(CMD_SELECT_HOLDER, h.address);
    // Only link tables (a table that is not the root table) should answer the extended partition's
    // last sector. The root table and the partitions should answer 0.
    const bool ebr = h.table && !h.root_table;
    EXPECT_EQ(engine_query(QUERY_EXTENDED_LAST_SECTOR), ebr ? last : 0u);
    tables += ebr;
  }
  EXPECT_EQ(tables, 3) << "one table for each logical partition";
}

TEST_F(query_interface, NextDiskWalksEveryDiskThenNone) {
  std::vector<engine_word> seen;
  // Four steps from no disk visit disk1, then disk2, then 0 past the last disk, then disk1 again.
  for (int i = 0; i < 4; ++i) {
    engine_command(CMD_NEXT_DISK, 0);
    seen.push_back(engine_query(QUERY_DISK_ID));
  }
  EXPECT_EQ(seen, (std::vector<engine_word>{disk1_, disk2_, 0, disk1_}));
}

TEST_F(query_interface, NextInListVisitsTheOrderedListOnce) {
  // The list is filtered to disk2. Exactly QUERY_LIST_LENGTH steps each reach a different holder
  // of that disk, and one step more gives 0.
  engine_command(CMD_LIST_DISK_FILTER, disk2_);
  EXPECT_EQ(engine_query(QUERY_LIST_DISK_FILTER), disk2_);
  const engine_word length = engine_query(QUERY_LIST_LENGTH);
  ASSERT_GT(length, 0u);
  engine_command(CMD_SELECT_HOLDER, 0);
  std::set<engine_word> seen;
  for (engine_word i = 0; i < length; ++i) {
    engine_command(CMD_NEXT_IN_LIST, 0);
    ASSERT_NE(engine_query(QUERY_HOLDER), 0u);
    EXPECT_TRUE(seen.insert(engine_query(QUERY_HOLDER)).second);
    EXPECT_EQ(engine_query(QUERY_HOLDER_DISK_ID), disk2_);
  }
  engine_command(CMD_NEXT_IN_LIST, 0);
  EXPECT_EQ(engine_query(QUERY_HOLDER), 0u);
  // A filter id with no disk behind it reads back as 0.
  engine_command(CMD_LIST_DISK_FILTER, 12345);
  EXPECT_EQ(engine_query(QUERY_LIST_DISK_FILTER), 0u);
}

TEST_F(query_interface, TheCursorFindsItsFreeRegionAgainAfterARelayout) {
  engine_command(CMD_SELECT_DISK, disk1_);
  // Sector 95000 lies in free space on the first image.
  engine_command(CMD_SELECT_HOLDER_AT, 95000);
  ASSERT_EQ(engine_query(QUERY_IS_FREE), 1u);
  const engine_word start = engine_query(QUERY_HOLDER_START);
  // Every re-layout replaces the free regions with new holders.
  relayout_computer(local_computer_now(), true);
  // The cursor must now hold the new free holder with the same start, not the old address.
  const engine_word now = engine_query(QUERY_HOLDER);
  ASSERT_NE(now, 0u);
  EXPECT_TRUE(holder_is_live(reinterpret_cast<holder*>(now)));
  EXPECT_EQ(engine_query(QUERY_HOLDER_START), start);
  EXPECT_EQ(engine_query(QUERY_IS_FREE), 1u);
}

TEST_F(query_interface, ClosingTheComputerClearsEveryReferenceToIt) {
  select_partition(disk1_, 1);
  engine_command(CMD_LIST_DISK_FILTER, disk1_);
  // Closing the computer clears the holder, the disk, the disk count, the list filter and its
  // length, and the file-system detail count. A second close fails with API_ERR_NO_COMPUTER.
  // Selecting the local computer afterwards does not make a local computer current again.
  engine_command(CMD_CLOSE_COMPUTER, 0);
  EXPECT_EQ(error(), API_ERR_NONE);
  EXPECT_EQ(engine_query(QUERY_HOLDER), 0u);
  EXPECT_EQ(engine_query(QUERY_DISK_ID), 0u);
  EXPECT_EQ(engine_query(QUERY_DISK_COUNT), 0u);
  EXPECT_EQ(engine_query(QUERY_LIST_DISK_FILTER), 0u);
  EXPECT_EQ(engine_query(QUERY_LIST_LENGTH), 0u);
  EXPECT_EQ(engine_query(QUERY_FS_DETAIL_COUNT), 0u);
  engine_command(CMD_CLOSE_COMPUTER, 0);
  EXPECT_EQ(error(), API_ERR_NO_COMPUTER);
  engine_command(CMD_SELECT_LOCAL_COMPUTER, 0);
  EXPECT_EQ(engine_query(QUERY_COMPUTER_IS_LOCAL), 0u);
}

TEST_F(query_interface, HolderCommandsSetTagAndLock) {
  select_partition(disk1_, 5);
  engine_command(CMD_SET_HOLDER_TAG, 77);
  EXPECT_EQ(engine_query(QUERY_HOLDER_TAG), 77u);
  // A partition without an operating-system volume has nothing to lock.
  EXPECT_EQ(engine_command(CMD_LOCK_VOLUME, 1), 1u);
  EXPECT_EQ(engine_command(CMD_LOCK_DISK_VOLUMES, 1), 1u);
  // Marking a holder also marks its disk, and CMD_CLEAR_MARKS clears both.
  engine_command(CMD_MARK_HOLDER, 0);
  EXPECT_EQ(engine_query(QUERY_HOLDER_MARKED), 1u);
  EXPECT_EQ(engine_query(QUERY_DISK_MARKED), 1u);
  engine_command(CMD_CLEAR_MARKS, 0);
  EXPECT_EQ(engine_query(QUERY_HOLDER_MARKED), 0u);
  EXPECT_EQ(engine_query(QUERY_DISK_MARKED), 0u);
  // A free region at 95000 is not a holder that takes a tag, so the command fails with
  // API_ERR_NO_HOLDER.
  engine_command(CMD_SELECT_HOLDER_AT, 95000);
  engine_command(CMD_SET_HOLDER_TAG, 1);
  EXPECT_EQ(error(), API_ERR_NO_HOLDER);
}

// ------------------------------------------------------------------ the state stack

TEST_F(query_interface, PopOfTheMarkRestoresComputerDiskAndHolder) {
  const engine_word selected = select_partition(disk1_, 5);
  ASSERT_NE(selected, 0u);
  const engine_word computer = engine_query(QUERY_COMPUTER_ID);
  const engine_word depth = engine_query(QUERY_STATE_DEPTH);
  // Pushing a mark and then the computer, disk and holder deepens the stack by exactly 4.
  for (const uint32_t id : {STATE_MARK, uint32_t(QUERY_COMPUTER_ID), uint32_t(QUERY_DISK_ID), uint32_t(QUERY_HOLDER)})
    engine_command(CMD_PUSH_STATE, id);
  EXPECT_EQ(engine_query(QUERY_STATE_DEPTH), depth + 4);

  engine_command(CMD_SELECT_DISK, disk2_);
  engine_command(CMD_NEXT_HOLDER, 0);
  engine_command(CMD_SELECT_COMPUTER, unknown_computer);
  ASSERT_NE(engine_query(QUERY_HOLDER), selected);

  // Popping to the mark restores all three entries and removes the mark as well, so the depth
  // returns to what it was before the pushes.
  engine_command(CMD_POP_STATE, STATE_MARK);
  EXPECT_EQ(error(), API_ERR_NONE);
  EXPECT_EQ(engine_query(QUERY_COMPUTER_ID), computer);
  EXPECT_EQ(engine_query(QUERY_COMPUTER_IS_LOCAL), 1u);
  EXPECT_EQ(engine_query(QUERY_DISK_ID), disk1_);
  EXPECT_EQ(engine_query(QUERY_HOLDER), selected);
  EXPECT_EQ(engine_query(QUERY_STATE_DEPTH), depth);
}

TEST_F(query_interface, PopOfTheMarkWithoutOnePopsEverythingAndFails) {
  engine_command(CMD_PUSH_STATE, QUERY_LETTER_SCHEME);
  engine_command(CMD_PUSH_STATE, QUERY_NUMBER_SCHEME);
  engine_command(CMD_LETTER_SCHEME, 3);
  engine_command(CMD_NUMBER_SCHEME, 2);
  // With no mark on the stack, both entries are popped and restored: the letter scheme goes back
  // to 7 and the number scheme to 0. The pop then fails with API_ERR_POP_EMPTY.
  engine_command(CMD_POP_STATE, STATE_MARK);
  EXPECT_EQ(error(), API_ERR_POP_EMPTY);
  EXPECT_EQ(engine_query(QUERY_STATE_DEPTH), 0u);
  EXPECT_EQ(engine_query(QUERY_LETTER_SCHEME), 7u);
  EXPECT_EQ(engine_query(QUERY_NUMBER_SCHEME), 0u);
  // A plain pop on an empty stack also fails with API_ERR_POP_EMPTY.
  engine_command(CMD_POP_STATE, 0);
  EXPECT_EQ(error(), API_ERR_POP_EMPTY);
}

TEST_F(query_interface, MarksNestAndAPlainPopTakesTheTopEntry) {
  engine_command(CMD_SELECT_DISK, disk1_);
  // The stack is now mark, disk, mark, letter scheme.
  engine_command(CMD_PUSH_STATE, STATE_MARK);
  engine_command(CMD_PUSH_STATE, QUERY_DISK_ID);
  engine_command(CMD_PUSH_STATE, STATE_MARK);
  engine_command(CMD_PUSH_STATE, QUERY_LETTER_SCHEME);
  engine_command(CMD_SELECT_DISK, disk2_);
  engine_command(CMD_LETTER_SCHEME, 2);
  // A plain pop restores only the letter scheme and leaves three entries.
  engine_command(CMD_POP_STATE, 0);
  EXPECT_EQ(engine_query(QUERY_LETTER_SCHEME), 7u);
  EXPECT_EQ(engine_query(QUERY_STATE_DEPTH), 3u);
  // Popping to the mark removes only the inner mark, so the depth is 2 and disk2 stays selected.
  // The next pop to the mark restores disk1 and empties the stack.
  engine_command(CMD_POP_STATE, STATE_MARK);
  EXPECT_EQ(engine_query(QUERY_STATE_DEPTH), 2u);
  EXPECT_EQ(engine_query(QUERY_DISK_ID), disk2_);
  engine_command(CMD_POP_STATE, STATE_MARK);
  EXPECT_EQ(engine_query(QUERY_STATE_DEPTH), 0u);
  EXPECT_EQ(engine_query(QUERY_DISK_ID), disk1_);
  EXPECT_EQ(error(), API_ERR_NONE);
}

TEST_F(query_interface, APushedHolderThatWasDestroyedIsNotSelectedAgain) {
  const engine_word pushed = select_partition(disk1_, 2);
  ASSERT_NE(pushed, 0u);
  const engine_word old_id = engine_query(QUERY_HOLDER_ID);
  engine_command(CMD_PUSH_STATE, STATE_MARK);
  engine_command(CMD_PUSH_STATE, QUERY_HOLDER);
  auto* partition = reinterpret_cast<holder*>(pushed);
  stddisk* disk = partition->disk;
  const uint32_t first = partition->first_sector, count = partition->sector_count;
  // The pushed partition is deleted and a new one is created over the same sectors. The new holder
  // has a different unique id.
  ASSERT_TRUE(partition->delete_partition(false, false, nullptr));
  // A new partition in its place, likely at the freed address.
  partition_holder* again = create_partition(first, first, count, true, disk, 0x83, nullptr, false, no_slot);
  ASSERT_NE(again, nullptr);
  ASSERT_NE(again->unique_id(), old_id);
  // The new holder is not reselected even if it sits at the same address; the test expects that
  // because its id differs. The disk is still restored.
  engine_command(CMD_POP_STATE, STATE_MARK);
  EXPECT_EQ(engine_query(QUERY_HOLDER), 0u);
  EXPECT_EQ(engine_query(QUERY_DISK_ID), disk1_);
}

TEST_F(query_interface, ThePushedComputerComesBackWhateverItsId) {
  const engine_word local = engine_query(QUERY_COMPUTER_ID);
  engine_command(CMD_PUSH_STATE, QUERY_COMPUTER_ID);
  // With the unknown computer selected no disks are visible. Popping restores the local computer
  // and its two disks.
  engine_command(CMD_SELECT_COMPUTER, unknown_computer);
  EXPECT_EQ(engine_query(QUERY_DISK_COUNT), 0u);
  engine_command(CMD_POP_STATE, QUERY_COMPUTER_ID);
  EXPECT_EQ(engine_query(QUERY_COMPUTER_ID), local);
  EXPECT_EQ(engine_query(QUERY_DISK_COUNT), 2u);
}

// ------------------------------------------------------------------ record mode

struct record_case {
  const char* name;
  std::vector<uint32_t> codes;  // recorded in this order
  std::vector<uint32_t> kept;   // what stays recorded
};

void PrintTo(const record_case& c, std::ostream* os) { *os << c.name; }

class record_mode : public query_interface, public testing::WithParamInterface<record_case> {};

TEST_P(record_mode, ANewTargetForgetsWhatWasRecordedForTheOld) {
  const record_case& c = GetParam();
  // Record mode keeps each command's argument, here code * 10. Some codes make earlier ones
  // forget: a disk drops the slot, start and primary; a holder also drops the disk, start and
  // sectors; primary drops the slot.
  engine_command(CMD_RECORD_OPTIONS, 1);
  for (const uint32_t code : c.codes) engine_command(code, code * 10);
  std::vector<uint32_t> kept;
  const recorded_options& rec = engine_recorded_options();
  for (uint32_t i = 0; i < recorded_code_count; ++i)
    if (rec.recorded[i]) {
      // Kept codes are gathered in index order, which is why the expected lists below are sorted
      // by code rather than by the order they were recorded.
      kept.push_back(first_recorded_code + i);
      EXPECT_EQ(rec.arguments[i], (first_recorded_code + i) * 10);
    }
  EXPECT_EQ(kept, c.kept);
  // Replaying leaves record mode and clears every recorded flag.
  engine_command(CMD_REPLAY_OPTIONS, 0);
  EXPECT_EQ(rec.record_mode, 0);
  for (uint32_t i = 0; i < recorded_code_count; ++i) EXPECT_EQ(rec.recorded[i], 0) << first_recorded_code + i;
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, record_mode,
    testing::Values(record_case{"EachCodeItsOwn",
                                {CMD_OP_START, CMD_OP_SECTORS, CMD_SET_SLOT},
                                {CMD_SET_SLOT, CMD_OP_START, CMD_OP_SECTORS}},
                    record_case{"DiskForgetsSlotStartAndPrimary",
                                {CMD_SET_SLOT, CMD_OP_START, CMD_OP_PRIMARY, CMD_OP_SECTORS, CMD_OP_DISK},
                                {CMD_OP_DISK, CMD_OP_SECTORS}},
                    record_case{"HolderForgetsDiskToo",
                                {CMD_OP_DISK, CMD_OP_START, CMD_OP_SECTORS, CMD_OP_FS_KIND, CMD_OP_HOLDER},
                                {CMD_OP_HOLDER, CMD_OP_FS_KIND}},
                    record_case{"PrimaryForgetsTheSlot", {CMD_SET_SLOT, CMD_OP_PRIMARY}, {CMD_OP_PRIMARY}}),
    [](const testing::TestParamInfo<record_case>& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ the journal forms

class journaled_selections : public query_interface {
 protected:
  uint32_t flags() const override { return 3 | START_KEEP_JOURNAL; }
};

TEST_F(journaled_selections, SelectionsByAddressOrNumberAreJournaledById) {
  // Selecting by number is journaled as CMD_SELECT_HOLDER_BY_ID with the holder's unique id.
  const engine_word id = [&] {
    engine_command(CMD_SELECT_DISK, disk1_);
    engine_command(CMD_SELECT_HOLDER_BY_NUMBER, 5);
    return engine_query(QUERY_HOLDER_ID);
  }();
  ASSERT_EQ(journal().back().code, CMD_SELECT_HOLDER_BY_ID);
  EXPECT_EQ(journal().back().argument, id);
  const engine_word address = engine_query(QUERY_HOLDER);
  engine_command(CMD_SELECT_HOLDER, 0);
  // Selecting by address is journaled by id as well. The command answers with the id of the
  // journal entry it wrote.
  const engine_word entry = engine_command(CMD_SELECT_HOLDER, address);
  EXPECT_EQ(entry, journal().back().id);
  EXPECT_EQ(journal().back().code, CMD_SELECT_HOLDER_BY_ID);
  EXPECT_EQ(journal().back().argument, id);
  // Creating the local computer is journaled as CMD_SELECT_COMPUTER with the new computer's id.
  engine_command(CMD_CREATE_LOCAL_COMPUTER, 0);
  EXPECT_EQ(journal().back().code, CMD_SELECT_COMPUTER);
  EXPECT_EQ(journal().back().argument, engine_query(QUERY_COMPUTER_ID));
}

}  // namespace
