// The guard before every table write: a set of tables that breaks a rule of
// MBR tables is not written at all, whether a command acts at once (the
// journal off) or a commit writes it. The set is made by spoiling the
// model the moment the operation reports its step, just before it writes,
// one rule at a time: the command answers API_ERR_EXEC_FAILED, the image is
// as it was, and the model holds what the disk holds.
//
// And over damaged chains no tool writes (made sector by sector): what
// commands change there is written so that a fresh start reads the
// partitions the model held, breaking no rule the disk did not break
// already, where it broke it.
#include "engine/ptable/table_guard.h"

#include "engine/model/disk.h"
#include "engine/model/holder.h"
#include "engine/model/lookups.h"
#include "engine/ops/executor_callbacks.h"
#include "engine/ptable/tree_order.h"
#include "engine/support/crafted_tables.h"
#include "engine/support/operation_images.h"
#include "engine/support/sfdisk_images.h"

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Primaries on either side of an extended partition of two logical
// partitions, whose EBRs sfdisk puts at 4096 and 6687.
const char* const layout =
    "x1 : start=1024, size=1024, type=83\n"
    "x2 : start=4096, size=8192, type=5\n"
    "x3 : start=16384, size=2048, type=83\n"
    "x5 : start=4128, size=2048, type=83\n"
    "x6 : start=6688, size=2048, type=83\n";
constexpr uint32_t second_ebr = 6687;

// The entry of the disk's tree that describes the region at first, or null.
slot_record* entry_at(stddisk* disk, uint32_t first, bool table) {
  slot_record* found = nullptr;
  visit_tree_entries(disk, [&](const tree_entry& e) {
    if (e.region->first_sector != first || e.region->is_table() != table) return true;
    found = e.record;
    return false;
  });
  return found;
}

// Marks the table that holds the entry changed, as a planned change would.
void mark_planned(stddisk* disk, const slot_record* rec) {
  visit_tree_entries(disk, [&](const tree_entry& e) {
    if (e.record == rec) e.table->set_dirty(true);
    return e.record != rec;
  });
}

struct guard_case {
  const char* name;
  // Spoils the model of the disk; false when what it spoils is missing.
  bool (*spoil)(stddisk* disk);
  // The first rule the spoiled tree breaks.
  table_fault fault;
  friend void PrintTo(const guard_case& c, std::ostream* os) { *os << c.name; }
};

bool change_entry(stddisk* disk, uint32_t first, bool table, void (*change)(partition_entry& e)) {
  slot_record* rec = entry_at(disk, first, table);
  if (!rec) return false;
  change(rec->entry);
  mark_planned(disk, rec);
  return true;
}

const guard_case guard_cases[] = {
    // The third primary moved over the first.
    {"OverlappingMbrEntries",
     [](stddisk* d) { return change_entry(d, 16384, false, [](partition_entry& e) { e.set_relative_start(1536); }); },
     table_fault::overlapping_mbr_entries},
    // The third primary takes Linux's extended type.
    {"SecondExtendedEntry",
     [](stddisk* d) { return change_entry(d, 16384, false, [](partition_entry& e) { e.type = 0x85; }); },
     table_fault::second_extended_entry},
    // The first logical moved past the extended partition's end (12287).
    {"LogicalOutsideTheExtended",
     [](stddisk* d) { return change_entry(d, 4128, false, [](partition_entry& e) { e.set_relative_start(10000); }); },
     table_fault::outside_extended},
    // The third primary grown past the disk's end (65536 sectors).
    {"PrimaryPastTheDisksEnd",
     [](stddisk* d) { return change_entry(d, 16384, false, [](partition_entry& e) { e.set_sector_count(60000); }); },
     table_fault::past_disk_end},
    // The third primary takes a disk manager's type: a fresh start would
    // read the whole disk another way and find none of its partitions,
    // though the tables break no rule.
    {"ReadAnotherWay",
     [](stddisk* d) { return change_entry(d, 16384, false, [](partition_entry& e) { e.type = 0x42; }); },
     table_fault::none},
    // The first logical grown over the second EBR and the second logical.
    {"OverlappingPartitions",
     [](stddisk* d) { return change_entry(d, 4128, false, [](partition_entry& e) { e.set_sector_count(4000); }); },
     table_fault::overlapping_partitions},
    // The second EBR put where the first is: the first links itself (as
    // the walk then writes the link).
    {"ChainLinkingBack",
     [](stddisk* d) {
       slot_record* rec = entry_at(d, second_ebr, true);
       if (!rec) return false;
       rec->region->first_sector = 4096;
       rec->entry.set_relative_start(0);
       mark_planned(d, rec);
       return true;
     },
     table_fault::broken_chain},
};

