// The steps of a change of partitions and their way back, over images whose
// partitions have every sector marked, on a drive of 16 heads and 32 sectors
// per track: a step counts only once the device has it, and whatever fails
// (one flush of the change, losing the writes since the flush before it or
// not; a table write and then the way back of another; a device that takes
// no write after the k-th, for every k, with a table failing or without),
// every partition the image's tables name holds all its data where they
// name it, every partition the change did not delete is named, the model is
// what a fresh start reads, and the answer tells what happened. The one
// exception: a move over its own sectors (its EBR among them) whose data is
// on the way when the device dies, or one of whose own sectors takes no
// write of its way back, where no table can name all of its data; every
// other partition is whole where the tables name it all the same.
//
// The layout the cases mostly use, an sfdisk-made 32 MiB image: a primary
// 83h at 2048+8192, an extended partition 05h at 10240+40960 of two
// logical ones, 83h at 12288+8192 and 07h at 22528+8192, their EBRs at
// 10240 and 20480.
#include "engine/local/frimlok_test_hooks.h"
#include "engine/support/marked_changes.h"
#include "engine/support/sfdisk_images.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr uint32_t drive_index = marked_drive_index;

// The same in sectors of 4096 bytes on a 256 MiB image, as no tool of ours
// writes it.
const std::vector<crafted_table> two_logicals_in_large_sectors = {{0, {{0x83, 2048, 8192}, {0x05, 10240, 40960}}},
                                                                  {10240, {{0x83, 2048, 8192}, {0x05, 10240, 10240}}},
                                                                  {20480, {{0x07, 2048, 8192}}}};
constexpr uint64_t large_sectors_image_bytes = 256ull << 20;

const char* const one_primary = "x1 : start=2048, size=4096, type=83\n";

// A primary behind an extended partition of one logical, with room between
// them: made logical where it stands, it takes its EBR in its first sector,
// the extended partition grows over it and the EBR at 2048 links it.
const char* const primary_behind_a_chain =
    "x2 : start=2048, size=4096, type=5\n"
    "x5 : start=2080, size=2016, type=83\n"
    "x1 : start=8192, size=4096, type=83\n";

// Three logical partitions: the second moved up into its own data takes
// its new EBR there, and that EBR links the third.
const char* const three_logicals =
    "x2 : start=10240, size=40960, type=5\n"
    "x5 : start=12288, size=4096, type=83\n"
    "x6 : start=18432, size=8192, type=83\n"
    "x7 : start=30720, size=4096, type=83\n";

// A logical partition with room before its EBR at 16384: moved down over
// that EBR, which holds its entry, it has its tables written before its
// data.
const char* const room_before_an_ebr =
    "x2 : start=10240, size=40960, type=5\n"
    "x5 : start=12288, size=2048, type=83\n"
    "x6 : start=18432, size=8192, type=83\n";

// 2 TiB and 32 MiB: a disk past the 32-bit sector numbers.
constexpr uint32_t past_two_tebibytes_mib = (2u << 20) + 32;

struct change_case {
  std::string name;
  const char* script;  // null: two_logicals_in_large_sectors
  uint32_t size_mib;
  uint32_t number;  // the partition changed
  // A move or resize, or without parameters a deletion.
  std::vector<operation_parameter> parameters;
  // Its data goes over the partition's own sectors.
  bool own_sectors;
  // It puts a new table among them.
  bool table_in_source = false;
  // Its tables go before its data.
  bool tables_first = false;
};

// A change of each kind the engine writes: moves of primary and logical
// partitions apart from themselves and over their own sectors, a primary
// made logical where it stands, a deletion; the move of a logical partition
// on a disk of 4096-byte sectors, and of a primary on a disk past 2 TiB.
const std::vector<change_case>& change_cases() {
  static const std::vector<change_case> cases = {
      {"APrimaryMovedApart", one_primary, 32, 1, {{CMD_OP_START, 20480}}, false},
      {"APrimaryMovedOverItself", one_primary, 32, 1, {{CMD_OP_START, 3072}}, true},
      {"ALogicalMovedApart", two_logicals, 32, 5, {{CMD_OP_START, 32768}}, false},
      {"TheLastLogicalMovedBehindItself", two_logicals, 32, 6, {{CMD_OP_START, 32768}}, false},
      {"TheLastLogicalMovedUpOverItself", two_logicals, 32, 6, {{CMD_OP_START, 24576}}, true},
      {"AMiddleLogicalMovedUpIntoItsOwnData", three_logicals, 32, 6, {{CMD_OP_START, 18432}}, true, true},
      {"ALogicalMovedDownOverItsEbr", room_before_an_ebr, 32, 6, {{CMD_OP_START, 14368}}, true, false, true},
      {"APrimaryMadeLogicalWhereItStands", primary_behind_a_chain, 32, 1, {{CMD_OP_PRIMARY, 0}}, true, true},
      {"TheFirstLogicalDeleted", two_logicals, 32, 5, {}, false},
      {"ALogicalMovedApartOnLargeSectors", nullptr, 0, 5, {{CMD_OP_START, 32768}}, false},
      {"APrimaryMovedApartPastTwoTebibytes", one_primary, past_two_tebibytes_mib, 1, {{CMD_OP_START, 20480}}, false},
  };
  return cases;
}

