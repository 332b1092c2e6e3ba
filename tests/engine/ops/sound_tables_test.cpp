// What the commands plan keeps the tables sound, over 32 MiB images made by
// sfdisk on a drive of 16 heads and 32 sectors per track (a cylinder of 512
// sectors), the journal on: a logical partition goes only where the
// extended partition, grown to hold it, holds no primary, and a primary
// never inside the extended partition (where the region allows only the
// other kind, the plan takes that kind); no partition takes a type that
// changes how the whole disk is read; a creation, move or resize refused
// at its finish leaves the model as it was before it began; and a table
// that names a sector is written before the sector is cleared. What the
// commits leave is read back with sfdisk and checked
// against the rules every reader of the tables relies on.
#include "engine/local/frimlok_test_hooks.h"
#include "engine/support/operation_images.h"
#include "engine/support/sfdisk_images.h"

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A primary partition before the extended partition, with free space before
// it.
const char* const primary_before_extended =
    "x1 : start=1024, size=1024, type=83\n"
    "x2 : start=4096, size=4096, type=5\n"
    "x5 : start=4128, size=2048, type=83\n";

// Two primaries behind an extended partition of three logicals, with a
// cylinder of free space between the second logical and the third.
const char* const primaries_behind_extended =
    "x1 : start=16896, size=4096, type=82\n"
    "x2 : start=22528, size=4096, type=82\n"
    "x3 : start=2048, size=13312, type=f\n"
    "x5 : start=2560, size=1536, type=83\n"
    "x6 : start=4640, size=4064, type=83\n"
    "x7 : start=9248, size=4064, type=83\n";

bool is_logical(const dump_partition& p) { return p.number >= 5; }

class sound_tables : public engine_operations {
 protected:
  void make(const std::string& script, uint32_t flags = 3 | START_KEEP_JOURNAL) {
    sfdisk_make(image("disk.img"), 32, script);
    start({"disk.img" + small_cylinders}, flags);
  }

  // Prepares a new partition in the free region that holds sector at: of
  // the kind asked for, from start, of count sectors.
  void plan_new(uint32_t at, bool primary, uint32_t start, uint32_t count) {
    select_at(1, at);
    ASSERT_EQ(engine_query(QUERY_IS_FREE), 1u);
    engine_command(CMD_PREPARE_CREATE, 0);
    engine_command(CMD_OP_FS_KIND, 0);
    engine_command(CMD_OP_PRIMARY, primary ? 1 : 0);
    engine_command(CMD_OP_START, start);
    engine_command(CMD_OP_SECTORS, count);
  }

  // The image keeps every rule, sfdisk finds no fault, and every logical
  // partition sfdisk listed before is listed still.
  void expect_sound() {
    engine_.reset();
    const std::string path = image("disk.img");
    EXPECT_EQ(table_rule_breach(path), "");
    std::string verify;
    EXPECT_TRUE(sfdisk_verify(path, &verify)) << first_lines(verify);
    const dump_table now = sfdisk_dump(path);
    for (const dump_partition& p : sfdisk_dump(saved("disk.img")).partitions) {
      if (!is_logical(p)) continue;
      EXPECT_NE(dumped_at(now, p.start), nullptr) << "logical " << p.start;
    }
  }
};

// ------------------------------------------------------------------ where a new partition goes

// Where the free region takes only one kind of partition, the plan makes
// that kind, whichever was asked for.
struct forced_case {
  const char* name;
  const char* layout;
  uint32_t start, count;  // asked for, in the free region holding start
  bool asked_primary;
  uint32_t made_start, made_size;          // the partition made
  uint32_t extended_start, extended_size;  // the extended partition, as it was
  friend void PrintTo(const forced_case& c, std::ostream* os) { *os << c.name; }
};

class forced_kinds : public sound_tables, public testing::WithParamInterface<forced_case> {};

TEST_P(forced_kinds, MakeTheKindTheRegionTakes) {
  const forced_case& c = GetParam();
  make(c.layout);
  plan_new(c.start, c.asked_primary, c.start, c.count);
  ASSERT_EQ(api_error(), API_ERR_NONE);
  EXPECT_EQ(engine_query(QUERY_PLAN_KIND_FORCED), 1u);
  EXPECT_EQ(engine_query(QUERY_IS_PRIMARY), c.asked_primary ? 0u : 1u);
  engine_command(CMD_FINISH, 0);
  EXPECT_EQ(api_error(), API_ERR_NONE);
  commit();
  const dump_table now = sfdisk_dump(image("disk.img"));
  const dump_partition* made = dumped_at(now, c.made_start);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->size, c.made_size);
  EXPECT_EQ(is_logical(*made), c.asked_primary);
  const dump_partition* extended = dumped_at(now, c.extended_start);
  ASSERT_NE(extended, nullptr);
  EXPECT_EQ(extended->size, c.extended_size);
  expect_sound();
}

