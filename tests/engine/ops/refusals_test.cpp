// What the engine refuses, over 32 MiB images made by sfdisk on a drive of
// 16 heads and 32 sectors per track, the journal on: a refused command
// leaves the model and the journal as they were, so that the commit neither
// repeats it nor answers its error; a hidden state the table cannot carry,
// and a sector number or count past 32 bits, are refused. What the commits
// leave is read back with sfdisk and by a fresh start.
#include "engine/local/frimlok_test_hooks.h"
#include "engine/support/crafted_tables.h"
#include "engine/support/operation_images.h"
#include "engine/support/sfdisk_images.h"

#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

const std::string drive = "disk.img?heads=16&spt=32";
// The drive as fkOpenDrive numbers it.
constexpr uint32_t drive_index = 1;

// A Linux and an NTFS primary before an extended partition of one logical.
const char* const two_primaries =
    "x1 : start=1024, size=1024, type=83\n"
    "x2 : start=2048, size=1024, type=7\n"
    "x3 : start=4096, size=4096, type=5\n"
    "x5 : start=4128, size=2048, type=83\n";

using steps = std::vector<std::pair<uint32_t, engine_word>>;

class refusals : public engine_operations {
 protected:
  void make(const std::string& script) {
    sfdisk_make(image("disk.img"), 32, script);
    start({drive});
  }

  static void run(const steps& commands) {
    for (const auto& [code, argument] : commands) engine_command(code, argument);
  }

  static engine_word journal_count() { return engine_query(QUERY_JOURNAL_COUNT); }

  // The partition as a fresh start reads it: its type and hidden state.
  std::pair<engine_word, engine_word> read_afresh(uint32_t number) {
    restart({drive});
    select_partition(1, number);
    return {engine_query(QUERY_PARTITION_TYPE), engine_query(QUERY_HIDDEN_STATE)};
  }
};

// ------------------------------------------------------------------ hidden states

struct hidden_case {
  const char* name;
  bool boot_manager_record;
  uint32_t partition;
  uint32_t state;
  bool refused;
  friend void PrintTo(const hidden_case& c, std::ostream* os) { *os << c.name; }
};

class hidden_states : public refusals, public testing::WithParamInterface<hidden_case> {};

// A state the partition's table can carry is written so and read so by a
// fresh start, with the partition's own type; one it cannot carry (an MBR
// without the record writes the real type) is refused, not journaled, and
// leaves the model as it was.
TEST_P(hidden_states, AreTakenOnlyWhereTheTableCarriesThem) {
  const hidden_case& c = GetParam();
  sfdisk_make(image("disk.img"), 32, two_primaries);
  if (c.boot_manager_record) put_boot_manager_record(image("disk.img"));
  start({drive});
  const std::vector<walked> before = model_walk(disk_id(1));
  select_partition(1, c.partition);
  const engine_word type = engine_query(QUERY_PARTITION_TYPE);
  const engine_word entries = journal_count();
  engine_command(CMD_SET_HIDDEN, c.state);
  if (c.refused) {
    EXPECT_EQ(api_error(), API_ERR_TYPE_REFUSED);
    EXPECT_EQ(journal_count(), entries);
    EXPECT_EQ(engine_query(QUERY_HIDDEN_STATE), 0u);
    EXPECT_EQ(model_walk(disk_id(1)), before);
    commit();
    EXPECT_TRUE(untouched("disk.img"));
    EXPECT_EQ(read_afresh(c.partition), std::make_pair(type, engine_word{0}));
    return;
  }
  ASSERT_EQ(api_error(), API_ERR_NONE);
  EXPECT_EQ(engine_query(QUERY_HIDDEN_STATE), c.state);
  commit();
  EXPECT_FALSE(untouched("disk.img"));
  EXPECT_EQ(read_afresh(c.partition), std::make_pair(type, engine_word{c.state}));
}

INSTANTIATE_TEST_SUITE_P(States, hidden_states,
                         testing::Values(hidden_case{"ByTypeOfALinuxPrimary", false, 1, 1, true},
                                         hidden_case{"ByZeroedTypeOfAnNtfsPrimary", false, 2, 2, true},
                                         // The type bit: 0x17.
                                         hidden_case{"ByTypeOfAnNtfsPrimary", false, 2, 1, false},
                                         // Every EBR has the record.
                                         hidden_case{"ByTypeOfALinuxLogical", false, 5, 1, false},
                                         hidden_case{"ByZeroedTypeOfALinuxLogical", false, 5, 2, false},
                                         hidden_case{"ByTypeOfALinuxPrimaryUnderTheBootManager", true, 1, 1, false},
                                         hidden_case{"ByZeroedTypeOfAnNtfsPrimaryUnderTheBootManager", true, 2, 2,
                                                     false}),
                         [](const testing::TestParamInfo<hidden_case>& info) { return std::string(info.param.name); });

