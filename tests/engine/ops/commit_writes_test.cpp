// What a commit writes, over sfdisk-made images: nothing at all when its
// journal changes nothing (empty, or commands that leave every entry as it
// is), only the table sector of the entry a command changed otherwise, and
// an extended partition that reaches past its last logical partition keeps
// its size unless its logical partitions make it change; cmp over the whole
// of every image tells which sectors were written.
#include "engine/local/frimlok_test_hooks.h"
#include "engine/support/operation_images.h"
#include "engine/support/sfdisk_images.h"

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr uint64_t sector = 512;

// An extended partition of 100000 sectors whose two logical partitions end
// 67952 sectors after its start, between two primaries; the first one is
// active. Its entry will carry no CHS values, as some tools write it: the
// engine's model gives it its own, which only a change of the MBR writes.
const char* const extended_past_logicals =
    "label-id: 0x0e7e0dad\n"
    "x1 : start=2048, size=2048, type=83, bootable\n"
    "x2 : start=4096, size=100000, type=5\n"
    "x5 : start=6144, size=30000, type=83\n"
    "x6 : start=38192, size=33856, type=7\n"
    "x3 : start=106496, size=20000, type=83\n";
constexpr uint32_t extended_start = 4096, extended_sectors = 100000;
constexpr uint32_t logicals_end = 72048;  // the sector after the second logical
constexpr uint64_t extended_entry_offset = 0x1BE + 16;

// An extended partition without logical partitions: sfdisk writes an EBR
// without entries at its start.
const char* const empty_extended =
    "label-id: 0x0e7e0e11\n"
    "x1 : start=2048, size=20000, type=83, bootable\n"
    "x2 : start=22528, size=40000, type=5\n";

// Two primaries, neither active.
const char* const two_primaries =
    "label-id: 0x0e7e0002\n"
    "x1 : start=2048, size=20000, type=83\n"
    "x2 : start=22048, size=20000, type=7\n";

// The image drives' cylinders: 255 heads of 63 sectors.
constexpr uint32_t track = 63;
constexpr uint32_t cylinder = 255 * track;

// The sectors in which two files of the same size differ (cmp -l).
std::set<uint64_t> differing_sectors(const std::string& a, const std::string& b) {
  const tool_result r = run_tool({"cmp", "-l", a, b});
  EXPECT_NE(r.exit_code, 2) << r.err;
  std::set<uint64_t> sectors;
  std::istringstream lines(r.out);
  uint64_t offset;
  std::string first, second;
  while (lines >> offset >> first >> second) sectors.insert((offset - 1) / sector);
  return sectors;
}

class commit_writes : public engine_operations {
 protected:
  void SetUp() override {
    sfdisk_make(image("past.img"), 128, extended_past_logicals);
    std::string extended_entry = read_bytes(image("past.img"), extended_entry_offset, 16);
    extended_entry.replace(1, 3, 3, '\0');
    extended_entry.replace(5, 3, 3, '\0');
    write_bytes(image("past.img"), extended_entry_offset, extended_entry);
    sfdisk_make(image("empty.img"), 64, empty_extended);
    sfdisk_make(image("plain.img"), 64, two_primaries);
  }
  void start_all(uint32_t flags = 3 | START_KEEP_JOURNAL) { start({"past.img", "empty.img", "plain.img"}, flags); }
  bool all_untouched() const {
    bool all = true;
    for (const char* name : {"past.img", "empty.img", "plain.img"}) {
      EXPECT_TRUE(untouched(name)) << name << " differs in sectors "
                                   << ::testing::PrintToString(differing_sectors(image(name), saved(name)));
      all = all && untouched(name);
    }
    return all;
  }
};

// ------------------------------------------------------------------ commits that change nothing

struct unchanged_case {
  const char* name;
  uint32_t flags;
  uint32_t partition;  // of the first image, under scheme 0; 0 for none
  uint32_t code;       // 0 for none
  engine_word argument;
};

void PrintTo(const unchanged_case& c, std::ostream* os) { *os << c.name; }

class unchanged_commits : public commit_writes, public testing::WithParamInterface<unchanged_case> {};

