// Moves and resizes of partitions over 32 MiB images made by sfdisk on a
// drive of 16 heads and 32 sectors per track (a cylinder of 512 sectors),
// the journal on: what the planned state shows after the finish is what the
// commit writes and what a fresh start reads, the first logical partition of
// a chain included; a table that names a sector the data goes over is
// written before the data moves, so that a table write that fails leaves
// the old chain whole and the data where it was; and the same calls give
// the same plan in every build. What the commits leave is read back from
// the image's sectors, with sfdisk and with a fresh start.
#include "engine/local/frimlok_test_hooks.h"
#include "engine/support/crafted_tables.h"
#include "engine/support/operation_images.h"
#include "engine/support/sfdisk_images.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

// An extended partition holding two logical partitions; sfdisk puts the
// second one's EBR in the sector before it, 12831.
const char* const two_logicals =
    "x2 : start=10752, size=7680, type=5\n"
    "x5 : start=10784, size=1504, type=83\n"
    "x6 : start=12832, size=1504, type=83\n";
constexpr uint32_t first_logical = 10784, first_logical_size = 1504;

// Three logical partitions in an LBA extended partition, their EBRs at
// 2048, 6687 and 11295.
const char* const three_logicals =
    "x2 : start=2048, size=15360, type=f\n"
    "x5 : start=2080, size=4064, type=83\n"
    "x6 : start=6688, size=4064, type=83\n"
    "x7 : start=11296, size=4064, type=83\n";
constexpr uint32_t last_logical = 11296, last_logical_size = 4064;

const char* const one_primary = "x1 : start=512, size=2048, type=83\n";

class moved_partitions : public engine_operations {
 protected:
  // The image, with a FAT file system in the partition at start.
  void make(const std::string& script, uint32_t fat_start, uint32_t fat_sectors) {
    sfdisk_make(image("disk.img"), 32, script);
    mkfs_fat_at(image("disk.img"), fat_start, fat_sectors, 12);
    start_engine();
  }
  void start_engine() { start({"disk.img" + small_cylinders}); }

  // The model's regions (partitions, tables and free space) as its holder
  // walk lists them, without the unique ids: a fresh start gives the
  // partitions other ones.
  std::vector<walked> regions() const {
    std::vector<walked> walk = model_walk(disk_id(1));
    for (walked& h : walk) std::get<7>(h) = 0;
    return walk;
  }

  // The tables on the image hold the partitions, in a chain of those EBRs,
  // and keep every rule of MBR tables; a fresh start reads the regions the
  // model showed.
  void expect_on_image(const std::vector<seen_partition>& partitions, const std::vector<uint64_t>& chain,
                       const std::vector<walked>& shown) {
    const std::string path = image("disk.img");
    EXPECT_EQ(image_partitions(path), partitions);
    EXPECT_EQ(dumped_partitions(path), partitions);
    EXPECT_EQ(ebr_chain(path), chain);
    EXPECT_EQ(table_rule_breach(path), "");
    std::string verify;
    EXPECT_TRUE(sfdisk_verify(path, &verify)) << first_lines(verify);
    engine_.reset();
    start_engine();
    EXPECT_EQ(model_partitions(disk_id(1)), partitions);
    EXPECT_EQ(regions(), shown);
  }

  // The file system made at from before the engine started is at to now,
  // sector for sector.
  bool data_at(uint64_t to, uint64_t from, uint64_t count) const {
    return same_bytes(image("disk.img"), to * 512, saved("disk.img"), from * 512, count * 512) &&
           fsck_fat_at(image("disk.img"), to, count);
  }
};

// ------------------------------------------------------------------ the first logical partition

using parameter = operation_parameter;

struct first_logical_case {
  const char* name;
  std::vector<parameter> parameters;
  std::vector<seen_partition> result;
  std::vector<uint64_t> chain;
  uint32_t data_start;  // where the first logical partition's data is then
  friend void PrintTo(const first_logical_case& c, std::ostream* os) { *os << c.name; }
};

class first_logical_moves : public moved_partitions, public testing::WithParamInterface<first_logical_case> {};