// A hidden primary of an MBR without the record keeps its state only under
// a FAT or NTFS type: another would be written visible.
struct retype_case {
  const char* name;
  uint8_t type;
  bool refused;
  friend void PrintTo(const retype_case& c, std::ostream* os) { *os << c.name; }
};

class hidden_retypes : public refusals, public testing::WithParamInterface<retype_case> {};

TEST_P(hidden_retypes, KeepTheHiddenStateTheTableCarries) {
  const retype_case& c = GetParam();
  make(two_primaries);
  select_partition(1, 2);
  engine_command(CMD_SET_HIDDEN, 1);
  ASSERT_EQ(api_error(), API_ERR_NONE);
  const engine_word entries = journal_count();
  engine_command(CMD_SET_TYPE, c.type);
  EXPECT_EQ(api_error(), c.refused ? API_ERR_TYPE_REFUSED : API_ERR_NONE);
  EXPECT_EQ(journal_count(), entries + (c.refused ? 0 : 1));
  const engine_word type = c.refused ? 0x07 : c.type;
  EXPECT_EQ(engine_query(QUERY_PARTITION_TYPE), type);
  commit();
  EXPECT_EQ(read_afresh(2), std::make_pair(type, engine_word{1}));
}

INSTANTIATE_TEST_SUITE_P(Types, hidden_retypes,
                         testing::Values(retype_case{"Linux", 0x83, true}, retype_case{"Fat32", 0x0B, false}),
                         [](const testing::TestParamInfo<retype_case>& info) { return std::string(info.param.name); });

// A FAT or NTFS type with the hiding bit is that type hidden, for every
// reader: the engine holds it so from the command on, as the next start
// reads the sector it writes (0x17 for NTFS, 0x1B for FAT32), on a Linux
// primary, an NTFS one and a Linux logical alike.
struct hiding_type_case {
  const char* name;
  uint32_t partition;
  uint8_t asked;
  uint8_t stored;  // in the entry's sector after the commit
  friend void PrintTo(const hiding_type_case& c, std::ostream* os) { *os << c.name; }
};

class hiding_types : public refusals, public testing::WithParamInterface<hiding_type_case> {};

TEST_P(hiding_types, AreThePlainTypeHidden) {
  const hiding_type_case& c = GetParam();
  make(two_primaries);
  select_partition(1, c.partition);
  const engine_word entries = journal_count();
  engine_command(CMD_SET_TYPE, c.asked);
  ASSERT_EQ(api_error(), API_ERR_NONE);
  EXPECT_EQ(journal_count(), entries + 1);
  const engine_word plain = c.asked & ~0x10u;
  EXPECT_EQ(engine_query(QUERY_PARTITION_TYPE), plain);
  EXPECT_EQ(engine_query(QUERY_HIDDEN_STATE), 1u);
  commit();
  const dump_table written = sfdisk_dump(image("disk.img"));
  const uint32_t start = c.partition == 1 ? 1024 : c.partition == 2 ? 2048 : 4128;
  const dump_partition* entry = dumped_at(written, start);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->type, c.stored);
  EXPECT_EQ(read_afresh(c.partition), std::make_pair(plain, engine_word{1}));
}

INSTANTIATE_TEST_SUITE_P(Types, hiding_types,
                         testing::Values(hiding_type_case{"HiddenNtfsOnALinuxPrimary", 1, 0x17, 0x17},
                                         hiding_type_case{"HiddenFat32OnAnNtfsPrimary", 2, 0x1B, 0x1B},
                                         hiding_type_case{"HiddenFat16OnALinuxLogical", 5, 0x16, 0x16}),
                         [](const testing::TestParamInfo<hiding_type_case>& info) {
                           return std::string(info.param.name);
                         });

// ------------------------------------------------------------------ refused commands and the commit

struct refused_case {
  const char* name;
  const char* layout;
  steps before;  // from no cursor object
  uint32_t code;
  engine_word argument;
  uint32_t refusal;
  // What the journal takes for it: nothing, or the end of the operation
  // that the refused command ended.
  engine_word entries;
  friend void PrintTo(const refused_case& c, std::ostream* os) { *os << c.name; }
};

