// Starting, stopping and committing the engine over image drives, checked
// against what sfdisk prints about the images.
#include "engine/local/frimlok_test_hooks.h"
#include "engine/model/computer.h"
#include "engine/ops/engine.h"
#include "engine/ops/executor_callbacks.h"
#include "engine/ptable/ordered_list.h"
#include "engine/ptable/partition_types.h"
#include "engine/support/image_engine.h"
#include "engine/support/sfdisk_images.h"
#include "engine/support/tool_run.h"
#include "engine/support/walked_image.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr uint64_t cylinder = 255 * 63;

// Walks the global computer list from nullptr until next_computer returns null. This counts the
// computers the engine holds at that moment, so tests can check that a stop or restart released
// them.
uint32_t computer_count() {
  uint32_t n = 0;
  for (da_computer* c = next_computer(nullptr, nullptr); c; c = next_computer(c, nullptr)) ++n;
  return n;
}

// Half-open ranges [start, start+count). Ranges that only touch do not overlap: 10+5 against 15+3
// gives 10 < 18 but not 15 < 15, so the answer is false.
bool overlaps(uint64_t a_start, uint64_t a_count, uint64_t b_start, uint64_t b_count) {
  return a_start < b_start + b_count && b_start < a_start + a_count;
}

// ------------------------------------------------------------------ the model of a started engine

struct layout_case {
  // Printed by PrintTo and used as the instantiated test's name, so it must be a valid test-name
  // identifier.
  const char* name;
  uint32_t size_mib;
  // Script fed to sfdisk to lay out the image.
  const char* script;
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const layout_case& c, std::ostream* os) { *os << c.name; }

class engine_start_layouts : public testing::TestWithParam<layout_case> {};

// Builds an image with sfdisk, starts the engine over it and checks that the engine's holder walk
// agrees with sfdisk's own dump: disk facts, partitions in order, extended partitions as tables,
// and free regions.
TEST_P(engine_start_layouts, HolderWalkShowsWhatSfdiskDumps) {
  const layout_case& c = GetParam();
  tool_temp_dir dir;
  const std::string path = dir.file("disk.img");
  sfdisk_make(path, c.size_mib, c.script);
  const dump_table dump = sfdisk_dump(path);
  // Without a dump there is nothing to compare against, so the test stops here.
  ASSERT_TRUE(dump.ok);

  engine_over_images engine(path);
  // Only one image is handed to the engine, so exactly one disk is expected.
  ASSERT_EQ(engine_query(QUERY_DISK_COUNT), 1u);
  // Disks are selected by position here; with one disk it sits at position 1.
  engine_command(CMD_SELECT_DISK_AT, 1);
  const uint32_t disk_id = uint32_t(engine_query(QUERY_DISK_ID));
  ASSERT_NE(disk_id, 0u);
  // For 100 MiB: 100*1024*1024/512 = 204800 sectors, so the last sector is 204799.
  EXPECT_EQ(engine_query(QUERY_DISK_LAST_SECTOR), uint64_t(c.size_mib) * 1024 * 1024 / 512 - 1);
  EXPECT_EQ(engine_query(QUERY_SECTOR_SIZE), 512u);
  // The disk signature the engine reads must equal sfdisk's label-id.
  EXPECT_EQ(engine_query(QUERY_DISK_SIGNATURE), dump.label_id);
  // Zero for these plain sfdisk images.
  EXPECT_EQ(engine_query(QUERY_DISK_OVERLAY_TYPE), 0u);

  // The walk must start with the root table at sector 0. Holders must come in non-decreasing start
  // order; equal starts are allowed.
  const std::vector<queried_holder> walk = walk_disk_holders(disk_id);
  ASSERT_FALSE(walk.empty());
  EXPECT_TRUE(walk.front().root_table);
  EXPECT_EQ(walk.front().start, 0u);
  for (size_t i = 1; i < walk.size(); ++i) EXPECT_LE(walk[i - 1].start, walk[i].start) << i;

  std::vector<dump_partition> expected, seen;
  std::vector<const dump_partition*> containers;
  // Extended-type entries are set aside as containers; every other entry, primary or logical, is
  // expected to appear as a partition holder. The vectors are compared in order, so the walk must
  // list partitions in the order sfdisk dumps them.
  for (const dump_partition& p : dump.partitions) {
    if (is_extended_type(uint8_t(p.type)))
      containers.push_back(&p);
    else
      expected.push_back(p);
  }
  for (const queried_holder& h : walk) {
    if (!h.partition) continue;
    // Holders are converted to dump_partition so that the comparison uses the same fields and
    // equality as sfdisk's dump.
    seen.push_back(dump_partition{h.number, h.start, h.sectors, h.type, h.active});
  }
  EXPECT_EQ(seen, expected);

  // The extended partition is, to the engine, the table at its start.
  for (const dump_partition* container : containers)
    EXPECT_TRUE(std::any_of(walk.begin(), walk.end(),
                            [&](const queried_holder& h) { return h.table && h.start == container->start; }))
        << "no table at " << container->start;

  // Free regions lie outside every partition, and every unpartitioned area
  // sfdisk finds that spans whole cylinders holds exactly one of them.
  std::vector<const queried_holder*> free_regions;
  // Free regions are gathered once and used by both checks below.
  for (const queried_holder& h : walk)
    if (h.free) free_regions.push_back(&h);
  // Free regions are checked only against non-extended partitions, because free space may lie
  // inside an extended partition.
  for (const queried_holder* f : free_regions)
    for (const dump_partition& p : expected)
      EXPECT_FALSE(overlaps(f->start, f->sectors, p.start, p.size)) << f->start << " in " << p.start;
  // Each free area at least two cylinders long must meet exactly one engine free region: zero
  // would mean the engine missed it, two would mean it split the area.
  for (const free_area& a : sfdisk_free_areas(path)) {
    // sfdisk's end is inclusive, hence +1. Small alignment gaps are skipped, such as the 2048
    // sectors before a first partition (2048 < 32130).
    if (a.end - a.start + 1 < 2 * cylinder) continue;
    const auto inside = std::count_if(free_regions.begin(), free_regions.end(), [&](const queried_holder* f) {
      return overlaps(f->start, f->sectors, a.start, a.end - a.start + 1);
    });
    EXPECT_EQ(inside, 1) << a.start << ".." << a.end;
  }
}