TEST_P(unchanged_commits, LeaveEveryImageByteForByte) {
  const unchanged_case& c = GetParam();
  start_all(c.flags);
  if (c.partition) select_partition(1, c.partition);
  if (c.code) {
    engine_command(c.code, c.argument);
    EXPECT_EQ(api_error(), API_ERR_NONE);
  }
  engine_commit();
  EXPECT_EQ(api_error(), API_ERR_NONE);
  EXPECT_TRUE(all_untouched());
  // And the model still sees the extended partition as the disk has it.
  const dump_table t = sfdisk_dump(image("past.img"));
  const dump_partition* extended = dumped_at(t, extended_start);
  ASSERT_NE(extended, nullptr);
  EXPECT_EQ(extended->size, extended_sectors);
}

constexpr uint32_t journal_on = 3 | START_KEEP_JOURNAL, journal_off = 3;

INSTANTIATE_TEST_SUITE_P(Journals, unchanged_commits,
                         testing::Values(unchanged_case{"Empty", journal_on, 0, 0, 0},
                                         unchanged_case{"Nop", journal_on, 0, CMD_NOP, 0},
                                         unchanged_case{"OwnType", journal_on, 1, CMD_SET_TYPE, 0x83},
                                         unchanged_case{"OwnTypeOfALogical", journal_on, 6, CMD_SET_TYPE, 0x07},
                                         unchanged_case{"ActiveAlready", journal_on, 1, CMD_SET_ACTIVE, 0},
                                         unchanged_case{"OwnSlot", journal_on, 1, CMD_SET_SLOT, 0},
                                         unchanged_case{"EmptyAtOnce", journal_off, 0, 0, 0},
                                         unchanged_case{"OwnTypeAtOnce", journal_off, 1, CMD_SET_TYPE, 0x83},
                                         unchanged_case{"ActiveAlreadyAtOnce", journal_off, 1, CMD_SET_ACTIVE, 0}),
                         [](const testing::TestParamInfo<unchanged_case>& info) {
                           return std::string(info.param.name);
                         });

// ------------------------------------------------------------------ a change writes its own table

struct type_change_case {
  const char* name;
  uint32_t partition;  // of the first image, under scheme 0
  uint8_t type;
  int ebr;  // the table of its entry: -1 the MBR, else the EBR at this place of the chain
};

void PrintTo(const type_change_case& c, std::ostream* os) { *os << c.name; }

class type_changes : public commit_writes, public testing::WithParamInterface<type_change_case> {};

TEST_P(type_changes, RewriteOnlyTheTableSectorOfTheEntry) {
  const type_change_case& c = GetParam();
  start_all();
  select_partition(1, c.partition);
  engine_command(CMD_SET_TYPE, c.type);
  ASSERT_EQ(api_error(), API_ERR_NONE);
  commit();

  const std::vector<uint64_t> chain = ebr_chain(saved("past.img"));
  ASSERT_EQ(chain.size(), 2u);
  const uint64_t table = c.ebr < 0 ? 0 : chain[size_t(c.ebr)];
  EXPECT_EQ(differing_sectors(image("past.img"), saved("past.img")), std::set<uint64_t>{table});
  EXPECT_TRUE(untouched("empty.img"));
  EXPECT_TRUE(untouched("plain.img"));
  const dump_table t = sfdisk_dump(image("past.img"));
  const dump_table was = sfdisk_dump(saved("past.img"));
  ASSERT_EQ(t.partitions.size(), was.partitions.size());
  for (size_t i = 0; i < t.partitions.size(); ++i) {
    dump_partition expected = was.partitions[i];
    if (expected.number == c.partition) expected.type = c.type;
    EXPECT_EQ(t.partitions[i], expected) << expected.number;
  }
  EXPECT_TRUE(sfdisk_verify(image("past.img")));
}

INSTANTIATE_TEST_SUITE_P(Entries, type_changes,
                         testing::Values(type_change_case{"PrimaryBehindTheExtended", 3, 0x07, -1},
                                         type_change_case{"ActivePrimary", 1, 0x82, -1},
                                         type_change_case{"FirstLogical", 5, 0x82, 0},
                                         type_change_case{"LastLogical", 6, 0x83, 1}),
                         [](const testing::TestParamInfo<type_change_case>& info) {
                           return std::string(info.param.name);
                         });