// A change, with the journal off or committed.
struct step_case {
  change_case change;
  bool journal;
  friend void PrintTo(const step_case& c, std::ostream* os) {
    *os << c.change.name << (c.journal ? "Committed" : "AtOnce");
  }
};

std::vector<step_case> step_cases() {
  std::vector<step_case> cases;
  for (const change_case& c : change_cases())
    for (bool journal : {false, true}) cases.push_back({c, journal});
  return cases;
}

std::string step_case_name(const testing::TestParamInfo<step_case>& info) {
  return info.param.change.name + (info.param.journal ? "Committed" : "AtOnce");
}

class change_steps : public marked_changes, public testing::WithParamInterface<step_case> {
 protected:
  const change_case& change() const { return GetParam().change; }

  // The image made anew, its partitions marked, the engine started on it:
  // the partitions as they are then.
  std::vector<seen_partition> begin() {
    engine_.reset();
    if (change().script)
      make(change().script, change().size_mib);
    else
      make_tables(two_logicals_in_large_sectors, large_sectors_image_bytes, 4096);
    start_engine(GetParam().journal ? journal_on : journal_off);
    return partitions_on_image();
  }

  // Asks for the change and, with the journal, commits it: the answer.
  uint32_t run() {
    if (change().parameters.empty()) {
      select_partition(1, change().number);
      engine_command(CMD_DELETE, 0);
    } else {
      if (!modify(change().number, change().parameters)) {
        ADD_FAILURE() << "the change was refused when it was asked for";
        return api_error();
      }
      engine_command(CMD_FINISH, 0);
    }
    if (!GetParam().journal) return api_error();
    EXPECT_EQ(api_error(), API_ERR_NONE);
    engine_commit();
    return api_error();
  }

  // The writes of the change as it goes through, and the partitions it
  // leaves.
  struct clean_run {
    std::vector<fk_test_write> writes;
    uint32_t flushes = 0;
    std::vector<seen_partition> after;
  };
  clean_run run_clean() {
    begin();
    const uint64_t writes_before = fk_test_write_count(drive_index);
    const uint32_t flushes_before = fk_test_flush_count(drive_index);
    EXPECT_EQ(run(), API_ERR_NONE);
    clean_run clean;
    const std::vector<fk_test_write> log = fk_test_write_log(drive_index);
    clean.writes.assign(log.begin() + std::ptrdiff_t(writes_before), log.end());
    clean.flushes = fk_test_flush_count(drive_index) - flushes_before;
    clean.after = partitions_on_image();
    return clean;
  }

  // The table sectors of the image (the MBR's and its chain's) before and
  // after the change: those it may write.
  std::set<uint64_t> table_sectors_of(const std::vector<fk_test_write>& writes) const {
    std::set<uint64_t> once;
    std::set<uint64_t> tables;
    // The check before the first write writes each table sector as it is,
    // one sector at a time, before anything else.
    for (const fk_test_write& w : writes) {
      if (w.first != w.last || once.count(w.first)) break;
      once.insert(w.first);
      tables.insert(w.first);
    }
    return tables;
  }

  // The partition changed may lack some of its data; every other one is
  // whole where the tables name it.
  void expect_others_whole(const std::vector<seen_partition>& before, const std::string& when) {
    std::vector<seen_partition> others = before;
    std::erase_if(others, [this](const seen_partition& p) { return p.number == change().number; });
    expect_every_partition_whole(others, when);
  }

  // What every step leaves, whatever failed: each partition named whole
  // where the tables name it, the tables sound, the model what a fresh
  // start reads (once the disk works again).
  void expect_sound(const std::vector<seen_partition>& before, const std::string& when, bool rules_kept = true) {
    expect_every_partition_whole(before, when);
    if (sector_size_ == 512 && rules_kept) {
      EXPECT_EQ(table_rule_breach(image("disk.img")), "") << when;
    }
    ASSERT_TRUE(fk_test_mend_sectors(drive_index));
    ASSERT_TRUE(fk_test_fail_one_flush(drive_index, UINT32_MAX, false));
    expect_model_as_on_disk(when);
  }
};

// ------------------------------------------------------------------ one flush that fails