// What the step callback spoils, at which step, and what the guard found
// then.
const guard_case* spoiling = nullptr;
uint32_t spoiled_disk = 0;
uint32_t steps_before_spoiling = 0;
bool spoiled = false;
table_fault found = table_fault::none;

int spoil_at_step(uint32_t) {
  stddisk* disk = find_disk_by_id(spoiled_disk);
  if (!spoiling || spoiled || !disk) return 0;
  if (steps_before_spoiling != 0) {
    --steps_before_spoiling;
    return 0;
  }
  spoiled = spoiling->spoil(disk);
  found = find_table_fault(disk->root_table());
  return 0;
}

struct guard_run {
  const char* name;
  uint32_t flags;
  bool commit;
  // The commit first writes a change of the third primary's type, which
  // stays on the disk.
  bool change_before = false;
  friend void PrintTo(const guard_run& r, std::ostream* os) { *os << r.name; }
};

class table_guard : public engine_operations, public testing::WithParamInterface<std::tuple<guard_case, guard_run>> {
 protected:
  void SetUp() override {
    spoiling = nullptr;
    steps_before_spoiling = 0;
    spoiled = false;
    found = table_fault::none;
    previous_ = set_operation_step_callback(spoil_at_step);
  }
  void TearDown() override {
    set_operation_step_callback(previous_);
    spoiling = nullptr;
    engine_operations::TearDown();
  }

 private:
  operation_step_callback_fn previous_ = nullptr;
};

TEST_P(table_guard, RefusesASetOfTablesThatBreaksARuleUnwritten) {
  const auto& [c, run] = GetParam();
  sfdisk_make(image("disk.img"), 32, layout);
  start({"disk.img?heads=16&spt=32"}, run.flags);
  std::vector<seen_partition> kept = model_partitions(disk_id(1));
  ASSERT_EQ(kept, dumped_partitions(image("disk.img")));
  spoiled_disk = disk_id(1);
  spoiling = &c;
  if (run.change_before) {
    select_partition(1, 3);
    engine_command(CMD_SET_TYPE, 0x82);
    steps_before_spoiling = 1;
    for (seen_partition& p : kept)
      if (p.number == 3) p.type = 0x82;
  }

  // A change that writes the MBR.
  select_partition(1, 1);
  engine_command(CMD_SET_TYPE, 0x07);
  if (run.commit) {
    EXPECT_EQ(api_error(), API_ERR_NONE);
    engine_commit();
  }
  EXPECT_EQ(api_error(), API_ERR_EXEC_FAILED);
  ASSERT_TRUE(spoiled);
  EXPECT_EQ(found, c.fault);
  EXPECT_TRUE(run.change_before || untouched("disk.img"));
  EXPECT_EQ(dumped_partitions(image("disk.img")), kept);
  EXPECT_EQ(model_partitions(disk_id(1)), kept);

  // The model being the disk's again, the next change is written.
  spoiling = nullptr;
  select_partition(1, 1);
  engine_command(CMD_SET_TYPE, 0x07);
  if (run.commit) engine_commit();
  EXPECT_EQ(api_error(), API_ERR_NONE);
  EXPECT_EQ(model_partitions(disk_id(1)), dumped_partitions(image("disk.img")));
  EXPECT_EQ(dumped_partitions(image("disk.img")).front().type, 0x07u);
}

INSTANTIATE_TEST_SUITE_P(Rules, table_guard,
                         testing::Combine(testing::ValuesIn(guard_cases),
                                          testing::Values(guard_run{"AtOnce", 3, false},
                                                          guard_run{"AtTheCommit", 3 | START_KEEP_JOURNAL, true},
                                                          guard_run{"AtTheCommitAfterAWrittenChange",
                                                                    3 | START_KEEP_JOURNAL, true, true})),
                         [](const testing::TestParamInfo<std::tuple<guard_case, guard_run>>& info) {
                           return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
                         });

// ------------------------------------------------------------------ damaged chains

class damaged_chains;

struct damage_case {
  const char* name;
  const damaged_chain& (*chain)();
  void (*change)(damaged_chains& test);
  // The partitions a fresh start reads once the change is on the disk.
  std::vector<seen_partition> partitions;
  friend void PrintTo(const damage_case& c, std::ostream* os) { *os << c.name; }
};