class refused_commands : public refusals, public testing::WithParamInterface<std::tuple<refused_case, bool>> {};

// A refused command, then an accepted change: the commit writes the change
// and answers what it did, 0, or with the MBR failing 8, not the refused
// command's error. The refusal leaves the model's walk as it was before it,
// and so does a replay of the journal.
TEST_P(refused_commands, LeaveTheCommitItsOwnAnswer) {
  const auto& [c, mbr_fails] = GetParam();
  make(c.layout);
  const std::vector<walked> before = model_walk(disk_id(1));
  select_disk(1);
  run(c.before);
  const engine_word entries = journal_count();
  engine_command(c.code, c.argument);
  EXPECT_EQ(api_error(), c.refusal);
  EXPECT_EQ(journal_count(), entries + c.entries);
  EXPECT_EQ(model_walk(disk_id(1)), before);
  engine_command(CMD_REBUILD_PLAN, 1);
  EXPECT_EQ(model_walk(disk_id(1)), before);

  select_partition(1, 1);
  engine_command(CMD_SET_TYPE, 0x07);
  ASSERT_EQ(api_error(), API_ERR_NONE);
  if (mbr_fails) {
    ASSERT_TRUE(fk_test_add_bad_sectors(drive_index, 0, 0));
  }
  engine_commit();
  EXPECT_EQ(api_error(), mbr_fails ? API_ERR_EXEC_FAILED : API_ERR_NONE);
  EXPECT_EQ(journal_count(), 0u);
  if (mbr_fails) {
    EXPECT_TRUE(untouched("disk.img"));
    return;
  }
  const dump_table written = sfdisk_dump(image("disk.img"));
  const dump_partition* first = dumped_at(written, 1024);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->type, 0x07u);
  std::string verify;
  EXPECT_TRUE(sfdisk_verify(image("disk.img"), &verify)) << first_lines(verify);
  EXPECT_EQ(read_afresh(1).first, 0x07u);
}

const steps impossible_logical = {
    {CMD_PREPARE_CREATE, 0}, {CMD_OP_FS_KIND, 0}, {CMD_OP_PRIMARY, 0}, {CMD_OP_START, 2048}, {CMD_OP_SECTORS, 100000}};

INSTANTIATE_TEST_SUITE_P(
    Refusals, refused_commands,
    testing::Combine(testing::Values(refused_case{"AHiddenStateAboveTwo",
                                                  two_primaries,
                                                  {{CMD_SELECT_HOLDER_AT, 1024}},
                                                  CMD_SET_HIDDEN,
                                                  3,
                                                  API_ERR_TYPE_REFUSED,
                                                  0},
                                     // Its holder is the EBR: no partition.
                                     refused_case{"ADeletionOfTheExtendedPartition",
                                                  two_primaries,
                                                  {{CMD_SELECT_HOLDER_AT, 4096}},
                                                  CMD_DELETE,
                                                  0,
                                                  API_ERR_NO_HOLDER,
                                                  0},
                                     refused_case{"AFinishWithNoRegionForThePlan", two_primaries, impossible_logical,
                                                  CMD_FINISH, 0, API_ERR_NO_REGION, 1},
                                     // Every MBR entry taken: free space before the extended partition
                                     // takes neither a primary nor a logical partition.
                                     refused_case{"AFinishWithNoEntryForThePlan",
                                                  full_mbr,
                                                  {{CMD_SELECT_HOLDER_AT, 33},
                                                   {CMD_PREPARE_CREATE, 0},
                                                   {CMD_OP_FS_KIND, 0},
                                                   {CMD_OP_PRIMARY, 0},
                                                   {CMD_OP_START, 33},
                                                   {CMD_OP_SECTORS, 512}},
                                                  CMD_FINISH,
                                                  0,
                                                  API_ERR_NO_ROOM,
                                                  1},
                                     // A selection first finishes the operation prepared: that
                                     // failing, the cursor stays.
                                     refused_case{"ASelectionWhoseFinishFails", two_primaries, impossible_logical,
                                                  CMD_SELECT_HOLDER_AT, 1024, API_ERR_NO_REGION, 1}),
                     testing::Bool()),
    [](const testing::TestParamInfo<std::tuple<refused_case, bool>>& info) {
      return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "WhileTheMbrFails" : "");
    });

// ------------------------------------------------------------------ a refused plan over a damaged chain