INSTANTIATE_TEST_SUITE_P(Regions, forced_kinds,
                         testing::Values(
                             // Free space before a primary that lies before the extended
                             // partition takes no logical partition: the extended partition would
                             // have to grow around the primary.
                             forced_case{"ALogicalBeforeAPrimaryBeforeTheExtended", primary_before_extended, 33, 512,
                                         false, 512, 512, 4096, 4096},
                             // Free space between two logical partitions lies inside the extended
                             // partition: the MBR keeps its fourth entry empty.
                             forced_case{"APrimaryBetweenTwoLogicals", primaries_behind_extended, 9141, 75, true,
                                         8704 + 32, 512 - 32, 2048, 13312}),
                         [](const testing::TestParamInfo<forced_case>& info) { return std::string(info.param.name); });

// With every MBR entry taken, that region takes no partition at all: the
// creation is refused and nothing changes; the commit, which does nothing,
// answers so.
TEST_F(sound_tables, ALogicalThatWouldTakeAPrimaryIntoTheExtendedIsRefusedWhenNoPrimaryFits) {
  make(full_mbr);
  const std::vector<seen_partition> before = model_partitions(disk_id(1));
  plan_new(33, false, 33, 512);
  EXPECT_EQ(api_error(), API_ERR_NO_ROOM);
  engine_command(CMD_FINISH, 0);
  EXPECT_EQ(api_error(), API_ERR_NO_ROOM);
  EXPECT_EQ(model_partitions(disk_id(1)), before);
  engine_commit();
  EXPECT_EQ(api_error(), API_ERR_NONE);
  EXPECT_TRUE(untouched("disk.img"));
  EXPECT_EQ(model_partitions(disk_id(1)), before);
}

// ------------------------------------------------------------------ types that change how the disk is read

struct type_case {
  const char* name;
  uint32_t partition;
  uint8_t type;
  friend void PrintTo(const type_case& c, std::ostream* os) { *os << c.name; }
};

class disk_reading_types : public sound_tables, public testing::WithParamInterface<type_case> {};

// Refused, the command is not journaled either, and the commit writes
// nothing: no second extended entry in the MBR, no second link in an EBR,
// no overlay or GPT entry that would have the next start read the disk as
// holding no partition of its own (or, for type 0x55, its tables from
// sector 1). The next start reads every partition as before.
TEST_P(disk_reading_types, AreRefusedOnEveryPartition) {
  const type_case& c = GetParam();
  make(primary_before_extended);
  const std::vector<seen_partition> before = model_partitions(disk_id(1));
  select_partition(1, c.partition);
  const engine_word entries = engine_query(QUERY_JOURNAL_COUNT);
  engine_command(CMD_SET_TYPE, c.type);
  EXPECT_EQ(api_error(), API_ERR_TYPE_REFUSED);
  EXPECT_EQ(engine_query(QUERY_JOURNAL_COUNT), entries);
  EXPECT_NE(engine_query(QUERY_PARTITION_TYPE), c.type);
  commit();
  EXPECT_TRUE(untouched("disk.img"));
  expect_sound();
  restart({"disk.img" + small_cylinders});
  select_disk(1);
  EXPECT_EQ(engine_query(QUERY_DISK_OVERLAY_TYPE), 0u);
  EXPECT_EQ(model_partitions(disk_id(1)), before);
}