// In FourPrimariesFillingTheDisk, 48 MiB is 98304 sectors, and the last partition ends at
// 63488+34816 = 98304, so no large free area is left. EmptyTable gives an empty expected list, yet
// the walk must still hold the root table.
INSTANTIATE_TEST_SUITE_P(Layouts, engine_start_layouts,
                         testing::Values(layout_case{"TwoPrimariesExtendedThreeLogicals", 100, standard_layout},
                                         layout_case{"SparseSlotsLbaExtended", 64,
                                                     "label-id: 0x0badcafe\n"
                                                     "x2 : start=2048, size=8192, type=c\n"
                                                     "x4 : start=10240, size=61440, type=f\n"
                                                     "x5 : start=12288, size=8192, type=b\n"
                                                     "x6 : start=22528, size=8192, type=83\n"},
                                         layout_case{"FourPrimariesFillingTheDisk", 48,
                                                     "label-id: 0x12345678\n"
                                                     "start=2048, size=20480, type=83\n"
                                                     "start=22528, size=20480, type=7, bootable\n"
                                                     "start=43008, size=20480, type=e\n"
                                                     "start=63488, size=34816, type=82\n"},
                                         layout_case{"EmptyTable", 32, "label-id: 0x00000001\n"}),
                         [](const testing::TestParamInfo<layout_case>& info) { return std::string(info.param.name); });