// ------------------------------------------------------------------ the writes reach the disks

// A type change of a logical partition (its EBR written) at once, the
// journal off, or committed, with the commit's refresh or without it: the
// disk it wrote is flushed after the check of the EBR and after its write,
// before the command or the commit answers (and by a commit's refresh), and
// no other disk. A flush the
// disk fails, though every write succeeded, makes that answer an error: the
// check's flush failing, the EBR is not written, nor tried again.
struct flush_case {
  const char* name;
  bool journal;
  bool refresh;  // of the commit
};

void PrintTo(const flush_case& c, std::ostream* os) { *os << c.name; }

class flushed_writes : public commit_writes, public testing::WithParamInterface<flush_case> {
 protected:
  // The command and, with the journal, the commit: the error they end with.
  uint32_t change_type(uint32_t partition, uint8_t type) {
    select_partition(1, partition);
    engine_command(CMD_SET_TYPE, type);
    if (!GetParam().journal) return api_error();
    EXPECT_EQ(api_error(), API_ERR_NONE);
    engine_commit();
    return api_error();
  }
  std::vector<uint32_t> flush_counts() const {
    return {fk_test_flush_count(1), fk_test_flush_count(2), fk_test_flush_count(3)};
  }
};

TEST_P(flushed_writes, FlushTheWrittenDiskOnceBeforeTheyAnswer) {
  const flush_case& c = GetParam();
  start_all(c.journal ? journal_on : journal_off);
  engine_command(CMD_NO_COMMIT_REFRESH, c.refresh ? 0 : 1);
  std::vector<uint32_t> expected = flush_counts();
  // A commit's refresh hands the disk's layout over, which flushes it once
  // more.
  const uint32_t refresh = c.journal && c.refresh ? 1 : 0;
  ASSERT_EQ(change_type(5, 0x82), API_ERR_NONE);
  expected[0] += 2 + refresh;
  EXPECT_EQ(flush_counts(), expected);

  ASSERT_TRUE(fk_test_fail_flushes(1, true));
  const std::vector<seen_partition> before = image_partitions(image("past.img"));
  EXPECT_EQ(change_type(6, 0x83), API_ERR_EXEC_FAILED);
  expected[0] += 1 + refresh;
  EXPECT_EQ(flush_counts(), expected);
  EXPECT_EQ(image_partitions(image("past.img")), before);
}