INSTANTIATE_TEST_SUITE_P(Types, disk_reading_types,
                         testing::Values(type_case{"ChsOnAPrimary", 1, 0x05}, type_case{"LbaOnAPrimary", 1, 0x0F},
                                         type_case{"LinuxOnAPrimary", 1, 0x85}, type_case{"ChsOnALogical", 5, 0x05},
                                         type_case{"LbaOnALogical", 5, 0x0F}, type_case{"LinuxOnALogical", 5, 0x85},
                                         // A dynamic disk: the next start shows free space only.
                                         type_case{"DynamicOnAPrimary", 1, 0x42},
                                         type_case{"BootOverlayOnAPrimary", 1, 0x44},
                                         type_case{"DiskOverlayOnAPrimary", 1, 0x54},
                                         // Its tables read from sector 1, which holds none.
                                         type_case{"RelocatingOverlayOnAPrimary", 1, 0x55},
                                         // A disk the engine never changes again.
                                         type_case{"GptGuardOnAPrimary", 1, 0xEE},
                                         type_case{"RelocatingOverlayOnALogical", 5, 0x55}),
                         [](const testing::TestParamInfo<type_case>& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ an operation refused at its finish

// Three logical partitions in an LBA extended partition, their EBRs at
// 2048, 6687 and 11295.
const char* const three_logicals =
    "x2 : start=2048, size=15360, type=f\n"
    "x5 : start=2080, size=4064, type=83\n"
    "x6 : start=6688, size=4064, type=83\n"
    "x7 : start=11296, size=4064, type=83\n";

// The planned state shows the planned partition of a creation from its
// first plan on, and a move or resize as soon as a parameter gives it a
// plan; a later parameter that no plan can follow takes it out again with
// every change it made (an EBR made or moved for it, the extended
// partition's growth or type), and the finish refuses the operation.
struct refused_case {
  const char* name;
  const char* layout;
  uint32_t partition;                                     // moved or resized; 0: a creation
  std::vector<std::pair<uint32_t, uint32_t>> parameters;  // a creation's after CMD_OP_FS_KIND 0
  uint32_t refusal;
  friend void PrintTo(const refused_case& c, std::ostream* os) { *os << c.name; }
};

class refused_finishes : public sound_tables, public testing::WithParamInterface<refused_case> {};

TEST_P(refused_finishes, LeaveTheModelAsItWasBeforeTheOperationBegan) {
  const refused_case& c = GetParam();
  make(c.layout);
  const std::vector<walked> before = model_walk(disk_id(1));
  if (c.partition) {
    select_partition(1, c.partition);
    engine_command(CMD_PREPARE_MODIFY, 0);
  } else {
    select_disk(1);
    engine_command(CMD_PREPARE_CREATE, 0);
    engine_command(CMD_OP_FS_KIND, 0);
  }
  ASSERT_EQ(api_error(), API_ERR_NONE);
  bool shown = false;
  for (const auto& [code, argument] : c.parameters) {
    engine_command(code, argument);
    if (api_error() == API_ERR_NONE) shown = shown || model_walk(disk_id(1)) != before;
  }
  ASSERT_TRUE(shown) << "a parameter the plan follows, shown in the planned state";
  EXPECT_EQ(api_error(), c.refusal) << "the last parameter";
  EXPECT_EQ(model_walk(disk_id(1)), before);
  engine_command(CMD_FINISH, 0);
  EXPECT_EQ(api_error(), c.refusal);
  EXPECT_EQ(model_walk(disk_id(1)), before);
  engine_commit();
  EXPECT_TRUE(untouched("disk.img"));
  EXPECT_EQ(model_walk(disk_id(1)), before);
}

INSTANTIATE_TEST_SUITE_P(
    Finishes, refused_finishes,
    testing::Values(
        // A primary from 512: the planned logical in the free space behind
        // it makes the extended partition; at 1 of 512 sectors no region
        // holds it.
        refused_case{"OverTheStartOfTheDisk",
                     "x1 : start=512, size=512, type=83\n",
                     0,
                     {{CMD_OP_PRIMARY, 0}, {CMD_OP_START, 1}, {CMD_OP_SECTORS, 512}},
                     API_ERR_NO_REGION},
        // The planned logical first grows the extended partition at its end,
        // then moves its start down to the free space before it (a new first
        // EBR); then it asks for more than that space holds.
        refused_case{"AfterTheExtendedStartMovedDown",
                     primary_before_extended,
                     0,
                     {{CMD_OP_PRIMARY, 0}, {CMD_OP_START, 2048}, {CMD_OP_SECTORS, 100000}},
                     API_ERR_NO_REGION},
        // The last logical partition moves down into the cylinder before it
        // (its EBR with it, the extended partition taking the CHS type),
        // then asks for more than the disk holds.
        refused_case{
            "AMovedLogical", three_logicals, 7, {{CMD_OP_START, 10752}, {CMD_OP_SECTORS, 131040}}, API_ERR_NO_REGION},
        refused_case{"AMovedPrimary",
                     "x1 : start=512, size=2048, type=83\n",
                     1,
                     {{CMD_OP_START, 18944}, {CMD_OP_SECTORS, 131040}},
                     API_ERR_NO_REGION}),
    [](const testing::TestParamInfo<refused_case>& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ the order of the writes

// sfdisk makes an extended partition with no logical partition: its EBR
// holds nothing, and the model counts its space as free.
const char* const empty_extended =
    "x1 : start=1024, size=1024, type=83\n"
    "x2 : start=4096, size=8192, type=5\n";

// A primary made over the empty extended partition begins at its EBR's
// sector, which the new partition's first sectors are cleared over. The MBR,
// whose extended entry names that sector, is written first: should it fail,
// nothing is cleared, and the MBR names a sector that still holds a table.
TEST_F(sound_tables, ATableIsWrittenBeforeTheSectorItNamesIsCleared) {
  make(empty_extended);
  ASSERT_EQ(ebr_chain(image("disk.img")), std::vector<uint64_t>{4096});
  plan_new(4096, true, 4096, 4096);
  ASSERT_EQ(api_error(), API_ERR_NONE);
  ASSERT_EQ(engine_query(QUERY_PLAN_START), 4096u);
  engine_command(CMD_FINISH, 0);
  ASSERT_TRUE(fk_test_add_bad_sectors(first_drive_index, 0, 0));
  engine_commit();
  EXPECT_EQ(api_error(), API_ERR_EXEC_FAILED);
  engine_.reset();
  const std::string path = image("disk.img");
  EXPECT_EQ(ebr_chain(path), std::vector<uint64_t>{4096});
  EXPECT_EQ(sector_of(path, 4096), sector_of(saved("disk.img"), 4096));
  expect_sound();
}

}  // namespace