// Each flush the change asks for failing once, its writes lost or on the
// device all the same: the step it ends failed, the change is gone back
// on, and every partition stays where it was with its data; but for the
// last, whose writes the device kept: the whole change is on the disk then,
// and answered as done.
TEST_P(change_steps, OneFailingFlushIsAFailedStep) {
  const clean_run clean = run_clean();
  ASSERT_GT(clean.flushes, 1u);
  for (uint32_t flush = 0; flush < clean.flushes; ++flush) {
    for (bool lost : {true, false}) {
      const std::string when = "flush " + std::to_string(flush + 1) + " of " + std::to_string(clean.flushes) +
                               (lost ? " losing the writes" : " failing after the writes");
      SCOPED_TRACE(when);
      const std::vector<seen_partition> before = begin();
      ASSERT_TRUE(fk_test_fail_one_flush(drive_index, flush, lost));
      const bool on_disk = !lost && flush + 1 == clean.flushes;
      EXPECT_EQ(run(), on_disk ? API_ERR_NONE : API_ERR_EXEC_FAILED);
      EXPECT_EQ(partitions_on_image(), on_disk ? clean.after : before);
      if (sector_size_ == 512 && change().size_mib < past_two_tebibytes_mib) {
        std::string verified;
        EXPECT_TRUE(sfdisk_verify(image("disk.img"), &verified)) << verified;
      }
      // The data of each partition the change keeps, wherever it went.
      std::vector<seen_partition> kept = before;
      if (on_disk && change().parameters.empty())
        std::erase_if(kept, [this](const seen_partition& p) { return p.number == change().number; });
      expect_sound(kept, when);
      if (HasFailure()) return;
    }
  }
}

// ------------------------------------------------------------------ two failures

// A table of the change failing its write once it was checked, and another
// one failing on its way back: the way back stops there, and every
// partition is named where its data is whole. A table the change puts
// among a moved partition's own sectors that takes no write of the way back
// leaves that sector of the partition lost (the new EBR of a primary made
// logical where it stands, in the primary's first sector): no order of
// writes can put it back. A link to such a table that takes no write of
// the way back keeps pointing there, outside its extended partition, at
// the partition's first sector, while every partition is whole where the
// tables name it.
TEST_P(change_steps, ATableFailingAndTheWayBackOfAnother) {
  const clean_run clean = run_clean();
  const std::set<uint64_t> tables = table_sectors_of(clean.writes);
  ASSERT_FALSE(tables.empty());
  for (uint64_t failing : tables) {
    for (uint64_t back : tables) {
      if (back == failing) continue;
      const std::string when =
          "the table at " + std::to_string(failing) + " failing, the way back of " + std::to_string(back);
      SCOPED_TRACE(when);
      const std::vector<seen_partition> before = begin();
      ASSERT_TRUE(fk_test_fail_writes(drive_index, failing, failing, 1));
      ASSERT_TRUE(fk_test_fail_writes(drive_index, back, back, 2));
      const uint32_t answer = run();
      EXPECT_TRUE(answer == API_ERR_EXEC_FAILED || answer == API_ERR_WAY_BACK_FAILED) << answer;
      const bool among_own_sectors =
          change().own_sectors && std::any_of(before.begin(), before.end(), [&](const seen_partition& p) {
            return p.number == change().number && back >= p.start && back < p.start + p.size;
          });
      if (among_own_sectors && answer == API_ERR_WAY_BACK_FAILED) {
        expect_others_whole(before, when);
        ASSERT_TRUE(fk_test_mend_sectors(drive_index));
        expect_model_as_on_disk(when);
      } else {
        expect_sound(before, when, !(change().table_in_source && answer == API_ERR_WAY_BACK_FAILED));
      }
      if (HasFailure()) return;
    }
  }
}

// ------------------------------------------------------------------ a device that dies