// The first EBR links two tables. Once its own logical partition and the one
// of the first table it links are deleted, it holds nothing but the link to
// the other, and stays so. A creation whose plan has no region, refused at
// its finish, leaves the model as it was, and so does a replay.
TEST_F(refusals, ARefusedCreationLeavesAChainItFindsAsItWas) {
  write_sectors_image(image("disk.img"), damaged_disk_bytes, crafted_sectors(chain_with_two_links().tables));
  start({drive});
  for (uint32_t number : {5u, 5u}) {
    select_partition(1, number);
    engine_command(CMD_DELETE, 0);
    ASSERT_EQ(api_error(), API_ERR_NONE);
  }
  const std::vector<walked> before = model_walk(disk_id(1));
  select_disk(1);
  run({{CMD_SELECT_HOLDER_AT, 48691},
       {CMD_PREPARE_CREATE, 0},
       {CMD_OP_FS_KIND, 0},
       {CMD_OP_PRIMARY, 0},
       {CMD_OP_START, 48691},
       {CMD_OP_SECTORS, 27584}});
  engine_command(CMD_FINISH, 0);
  EXPECT_EQ(api_error(), API_ERR_NO_REGION);
  EXPECT_EQ(model_walk(disk_id(1)), before);
  engine_command(CMD_REBUILD_PLAN, 1);
  EXPECT_EQ(model_walk(disk_id(1)), before);
}

// ------------------------------------------------------------------ sector numbers past 32 bits

struct wide_case {
  const char* name;
  uint32_t code;
  engine_word argument;
  friend void PrintTo(const wide_case& c, std::ostream* os) { *os << c.name; }
};

class wide_sectors : public refusals, public testing::WithParamInterface<wide_case> {};

// A new primary planned at 8192 of 4096 sectors: a start or a count past
// 32 bits is refused (not taken modulo 2^32), leaves the plan as it was and
// is not journaled; the commit makes the partition planned before it.
TEST_P(wide_sectors, AreRefusedAndLeaveThePlan) {
  if (sizeof(engine_word) < 8) GTEST_SKIP() << "an argument word of 32 bits";
  const wide_case& c = GetParam();
  make("x1 : start=2048, size=2048, type=83\n");
  select_disk(1);
  run({{CMD_PREPARE_CREATE, 0},
       {CMD_OP_FS_KIND, 0},
       {CMD_OP_PRIMARY, 1},
       {CMD_OP_START, 8192},
       {CMD_OP_SECTORS, 4096}});
  ASSERT_EQ(api_error(), API_ERR_NONE);
  ASSERT_EQ(engine_query(QUERY_PLAN_START), 8192u);
  ASSERT_EQ(engine_query(QUERY_PLAN_SECTORS), 4096u);
  const engine_word entries = journal_count();
  engine_command(c.code, c.argument);
  EXPECT_EQ(api_error(), API_ERR_NO_REGION);
  EXPECT_EQ(journal_count(), entries);
  EXPECT_EQ(engine_query(QUERY_OP_START), 8192u);
  EXPECT_EQ(engine_query(QUERY_PLAN_START), 8192u);
  EXPECT_EQ(engine_query(QUERY_PLAN_SECTORS), 4096u);
  engine_command(CMD_FINISH, 0);
  ASSERT_EQ(api_error(), API_ERR_NONE);
  commit();
  const std::vector<seen_partition> made = {{1, 2048, 2048, 0x83}, {2, 8192, 4096, 0xBB}};
  EXPECT_EQ(dumped_partitions(image("disk.img")), made);
  restart({drive});
  EXPECT_EQ(model_partitions(disk_id(1)), made);
}

INSTANTIATE_TEST_SUITE_P(Arguments, wide_sectors,
                         testing::Values(wide_case{"AStart", CMD_OP_START, (engine_word{1} << 32) + 16384},
                                         wide_case{"ACount", CMD_OP_SECTORS, (engine_word{1} << 32) + 1024}),
                         [](const testing::TestParamInfo<wide_case>& info) { return std::string(info.param.name); });

// The boot-sector location a copy is told of is a sector number too.
TEST_F(refusals, AWideBootSectorLocationIsRefused) {
  if (sizeof(engine_word) < 8) GTEST_SKIP() << "an argument word of 32 bits";
  make("");
  engine_command(CMD_SET_LAST_WRITTEN_BOOT_LOCATION, 5000);
  engine_command(CMD_SET_LAST_WRITTEN_BOOT_LOCATION, (engine_word{1} << 32) + 6000);
  EXPECT_EQ(api_error(), API_ERR_NO_REGION);
  EXPECT_EQ(engine_query(QUERY_LAST_WRITTEN_BOOT_LOCATION), 5000u);
}

}  // namespace