// A 3 TiB sparse image is 3*2^31 = 6442450944 sectors, more than 2^32. Sector 0 gets a single
// active (0x80) entry of type 0x83 at 2048, sized 0x80000000 sectors (1 TiB).
TEST(engine_start_large, SparseThreeTebibyteDiskStartsWithItsLastSectorCapped) {
  tool_temp_dir dir;
  const std::string path = dir.file("big.img");
  ASSERT_EQ(run_tool({"truncate", "-s", "3T", path}).exit_code, 0);
  write_bytes(path, 0, table_sector_bytes({entry_bytes(0x80, 0x83, 2048, 0x80000000u)}));
  engine_over_images engine(path);
  engine_command(CMD_SELECT_DISK_AT, 1);
  // The model's last sector is 32-bit, so it is capped at 0xFFFFFFFF instead of 6442450943.
  EXPECT_EQ(engine_query(QUERY_DISK_LAST_SECTOR), 0xFFFFFFFFu);
  // The read-speed measurement ran to its end over the whole capped range.
  EXPECT_GT(engine_query(QUERY_DISK_READ_SPEED), 1u);
  const std::vector<queried_holder> walk = walk_disk_holders(uint32_t(engine_query(QUERY_DISK_ID)));
  // walk[0] is the root table and walk[1] must be the one partition, with its full size kept.
  ASSERT_GE(walk.size(), 2u);
  EXPECT_TRUE(walk[1].partition);
  EXPECT_EQ(walk[1].sectors, 0x80000000u);
}

// The disk's whole sector count reaches the interface beside the model's
// 32-bit last sector: an image smaller than a cylinder, one of exactly
// 2^32 sectors and one past them (sparse files, as truncate makes them).
TEST(engine_start_large, TheDeviceSectorCountIsTheWholeImageWhereverTheModelEnds) {
  // One image size: the truncate argument, the exact sector count expected from the device, and
  // the model's capped last sector.
  struct size_case {
    const char* size;  // for truncate -s
    uint64_t sectors;
    uint32_t last_sector;
  };
  // 1440K is 1474560 bytes = 2880 sectors, last 2879. 2T is 2^32 sectors, whose last sector
  // 0xFFFFFFFF just fits. 8T is 2^34 sectors, capped at the same value.
  const size_case cases[] = {
      {"1440K", 2880, 2879},
      {"2T", uint64_t(1) << 32, 0xFFFFFFFFu},
      {"8T", uint64_t(1) << 34, 0xFFFFFFFFu},
  };
  for (const size_case& c : cases) {
    // Tags each failure with the size being tried, since all cases run in one test.
    SCOPED_TRACE(c.size);
    tool_temp_dir dir;
    const std::string path = dir.file("disk.img");
    ASSERT_EQ(run_tool({"truncate", "-s", c.size, path}).exit_code, 0);
    engine_over_images engine(path);
    engine_command(CMD_SELECT_DISK_AT, 1);
    EXPECT_EQ(engine_query(QUERY_DISK_LAST_SECTOR), c.last_sector);
    // Reassembles the device sector count from two 32-bit halves. For 2^34 the high half is 4 and
    // the low half is 0.
    const uint64_t sectors =
        uint64_t(engine_query(QUERY_DISK_DEVICE_SECTORS_HIGH)) << 32 | engine_query(QUERY_DISK_DEVICE_SECTORS_LOW);
    EXPECT_EQ(sectors, c.sectors);
    // Ties the reported count to the file's real size at 512 bytes per sector.
    EXPECT_EQ(sectors * 512, std::filesystem::file_size(path));
  }
}

// Sectors of the standard layout's EBRs and where its extended partition starts.
constexpr uint32_t first_ebr = 51200;
// Sector of the middle EBR in the standard layout.
constexpr uint32_t second_ebr = 69632;
// Sector of the last EBR; its link entry is overwritten to make the chain loop.
constexpr uint32_t last_ebr = 79872;

struct loop_case {
  const char* name;
  // Absolute sector the last EBR's link is made to point at.
  uint32_t link_target;
};

void PrintTo(const loop_case& c, std::ostream* os) { *os << c.name; }

class engine_start_looping_chain : public testing::TestWithParam<loop_case> {};