// The first EBR of the chain is the one the extended partition starts with:
// the first logical partition's new form takes it again where it stays
// (a resize, or a move to where it is), and where the partition goes
// elsewhere, the first EBR takes the next one's partition.
TEST_P(first_logical_moves, AreWrittenAsPlanned) {
  const first_logical_case& c = GetParam();
  make(two_logicals, first_logical, first_logical_size);
  const std::vector<uint32_t> accepted(c.parameters.size() + 1, API_ERR_NONE);
  EXPECT_EQ(modify(5, c.parameters), accepted);
  engine_command(CMD_FINISH, 0);
  EXPECT_EQ(api_error(), API_ERR_NONE);
  EXPECT_EQ(model_partitions(disk_id(1)), c.result);
  const std::vector<walked> planned = regions();
  EXPECT_TRUE(untouched("disk.img"));

  commit();
  EXPECT_EQ(regions(), planned);
  EXPECT_TRUE(data_at(c.data_start, first_logical, first_logical_size));
  expect_on_image(c.result, c.chain, planned);
}

const std::vector<seen_partition> both_in_place = {{5, first_logical, first_logical_size, 0x83},
                                                   {6, 12832, 1504, 0x83}};

INSTANTIATE_TEST_SUITE_P(
    Changes, first_logical_moves,
    testing::Values(
        // The size it has, counted from its EBR: the tables stay as they are.
        first_logical_case{"ResizedToItsSize", {{CMD_OP_SECTORS, 1536}}, both_in_place, {10752, 12831}, first_logical},
        first_logical_case{"MovedToItsStart", {{CMD_OP_START, 10752}}, both_in_place, {10752, 12831}, first_logical},
        // Behind the second logical partition, which becomes the first.
        first_logical_case{"MovedBehindTheSecond",
                           {{CMD_OP_START, 14336}},
                           {{5, 12832, 1504, 0x83}, {6, 14368, first_logical_size, 0x83}},
                           {10752, 14336},
                           14368}),
    [](const testing::TestParamInfo<first_logical_case>& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ a failing table write

// How a sector fails the commit: its writes from the start (the check
// before the first write finds it), its writes once checked (its own write
// fails, after what went before it), or its reads and writes (a data sector
// the copy cannot read).
enum class failure { none, writes, writes_once_checked, reads_and_writes };

void fail_sector(failure how, uint32_t sector) {
  switch (how) {
    case failure::none: break;
    case failure::writes: ASSERT_TRUE(fk_test_fail_writes(first_drive_index, sector, sector, 0)); break;
    case failure::writes_once_checked: ASSERT_TRUE(fk_test_fail_writes(first_drive_index, sector, sector, 1)); break;
    case failure::reads_and_writes: ASSERT_TRUE(fk_test_add_bad_sectors(first_drive_index, sector, sector)); break;
  }
}

struct failing_case {
  const char* name;
  failure how;
  uint32_t sector;
  friend void PrintTo(const failing_case& c, std::ostream* os) { *os << c.name; }
};

class moves_over_their_table : public moved_partitions, public testing::WithParamInterface<failing_case> {};

// Logical 7 moves down into the cylinder before it: its data goes over its
// own EBR at 11295, which the EBR at 6687 links. The chain is written first
// (the new EBR at 10752, then the link to it), then the data moves. Should a
// table fail, or the data mover stop, the chain is as it was and the data
// where it was, the sectors the copy went over given back.
TEST_P(moves_over_their_table, WriteTheTablesFirst) {
  const failing_case& c = GetParam();
  make(three_logicals, last_logical, last_logical_size);
  const std::vector<seen_partition> before = model_partitions(disk_id(1));
  const std::vector<walked> regions_before = regions();
  std::vector<seen_partition> moved = before;
  moved.back().start = 10784;
  EXPECT_EQ(modify(7, {{CMD_OP_START, 10752}}), (std::vector<uint32_t>{API_ERR_NONE, API_ERR_NONE}));
  EXPECT_EQ(engine_query(QUERY_PLAN_START), 10752u);
  engine_command(CMD_FINISH, 0);
  EXPECT_EQ(api_error(), API_ERR_NONE);
  EXPECT_EQ(model_partitions(disk_id(1)), moved);
  const std::vector<walked> planned = regions();

  fail_sector(c.how, c.sector);
  engine_commit();
  const bool written = c.how == failure::none;
  EXPECT_EQ(api_error(), written ? API_ERR_NONE : API_ERR_EXEC_FAILED);
  // The model holds what the disk holds.
  EXPECT_EQ(regions(), written ? planned : regions_before);
  ASSERT_TRUE(fk_test_mend_sectors(first_drive_index));
  if (written) {
    EXPECT_TRUE(data_at(10784, last_logical, last_logical_size));
    expect_on_image(moved, {2048, 6687, 10752}, planned);
  } else {
    EXPECT_TRUE(same_bytes(image("disk.img"), (last_logical - 1) * 512, saved("disk.img"), (last_logical - 1) * 512,
                           (last_logical_size + 1) * 512));
    for (uint64_t table : {0, 2048, 6687})
      EXPECT_EQ(sector_of(image("disk.img"), table), sector_of(saved("disk.img"), table)) << table;
    expect_on_image(before, {2048, 6687, 11295}, regions_before);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Writes, moves_over_their_table,
    testing::Values(failing_case{"NoneFailing", failure::none, 0},
                    failing_case{"TheLinkToItFailing", failure::writes, 6687},
                    failing_case{"ItsNewTableFailing", failure::writes, 10752},
                    // The new EBR went through, then the link to it failed: the new
                    // EBR's sector gets back what it held.
                    failing_case{"TheLinkToItFailingOnceChecked", failure::writes_once_checked, 6687},
                    // The tables went through, then the data could not be read, or
                    // written: they are written back as they were, and what the copy
                    // wrote over its EBR gets back the EBR.
                    failing_case{"ItsDataUnreadable", failure::reads_and_writes, last_logical + 100},
                    failing_case{"ItsNewPlaceUnwritable", failure::writes, 10784 + 3000}),
    [](const testing::TestParamInfo<failing_case>& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ a move over its own sectors

// A partition that moves by less than its size goes over its own sectors,
// which its old entry names: the data moves first, then the tables, so
// that they name the new place once it holds the data. Where a new table
// lies among the sectors the data is read from (the EBR a primary made
// logical where it stands takes its first sector), that is the only order.
// Whatever sector fails, the commit leaves the partition where it was, with
// its data, and the tables as they were: the copy's sectors over the old
// place are copied back from the new one, the tables written get back what
// they held.
struct own_sectors_case {
  std::string name;
  const char* script;             // null: two_far_logicals
  uint32_t number, start, count;  // the partition, with a FAT file system
  std::vector<parameter> parameters;
  failure how;
  uint32_t failing;
  std::vector<seen_partition> result;  // once written
  uint32_t data_start;                 // where its data is then
  friend void PrintTo(const own_sectors_case& c, std::ostream* os) { *os << c.name; }
};

class moves_over_their_own_sectors : public moved_partitions, public testing::WithParamInterface<own_sectors_case> {};

// A chain no tool of ours writes: a primary at 2048 of 8192 sectors, and
// two logical partitions of 4096 sectors each 2048 sectors after its EBR,
// at 10240 and 20480.
const std::vector<crafted_table> two_far_logicals = {{0, {{0x83, 2048, 8192}, {0x05, 10240, 20480}}},
                                                     {10240, {{0x83, 2048, 4096}, {0x05, 10240, 6144}}},
                                                     {20480, {{0x83, 2048, 4096}}}};

TEST_P(moves_over_their_own_sectors, LeaveTheDataWhereTheDiskNamesIt) {
  const own_sectors_case& c = GetParam();
  if (c.script) {
    make(c.script, c.start, c.count);
  } else {
    write_sectors_image(image("disk.img"), 32u << 20, crafted_sectors(two_far_logicals));
    mkfs_fat_at(image("disk.img"), c.start, c.count, 12);
    start_engine();
  }
  const std::vector<seen_partition> before = model_partitions(disk_id(1));
  const std::vector<walked> regions_before = regions();
  const std::vector<uint64_t> chain_before = ebr_chain(image("disk.img"));
  const std::vector<uint32_t> accepted(c.parameters.size() + 1, API_ERR_NONE);
  EXPECT_EQ(modify(c.number, c.parameters), accepted);
  engine_command(CMD_FINISH, 0);
  ASSERT_EQ(api_error(), API_ERR_NONE);
  EXPECT_EQ(model_partitions(disk_id(1)), c.result);
  const std::vector<walked> planned = regions();

  fail_sector(c.how, c.failing);
  engine_commit();
  const bool moved = c.how == failure::none;
  EXPECT_EQ(api_error(), moved ? API_ERR_NONE : API_ERR_EXEC_FAILED);
  // The model holds what the disk holds: the partition where it was or
  // where it went, with its data there.
  EXPECT_EQ(regions(), moved ? planned : regions_before);
  ASSERT_TRUE(fk_test_mend_sectors(first_drive_index));
  EXPECT_TRUE(data_at(moved ? c.data_start : c.start, c.start, c.count));
  if (moved) {
    expect_on_image(c.result, ebr_chain(image("disk.img")), planned);
  } else {
    for (uint64_t table : chain_before)
      EXPECT_EQ(sector_of(image("disk.img"), table), sector_of(saved("disk.img"), table)) << table;
    EXPECT_EQ(sector_of(image("disk.img"), 0), sector_of(saved("disk.img"), 0));
    expect_on_image(before, chain_before, regions_before);
  }
}

// A primary partition of 4096 sectors at 8192, and a logical one sfdisk put
// a sector after its EBR, behind another logical partition.
const char* const primary_behind_free_space = "x1 : start=8192, size=4096, type=83\n";
const char* const primary_behind_an_extended =
    "x1 : start=2048, size=2048, type=83\n"
    "x2 : start=4096, size=8192, type=5\n"
    "x5 : start=4128, size=2048, type=83\n"
    "x3 : start=12288, size=4096, type=83\n";

const char* const primary_into_the_chain =
    "x2 : start=2048, size=8192, type=5\n"
    "x5 : start=2080, size=4064, type=83\n"
    "x1 : start=20480, size=2048, type=83\n";

// Each move once as planned and once with a sector failing.
std::vector<own_sectors_case> own_sectors_cases() {
  struct move {
    const char* name;
    const char* script;
    uint32_t number, start, count;
    std::vector<parameter> parameters;
    std::vector<seen_partition> result;
    uint32_t data_start;
    std::vector<std::pair<std::string, std::pair<failure, uint32_t>>> failures;
  };
  const std::vector<move> moves = {
      {"APrimaryMovedDown",
       primary_behind_free_space,
       1,
       8192,
       4096,
       {{CMD_OP_START, 6144}},
       {{1, 6144, 4096, 0x83}},
       6144,
       {{"WhileTheMbrFails", {failure::writes, 0}},
        {"WhileTheMbrFailsOnceChecked", {failure::writes_once_checked, 0}},
        {"WhileItsNewPlaceFails", {failure::writes, 6144 + 3000}},
        {"WhileItsDataFails", {failure::reads_and_writes, 8192 + 1000}}}},
      // Its new EBR at 12288, the partition 32 sectors on, to the end of
      // the cylinder it ended in.
      {"APrimaryMadeLogicalWhereItIs",
       primary_behind_an_extended,
       3,
       12288,
       4096,
       {{CMD_OP_PRIMARY, 0}},
       {{1, 2048, 2048, 0x83}, {5, 4128, 2048, 0x83}, {6, 12320, 4576, 0x83}},
       12320,
       {{"WhileItsNewTableFailsOnceChecked", {failure::writes_once_checked, 12288}},
        {"WhileTheLinkFailsOnceChecked", {failure::writes_once_checked, 4096}},
        {"WhileTheMbrFailsOnceChecked", {failure::writes_once_checked, 0}},
        {"WhileItsNewPlaceFails", {failure::writes, 12320 + 4000}}}},
      // The extended partition grows over the new EBR at 10240, and the
      // MBR lets go of the primary partition: the chain holds it first.
      {"APrimaryMovedIntoTheChain",
       primary_into_the_chain,
       1,
       20480,
       2048,
       {{CMD_OP_START, 10240}, {CMD_OP_PRIMARY, 0}},
       {{5, 2080, 4064, 0x83}, {6, 10272, 2528, 0x83}},
       10272,
       {{"WhileTheLinkFails", {failure::writes, 2048}},
        {"WhileTheLinkFailsOnceChecked", {failure::writes_once_checked, 2048}},
        {"WhileTheMbrFailsOnceChecked", {failure::writes_once_checked, 0}}}},
      // The partition moves down to 32 sectors after its EBR, which stays
      // and is written before the EBR that links it.
      {"ALogicalMovedWithinItsEbr",
       nullptr,
       6,
       22528,
       4096,
       {{CMD_OP_SECTORS, 6144}},
       {{1, 2048, 8192, 0x83}, {5, 12288, 4096, 0x83}, {6, 20512, 4576, 0x83}},
       20512,
       {{"WhileItFails", {failure::writes, 20480}},
        {"WhileItFailsOnceChecked", {failure::writes_once_checked, 20480}},
        {"WhileTheLinkToItFailsOnceChecked", {failure::writes_once_checked, 10240}}}},
  };
  std::vector<own_sectors_case> cases;
  for (const move& m : moves) {
    cases.push_back(
        {m.name, m.script, m.number, m.start, m.count, m.parameters, failure::none, 0, m.result, m.data_start});
    for (const auto& [name, f] : m.failures)
      cases.push_back({m.name + name, m.script, m.number, m.start, m.count, m.parameters, f.first, f.second, m.result,
                       m.data_start});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Writes, moves_over_their_own_sectors, testing::ValuesIn(own_sectors_cases()),
                         [](const testing::TestParamInfo<own_sectors_case>& info) { return info.param.name; });

// ------------------------------------------------------------------ a change beside a planned move

// While the move of logical 7 is planned, logical 5 takes another type: the
// tables the plan came from are not the ones it is taken out of any more. A
// parameter no plan can follow still puts logical 7 back where it is, beside
// the new type, and the next plan is made over those tables.
TEST_F(moved_partitions, AChangeBesideAPlannedMoveKeepsTheWayBack) {
  make(three_logicals, last_logical, last_logical_size);
  std::vector<seen_partition> expected = model_partitions(disk_id(1));
  expected.front().type = 0x07;
  EXPECT_EQ(modify(7, {{CMD_OP_START, 10752}}), (std::vector<uint32_t>{API_ERR_NONE, API_ERR_NONE}));
  select_partition(1, 5);
  engine_command(CMD_SET_TYPE, 0x07);
  ASSERT_EQ(api_error(), API_ERR_NONE);
  engine_command(CMD_OP_START, 10240);
  EXPECT_EQ(api_error(), API_ERR_NO_REGION);
  EXPECT_EQ(model_partitions(disk_id(1)), expected);
  engine_command(CMD_OP_START, 10752);
  EXPECT_EQ(api_error(), API_ERR_NONE);
  engine_command(CMD_FINISH, 0);
  EXPECT_EQ(api_error(), API_ERR_NONE);
  expected.back().start = 10784;
  EXPECT_EQ(model_partitions(disk_id(1)), expected);
  const std::vector<walked> planned = regions();

  commit();
  EXPECT_TRUE(data_at(10784, last_logical, last_logical_size));
  expect_on_image(expected, {2048, 6687, 10752}, planned);
}

// ------------------------------------------------------------------ the same plan in every build

// A resize, then a move of what the resize planned: the second operation's
// source is the partition the first one planned, and its figures (the data
// mover keeps a partition's size: the plan is 2048 sectors whatever is
// asked) hold through every parameter of the second.
TEST_F(moved_partitions, AMoveOfAPlannedResizeKeepsThePlannedSize) {
  make(one_primary, 512, 2048);
  EXPECT_EQ(modify(1, {{CMD_OP_SECTORS, 1543}}), (std::vector<uint32_t>{API_ERR_NONE, API_ERR_NONE}));
  EXPECT_EQ(engine_query(QUERY_PLAN_START), 512u);
  EXPECT_EQ(engine_query(QUERY_PLAN_SECTORS), 2048u);
  engine_command(CMD_FINISH, 0);
  EXPECT_EQ(modify(1, {{CMD_OP_START, 18944}}), (std::vector<uint32_t>{API_ERR_NONE, API_ERR_NONE}));
  EXPECT_EQ(engine_query(QUERY_PLAN_SECTORS), 2048u);
  engine_command(CMD_OP_SECTORS, 1074);
  EXPECT_EQ(api_error(), API_ERR_NONE);
  EXPECT_EQ(engine_query(QUERY_PLAN_START), 18944u);
  EXPECT_EQ(engine_query(QUERY_PLAN_SECTORS), 2048u);
  engine_command(CMD_FINISH, 0);
  EXPECT_EQ(api_error(), API_ERR_NONE);
  const std::vector<seen_partition> moved = {{1, 18944, 2048, 0x83}};
  EXPECT_EQ(model_partitions(disk_id(1)), moved);
  const std::vector<walked> planned = regions();

  commit();
  EXPECT_TRUE(data_at(18944, 512, 2048));
  expect_on_image(moved, {}, planned);
}

}  // namespace