INSTANTIATE_TEST_SUITE_P(Answers, flushed_writes,
                         testing::Values(flush_case{"AtOnce", false, true}, flush_case{"Commit", true, true},
                                         flush_case{"CommitWithoutRefresh", true, false}),
                         [](const testing::TestParamInfo<flush_case>& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ the room behind the last logical

// New partitions in the room an extended partition has behind its last
// logical: a logical one takes it and the extended partition keeps its
// size; a primary one takes it from the extended partition, which then ends
// before it. The logical partitions stay where they were.
struct room_case {
  const char* name;
  bool primary;
  uint64_t extended_sectors;  // after the commit
};

void PrintTo(const room_case& c, std::ostream* os) { *os << c.name; }

class room_behind_logicals : public commit_writes, public testing::WithParamInterface<room_case> {};

TEST_P(room_behind_logicals, IsTakenByANewPartition) {
  const room_case& c = GetParam();
  start_all();
  select_at(1, logicals_end + cylinder);
  ASSERT_EQ(engine_query(QUERY_IS_FREE), 1u);
  engine_command(CMD_PREPARE_CREATE, 0);
  engine_command(CMD_OP_FS_KIND, 0);
  engine_command(CMD_OP_PRIMARY, c.primary);
  engine_command(CMD_OP_START, 5 * cylinder);
  engine_command(CMD_OP_SECTORS, cylinder);
  ASSERT_EQ(api_error(), API_ERR_NONE);
  ASSERT_EQ(engine_query(QUERY_PLAN_START), 5 * cylinder);
  ASSERT_EQ(engine_query(QUERY_PLAN_SECTORS), cylinder);
  engine_command(CMD_FINISH, 0);
  ASSERT_EQ(api_error(), API_ERR_NONE);
  commit();

  const dump_table t = sfdisk_dump(image("past.img"));
  const dump_partition* extended = dumped_at(t, extended_start);
  ASSERT_NE(extended, nullptr);
  EXPECT_EQ(extended->size, c.extended_sectors);
  const uint32_t made_start = c.primary ? 5 * cylinder : 5 * cylinder + track;
  const dump_partition* made = dumped_at(t, made_start);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->size, cylinder - (made_start - 5 * cylinder));
  EXPECT_EQ(made->number >= 5, !c.primary);
  const dump_table was = sfdisk_dump(saved("past.img"));
  for (const dump_partition& p : was.partitions) {
    if (p.start == extended_start) continue;
    const dump_partition* now = dumped_at(t, p.start);
    ASSERT_NE(now, nullptr) << p.start;
    EXPECT_EQ(now->size, p.size) << p.start;
    EXPECT_EQ(now->type, p.type) << p.start;
  }
  std::string verify;
  EXPECT_TRUE(sfdisk_verify(image("past.img"), &verify)) << verify;
  EXPECT_TRUE(untouched("empty.img"));
  EXPECT_TRUE(untouched("plain.img"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, room_behind_logicals,
                         testing::Values(room_case{"Logical", false, extended_sectors},
                                         room_case{"Primary", true, 5 * cylinder - extended_start}),
                         [](const testing::TestParamInfo<room_case>& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ the active mark

// The write of an MBR that marks no partition active marks one (its first
// FAT partition, else its first partition): the planned state shows the mark
// of a changed MBR so, as the commit writes it and a fresh start reads it.
struct active_case {
  const char* name;
  std::vector<std::pair<uint32_t, engine_word>> commands;  // on the two primaries' disk
  std::set<uint64_t> active;                               // the first sectors of the active partitions
};

void PrintTo(const active_case& c, std::ostream* os) { *os << c.name; }

class marked_active : public commit_writes, public testing::WithParamInterface<active_case> {
 protected:
  std::set<uint64_t> active_in_model() const {
    std::set<uint64_t> active;
    for (const queried_holder& h : walk_disk_holders(disk_id(1)))
      if (h.partition && h.active) active.insert(h.start);
    return active;
  }
};

TEST_P(marked_active, AsTheWriteOfAChangedMbrMarksIt) {
  const active_case& c = GetParam();
  start({"plain.img"});
  ASSERT_EQ(active_in_model(), std::set<uint64_t>{});
  select_disk(1);
  for (const auto& [code, argument] : c.commands) engine_command(code, argument);
  ASSERT_EQ(api_error(), API_ERR_NONE);
  EXPECT_EQ(active_in_model(), c.active);
  commit();
  EXPECT_EQ(active_in_model(), c.active);
  std::set<uint64_t> bootable;
  for (const sfdisk_partition& p : sfdisk_read(image("plain.img")).partitions)
    if (p.bootable) bootable.insert(p.start);
  EXPECT_EQ(bootable, c.active);
  restart({"plain.img"});
  EXPECT_EQ(active_in_model(), c.active);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, marked_active,
    testing::Values(
        active_case{"TheSecondTakesAFatType", {{CMD_SELECT_HOLDER_AT, 22048}, {CMD_SET_TYPE, 0x0C}}, {22048}},
        active_case{"TheFirstIsDeleted", {{CMD_SELECT_HOLDER_AT, 2048}, {CMD_DELETE, 0}}, {22048}},
        active_case{"APrimaryIsMade",
                    {{CMD_SELECT_HOLDER_AT, 50000},
                     {CMD_PREPARE_CREATE, 0},
                     {CMD_OP_FS_KIND, 0},
                     {CMD_OP_PRIMARY, 1},
                     {CMD_OP_START, 50000},
                     {CMD_OP_SECTORS, 4096},
                     {CMD_FINISH, 0}},
                    {2048}}),
    [](const testing::TestParamInfo<active_case>& info) { return std::string(info.param.name); });

}  // namespace