TEST_P(engine_start_looping_chain, StartsAndTheHolderWalkEnds) {
  tool_temp_dir dir;
  const std::string path = dir.file("loop.img");
  sfdisk_make(path, 100, standard_layout);
  // Writes the second 16-byte entry of the table at 0x1BE in the last EBR, which is the link
  // entry. Its start counts from the extended partition's start, so ToItself writes 79872-51200 =
  // 28672. Every case turns the chain into a loop.
  write_bytes(path, uint64_t(last_ebr) * 512 + 0x1BE + 16,
              entry_bytes(0, 0x05, GetParam().link_target - first_ebr, 2048));
  engine_over_images engine(path);
  engine_command(CMD_SELECT_DISK_AT, 1);
  const std::vector<queried_holder> walk = walk_disk_holders(uint32_t(engine_query(QUERY_DISK_ID)));
  // Each holder address may be seen only once; a repeat would mean the walk went round the loop.
  std::set<engine_word> addresses;
  uint32_t partitions = 0;
  for (const queried_holder& h : walk) {
    EXPECT_TRUE(addresses.insert(h.address).second) << "holder at " << h.start << " seen twice";
    if (h.partition) ++partitions;
  }
  // The loop adds no partitions: the standard layout's five remain.
  EXPECT_EQ(partitions, 5u);
}