class damaged_chains : public engine_operations, public testing::WithParamInterface<std::tuple<damage_case, uint32_t>> {
 public:
  void delete_partition(uint32_t number) {
    select_partition(1, number);
    engine_command(CMD_DELETE, 0);
    EXPECT_EQ(api_error(), API_ERR_NONE) << "deleting " << number;
  }
  void set_type(uint32_t number, uint8_t type) {
    select_partition(1, number);
    engine_command(CMD_SET_TYPE, type);
    EXPECT_EQ(api_error(), API_ERR_NONE) << "the type of " << number;
  }
};

const damage_case damage_cases[] = {
    // Taken out of the chain, the middle EBR is still named by the link
    // that looped back to it; that link goes, and the chain ends at the
    // last EBR.
    {"DeletingTheMiddleLogicalOfALoopingChain",
     looping_chain,
     [](damaged_chains& t) { t.delete_partition(6); },
     {{1, 2048, 8192, 0x83}, {5, 12288, 4096, 0x83}, {6, 32768, 4096, 0x83}}},
    {"DeletingTheFirstLogicalOfALoopingChain",
     looping_chain,
     [](damaged_chains& t) { t.delete_partition(5); },
     {{1, 2048, 8192, 0x83}, {5, 22528, 4096, 0x83}, {6, 32768, 4096, 0x83}}},
    // The first write of the disk's tables takes the looping link out too.
    {"ChangingThePrimaryBesideALoopingChain",
     looping_chain,
     [](damaged_chains& t) { t.set_type(1, 0x07); },
     {{1, 2048, 8192, 0x07}, {5, 12288, 4096, 0x83}, {6, 22528, 4096, 0x83}, {7, 32768, 4096, 0x83}}},
    // The extended partition keeps the end it has: the logical partition
    // past the disk's end tells nothing of it.
    {"ChangingThePrimaryBesideALogicalPastTheDisksEnd",
     logical_past_the_end,
     [](damaged_chains& t) { t.set_type(1, 0x07); },
     {{1, 2048, 8192, 0x07}, {5, 12288, 0xFFFFFFFFu, 0x83}}},
    {"DeletingTheLogicalPastTheDisksEnd",
     logical_past_the_end,
     [](damaged_chains& t) {
       t.delete_partition(5);
       t.set_type(1, 0x07);
     },
     {{1, 2048, 8192, 0x07}}},
    // Grown over the primary behind it, the extended partition would cover
    // the EBR linked outside it; it keeps its end instead.
    {"DeletingTheLogicalBeforeALinkOutsideTheExtended",
     chain_linking_outside,
     [](damaged_chains& t) {
       t.delete_partition(5);
       t.set_type(1, 0x07);
     },
     {{1, 2048, 8192, 0x07}, {5, 43008, 4096, 0x83}, {3, 32768, 4096, 0x83}}},
};

TEST_P(damaged_chains, ChangesAreReadAgainAsTheModelHeldThem) {
  const auto& [c, flags] = GetParam();
  const std::string path = image("disk.img");
  write_sectors_image(path, damaged_disk_bytes, crafted_sectors(c.chain().tables));
  const std::vector<std::string> damage = table_rule_breaches(path);
  const std::string drive = "disk.img?heads=16&spt=32";
  start({drive}, flags);
  c.change(*this);
  if (flags & START_KEEP_JOURNAL) commit();
  EXPECT_EQ(api_error(), API_ERR_NONE);

  std::vector<seen_partition> expected = c.partitions;
  std::sort(expected.begin(), expected.end(),
            [](const seen_partition& a, const seen_partition& b) { return a.start < b.start; });
  EXPECT_EQ(model_partitions(disk_id(1)), expected);
  const std::vector<std::string> breaches = table_rule_breaches(path);
  for (const std::string& breach : breaches) EXPECT_TRUE(std::count(damage.begin(), damage.end(), breach)) << breach;
  if (breaches.empty()) {
    std::string verify;
    EXPECT_TRUE(sfdisk_verify(path, &verify)) << first_lines(verify);
    EXPECT_EQ(dumped_partitions(path), expected);
  }
  engine_.reset();
  start({drive}, flags);
  EXPECT_EQ(model_partitions(disk_id(1)), expected) << "started again";
}

INSTANTIATE_TEST_SUITE_P(Chains, damaged_chains,
                         testing::Combine(testing::ValuesIn(damage_cases),
                                          testing::Values(uint32_t(3), uint32_t(3 | START_KEEP_JOURNAL))),
                         [](const testing::TestParamInfo<std::tuple<damage_case, uint32_t>>& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) & START_KEEP_JOURNAL ? "AtTheCommit" : "AtOnce");
                         });

}  // namespace