// The device takes no write after the k-th, for each k up to the writes
// of the change, and again for each k up to the writes of the change and
// its way back while its last table fails once checked. Every partition is
// named where its data is whole, but for a move over its own sectors whose
// data was on the way: from its first data write on, or from its first
// table write once checked where the tables go first.
TEST_P(change_steps, ADyingDeviceLeavesEveryPartitionNamedWhole) {
  const clean_run clean = run_clean();
  const std::set<uint64_t> tables = table_sectors_of(clean.writes);
  ASSERT_FALSE(tables.empty());
  // The first write of the data, after the checks (and the tables that go
  // first): the first write that is not of a table sector.
  uint64_t first_data_write = clean.writes.size();
  for (size_t i = 0; i < clean.writes.size(); ++i)
    if (clean.writes[i].first != clean.writes[i].last || !tables.count(clean.writes[i].first)) {
      first_data_write = i;
      break;
    }
  // The table the change writes last.
  uint64_t last_table = 0;
  for (const fk_test_write& w : clean.writes)
    if (w.first == w.last && tables.count(w.first)) last_table = w.first;

  for (bool with_failing_table : {false, true}) {
    uint64_t writes = clean.writes.size();
    if (with_failing_table) {
      begin();
      const uint64_t writes_before = fk_test_write_count(drive_index);
      ASSERT_TRUE(fk_test_fail_writes(drive_index, last_table, last_table, 1));
      EXPECT_NE(run(), API_ERR_NONE);
      writes = fk_test_write_count(drive_index) - writes_before;
    }
    for (uint64_t k = 0; k < writes; ++k) {
      const std::string when = "the device dead after " + std::to_string(k) + " of " + std::to_string(writes) +
                               " writes" + (with_failing_table ? ", the last table failing" : "");
      SCOPED_TRACE(when);
      const std::vector<seen_partition> before = begin();
      if (with_failing_table) {
        ASSERT_TRUE(fk_test_fail_writes(drive_index, last_table, last_table, 1));
      }
      ASSERT_TRUE(fk_test_die_after_writes(drive_index, uint32_t(k)));
      const uint32_t answer = run();
      EXPECT_TRUE(answer == API_ERR_EXEC_FAILED || answer == API_ERR_WAY_BACK_FAILED) << answer;
      if (change().own_sectors && k > (change().tables_first ? tables.size() : first_data_write)) {
        expect_others_whole(before, when);
        ASSERT_TRUE(fk_test_mend_sectors(drive_index));
        expect_model_as_on_disk(when);
      } else {
        expect_sound(before, when);
      }
      if (HasFailure()) return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Steps, change_steps, testing::ValuesIn(step_cases()), step_case_name);

// ------------------------------------------------------------------ a table among the source's sectors

// On the damaged chain whose link leads outside its extended partition, past
// a primary 83h at 32768+4096 to the EBR at 40960, that primary made logical
// where it stands takes its new EBR in its first sector, linked from the EBR
// at 10240 and linking the one at 40960 in turn; the MBR, written last,
// fails once it was checked, and the device takes no write after the k-th,
// for each k from there to the end of the way back. The way back gives the
// primary's first sector its data only once the EBR at 10240 let go of the
// new EBR there: before, it would cut the chain there, and the logical
// partition at 40960 with it. Every other partition is whole where the
// tables name it; the primary may lack that one sector.
class chain_way_back : public marked_changes {
 protected:
  std::vector<seen_partition> begin() {
    engine_.reset();
    make_tables(chain_linking_outside().tables, damaged_disk_bytes, 512);
    start_engine(journal_off);
    return partitions_on_image();
  }
  uint32_t made_logical() {
    if (!modify(3, {{CMD_OP_PRIMARY, 0}})) {
      ADD_FAILURE() << "the change was refused when it was asked for";
      return api_error();
    }
    engine_command(CMD_FINISH, 0);
    return api_error();
  }
};

TEST_F(chain_way_back, APrimaryMadeLogicalThatTheChainLinksOnFromGoesBackBehindItsLink) {
  begin();
  const uint64_t writes_before = fk_test_write_count(drive_index);
  ASSERT_TRUE(fk_test_fail_writes(drive_index, 0, 0, 1));
  ASSERT_EQ(made_logical(), API_ERR_EXEC_FAILED);
  const std::vector<fk_test_write> log = fk_test_write_log(drive_index);
  const std::vector<fk_test_write> writes(log.begin() + std::ptrdiff_t(writes_before), log.end());
  // The MBR's write that failed: its second.
  size_t failed = 0;
  for (uint32_t reached = 0; failed < writes.size(); ++failed)
    if (writes[failed].first == 0 && ++reached == 2) break;
  ASSERT_LT(failed + 1, writes.size());
  for (uint64_t k = failed + 1; k < writes.size(); ++k) {
    const std::string when = "the device dead after " + std::to_string(k) + " of " + std::to_string(writes.size()) +
                             " writes, the MBR failing";
    SCOPED_TRACE(when);
    std::vector<seen_partition> others = begin();
    std::erase_if(others, [](const seen_partition& p) { return p.number == 3; });
    ASSERT_EQ(others.size(), 3u);
    ASSERT_TRUE(fk_test_fail_writes(drive_index, 0, 0, 1));
    ASSERT_TRUE(fk_test_die_after_writes(drive_index, uint32_t(k)));
    const uint32_t answer = made_logical();
    EXPECT_TRUE(answer == API_ERR_EXEC_FAILED || answer == API_ERR_WAY_BACK_FAILED) << answer;
    expect_every_partition_whole(others, when);
    ASSERT_TRUE(fk_test_mend_sectors(drive_index));
    expect_model_as_on_disk(when);
    if (HasFailure()) return;
  }
}

}  // namespace