INSTANTIATE_TEST_SUITE_P(Links, engine_start_looping_chain,
                         testing::Values(loop_case{"BackToTheFirstTable", first_ebr},
                                         loop_case{"BackToTheMiddleTable", second_ebr},
                                         loop_case{"ToItself", last_ebr}),
                         [](const testing::TestParamInfo<loop_case>& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ start and stop

class engine_lifecycle : public testing::Test {
 protected:
  // Each test gets a fresh 100 MiB image with the standard layout in its own temporary directory.
  void SetUp() override {
    path_ = dir_.file("disk.img");
    sfdisk_make(path_, 100, standard_layout);
  }
  tool_temp_dir dir_;
  std::string path_;
};

// Stopping when nothing runs must leave no disks, no error and no computers.
TEST_F(engine_lifecycle, StopBeforeAnyStartAndTwiceIsHarmless) {
  engine_stop();
  engine_stop();
  EXPECT_EQ(engine_query(QUERY_DISK_COUNT), 0u);
  EXPECT_EQ(engine_query(QUERY_API_ERROR), API_ERR_NONE);
  EXPECT_EQ(computer_count(), 0u);
}

// A second engine_start on a running engine must free the first computer, so its id no longer
// resolves. It must build a new local one holding the same single disk.
TEST_F(engine_lifecycle, SecondStartReleasesTheFirstModel) {
  engine_over_images engine(path_);
  const engine_word first_computer = engine_query(QUERY_COMPUTER_ID);
  ASSERT_EQ(engine_query(QUERY_COMPUTER_IS_LOCAL), 1u);
  engine_start(3);
  EXPECT_EQ(computer_count(), 1u);
  EXPECT_EQ(find_computer_by_id(uint32_t(first_computer)), nullptr);
  EXPECT_EQ(engine_query(QUERY_COMPUTER_IS_LOCAL), 1u);
  EXPECT_EQ(engine_query(QUERY_DISK_COUNT), 1u);
  EXPECT_EQ(engine_query(QUERY_COMPUTER_STATUS), COMPUTER_STATUS_OK);
}

// Sets six options, then restarts. Check mode and descending listing come back off, while the four
// scheme and commit options survive the restart.
TEST_F(engine_lifecycle, ARestartKeepsTheCallersOptionsAndEndsCheckMode) {
  engine_over_images engine(path_);
  engine_command(CMD_LETTER_SCHEME, 2);
  engine_command(CMD_NUMBER_SCHEME, 1);
  engine_command(CMD_NO_COMMIT_REFRESH, 1);
  engine_command(CMD_USE_RECORDED_VALUES, 1);
  engine_command(CMD_LIST_DESCENDING, 1);
  engine_command(CMD_CHECK_MODE, 1);
  engine_start(3);
  EXPECT_EQ(engine_query(QUERY_CHECK_MODE), 0u);
  EXPECT_EQ(engine_query(QUERY_LIST_DESCENDING), 0u);
  EXPECT_EQ(engine_query(QUERY_LETTER_SCHEME), 2u);
  EXPECT_EQ(engine_query(QUERY_NUMBER_SCHEME), 1u);
  EXPECT_EQ(engine_query(QUERY_NO_COMMIT_REFRESH), 1u);
  EXPECT_EQ(engine_query(QUERY_USE_RECORDED_VALUES), 1u);
  // A restart keeps these options, so they are set to other values before the test ends; later
  // tests start engines in the same process.
  engine_command(CMD_LETTER_SCHEME, 7);
  engine_command(CMD_NUMBER_SCHEME, 0);
  engine_command(CMD_NO_COMMIT_REFRESH, 0);
  engine_command(CMD_USE_RECORDED_VALUES, 0);
}

// The engine lives only in the inner block; leaving the block stops it. After that, every cursor,
// list, filter, state stack and detail record must be empty.
TEST_F(engine_lifecycle, StopLeavesNothingSelectedListedOrStacked) {
  {
    engine_over_images engine(path_);
    engine_command(CMD_SELECT_DISK_AT, 1);
    engine_command(CMD_NEXT_HOLDER, 0);
    engine_command(CMD_NEXT_HOLDER, 0);
    ASSERT_NE(engine_query(QUERY_HOLDER), 0u);
    engine_command(CMD_PUSH_STATE, STATE_MARK);
    // Pushes the state named by a query code, here the current holder.
    engine_command(CMD_PUSH_STATE, QUERY_HOLDER);
    engine_command(CMD_LIST_DISK_FILTER, engine_query(QUERY_DISK_ID));
    ASSERT_GT(engine_query(QUERY_LIST_LENGTH), 0u);
    ASSERT_GT(engine_query(QUERY_FS_DETAIL_COUNT), 0u);
  }
  EXPECT_EQ(engine_query(QUERY_HOLDER), 0u);
  EXPECT_EQ(engine_query(QUERY_DISK_ID), 0u);
  EXPECT_EQ(engine_query(QUERY_COMPUTER_IS_LOCAL), 0u);
  EXPECT_EQ(engine_query(QUERY_API_ERROR), API_ERR_NO_COMPUTER);
  EXPECT_EQ(engine_query(QUERY_LIST_LENGTH), 0u);
  EXPECT_EQ(letter_settings().first, nullptr);
  EXPECT_EQ(engine_query(QUERY_LIST_DISK_FILTER), 0u);
  EXPECT_EQ(engine_query(QUERY_STATE_DEPTH), 0u);
  EXPECT_EQ(engine_query(QUERY_FS_DETAIL_COUNT), 0u);
  // With no disk selected, moving the cursor is refused with NO_DISK.
  engine_command(CMD_NEXT_HOLDER, 0);
  EXPECT_EQ(engine_query(QUERY_API_ERROR), API_ERR_NO_DISK);
  // The state stack was emptied by the stop, so popping reports POP_EMPTY.
  engine_command(CMD_POP_STATE, STATE_MARK);
  EXPECT_EQ(engine_query(QUERY_API_ERROR), API_ERR_POP_EMPTY);
}

// A factory that yields no computer makes the start produce no disks, status 0 and NO_COMPUTER,
// without failing otherwise. The previous factory is restored so later tests get their usual
// computers.
TEST_F(engine_lifecycle, WithoutAComputerTheStartFailsQuietly) {
  scoped_env env("FRIMLOK_DISKS", path_);
  const local_computer_factory previous = engine_set_computer_factory([](uint32_t) -> da_computer* { return nullptr; });
  engine_start(3);
  EXPECT_EQ(engine_query(QUERY_DISK_COUNT), 0u);
  EXPECT_EQ(engine_query(QUERY_COMPUTER_STATUS), 0u);
  EXPECT_EQ(engine_query(QUERY_API_ERROR), API_ERR_NO_COMPUTER);
  engine_stop();
  engine_set_computer_factory(previous);
}

TEST_F(engine_lifecycle, TheDefaultFactoryBuildsTheMachinesComputerFromTheListedDrives) {
  scoped_env env("FRIMLOK_DISKS", path_);
  stepping_disk_clock clock(50);
  // Passing nullptr installs the default factory, which here builds the computer from the drive
  // listed in FRIMLOK_DISKS.
  const local_computer_factory previous = engine_set_computer_factory(nullptr);
  engine_start(3);
  EXPECT_EQ(engine_query(QUERY_COMPUTER_IS_LOCAL), 1u);
  EXPECT_EQ(engine_query(QUERY_COMPUTER_STATUS), COMPUTER_STATUS_OK);
  ASSERT_EQ(engine_query(QUERY_DISK_COUNT), 1u);
  engine_command(CMD_SELECT_DISK_AT, 1);
  EXPECT_EQ(engine_query(QUERY_DISK_OVERLAY_TYPE), 0u);
  uint32_t partitions = 0;
  for (const queried_holder& h : walk_disk_holders(uint32_t(engine_query(QUERY_DISK_ID))))
    if (h.partition) ++partitions;
  EXPECT_EQ(partitions, 5u);
  engine_stop();
  // The stop must release the computer the default factory made.
  EXPECT_EQ(computer_count(), 0u);
  engine_set_computer_factory(previous);
}

// START_NO_LOCAL_COMPUTER starts with no computer at all; CMD_CREATE_LOCAL_COMPUTER builds it
// later and analyses its five partitions.
TEST_F(engine_lifecycle, FlagSkipsTheLocalComputerUntilItIsCreated) {
  engine_over_images engine(path_, 3 | START_NO_LOCAL_COMPUTER);
  EXPECT_EQ(computer_count(), 0u);
  engine_command(CMD_CREATE_LOCAL_COMPUTER, 0);
  EXPECT_EQ(engine_query(QUERY_API_ERROR), API_ERR_NONE);
  EXPECT_EQ(engine_query(QUERY_COMPUTER_IS_LOCAL), 1u);
  EXPECT_EQ(engine_query(QUERY_DISK_COUNT), 1u);
  // The new computer's partitions were analysed: each has its record.
  EXPECT_EQ(engine_query(QUERY_FS_DETAIL_COUNT), 5u);
  // A second creation finds the computer there.
  engine_command(CMD_CREATE_LOCAL_COMPUTER, 0);
  // The second creation must not add another computer.
  EXPECT_EQ(computer_count(), 1u);
}

// ------------------------------------------------------------------ journal and commit

struct journal_case {
  const char* name;
  // Start flags passed to the engine.
  uint32_t flags;
  // Whether commands are expected to go into the journal under those flags.
  bool journaled;
};

void PrintTo(const journal_case& c, std::ostream* os) { *os << c.name; }

class engine_journal_flag : public engine_lifecycle, public testing::WithParamInterface<journal_case> {};

// Under editor flags commands answer 0 and nothing is journaled. With START_KEEP_JOURNAL the disk
// selection and the cursor push are journaled and answer their entry ids, while the pushed switch
// answers 0 and is not counted.
TEST_P(engine_journal_flag, DecidesWhetherCommandsAreJournaled) {
  const journal_case& c = GetParam();
  engine_over_images engine(path_, c.flags);
  EXPECT_EQ(engine_query(QUERY_JOURNAL_OFF), c.journaled ? 0u : 1u);
  const engine_word selected = engine_command(CMD_SELECT_DISK_AT, 1);
  const engine_word pushed_switch = engine_command(CMD_PUSH_STATE, QUERY_LETTER_SCHEME);
  const engine_word pushed_cursor = engine_command(CMD_PUSH_STATE, QUERY_DISK_ID);
  if (!c.journaled) {
    EXPECT_EQ(selected, 0u);
    EXPECT_EQ(pushed_cursor, 0u);
    EXPECT_EQ(engine_query(QUERY_JOURNAL_COUNT), 0u);
    return;
  }
  // A journaled command answers with its entry's id; a saved switch is not
  // journaled.
  EXPECT_NE(selected, 0u);
  EXPECT_EQ(pushed_switch, 0u);
  // Entry ids grow, so the later push has a larger id than the selection.
  EXPECT_GT(pushed_cursor, selected);
  EXPECT_EQ(engine_query(QUERY_JOURNAL_COUNT), 2u);
}

INSTANTIATE_TEST_SUITE_P(Flags, engine_journal_flag,
                         testing::Values(journal_case{"EditorFlags", 3, false},
                                         journal_case{"KeepJournal", 3 | START_KEEP_JOURNAL, true}),
                         [](const testing::TestParamInfo<journal_case>& info) { return std::string(info.param.name); });

// Step codes reported during a commit, in order; cleared before each use.
std::vector<uint32_t> reported_steps;
// Records the step and answers 0 to the engine.
int record_step(uint32_t step) {
  reported_steps.push_back(step);
  return 0;
}

struct refresh_case {
  const char* name;
  // Value given to CMD_NO_COMMIT_REFRESH.
  bool no_refresh;
};

void PrintTo(const refresh_case& c, std::ostream* os) { *os << c.name; }

class engine_commit_refresh : public engine_lifecycle, public testing::WithParamInterface<refresh_case> {};

// A commit with nothing journaled reports exactly step 238 when refreshing and no step otherwise.
// Either way the model must afterwards be whole, with all five partitions.
TEST_P(engine_commit_refresh, EmptyJournalStillReadsTheModelAgain) {
  engine_over_images engine(path_);
  engine_command(CMD_NO_COMMIT_REFRESH, GetParam().no_refresh);
  reported_steps.clear();
  // The previous step handler is saved and restored around the commit, so other tests keep
  // whatever was installed.
  const operation_step_callback_fn previous = set_operation_step_callback(record_step);
  engine_commit();
  set_operation_step_callback(previous);
  EXPECT_EQ(engine_query(QUERY_API_ERROR), API_ERR_NONE);
  EXPECT_EQ(reported_steps, GetParam().no_refresh ? std::vector<uint32_t>{} : std::vector<uint32_t>{238});
  // The model is whole again: the same partitions, each with its record.
  engine_command(CMD_SELECT_DISK_AT, 1);
  uint32_t partitions = 0;
  for (const queried_holder& h : walk_disk_holders(uint32_t(engine_query(QUERY_DISK_ID))))
    if (h.partition) ++partitions;
  EXPECT_EQ(partitions, 5u);
  EXPECT_EQ(engine_query(QUERY_JOURNAL_OFF), 1u);
}

INSTANTIATE_TEST_SUITE_P(Option99, engine_commit_refresh,
                         testing::Values(refresh_case{"Refresh", false}, refresh_case{"NoRefresh", true}),
                         [](const testing::TestParamInfo<refresh_case>& info) { return std::string(info.param.name); });

// Four entries are journaled: the disk selection, the holder selection, the wipe and the disk
// value. A bad first sector on drive 1 makes the wipe fail during the commit. The commit must
// report that first failure (INIT_DISK), still apply the later disk value, and empty the journal.
TEST_F(engine_lifecycle, CommitReportsTheFirstFailureNotTheLastResult) {
  engine_over_images engine(path_, 3 | START_KEEP_JOURNAL);
  engine_command(CMD_NO_COMMIT_REFRESH, 1);
  engine_command(CMD_SELECT_DISK_AT, 1);
  const engine_word disk_id = engine_query(QUERY_DISK_ID);
  // Journaled: the first partition, a wipe of it, which the commit's writes
  // fail once its first sector has gone bad, and a disk value that works.
  engine_command(CMD_SELECT_HOLDER_BY_NUMBER, 1);
  const engine_word first_sector = engine_query(QUERY_HOLDER_START);
  engine_command(CMD_WIPE, 1);
  ASSERT_EQ(engine_query(QUERY_API_ERROR), API_ERR_NONE);
  engine_command(CMD_SET_DISK_VALUE, 7);
  ASSERT_EQ(engine_query(QUERY_JOURNAL_COUNT), 4u);
  // Marks only the partition's first sector as bad, and only on drive 1.
  ASSERT_TRUE(fk_test_add_bad_sectors(1, first_sector, first_sector));
  engine_commit();
  EXPECT_EQ(engine_query(QUERY_API_ERROR), API_ERR_INIT_DISK);
  EXPECT_EQ(engine_query(QUERY_JOURNAL_COUNT), 0u);
  // Every entry after the failure was still applied.
  engine_command(CMD_SELECT_DISK, disk_id);
  EXPECT_EQ(engine_query(QUERY_DISK_VALUE), 7u);
  EXPECT_EQ(engine_query(QUERY_JOURNAL_OFF), 0u);
}

}  // namespace
