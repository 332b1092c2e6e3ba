// The way back decided from the record of what a change wrote and what the
// device took, over sfdisk-made images whose partitions have every sector
// marked, on a drive of 16 heads and 32 sectors per track: tables that no
// longer read once the way back began, a flush of the way back that fails
// and loses its write, and a last flush that fails while the device kept
// the change. Judged from the image's own bytes, with sfdisk on the image,
// and by a fresh start.
//
// The layout: primaries at 2048+8192 and 12288+4096, an extended partition
// at 16384+32768 with logicals at 16416 (EBR 16384) and 22560 (sfdisk puts
// its EBR at 22559), each 4064 sectors; with a third logical, at 28704 (EBR
// 28703), the changed logical's EBR links another.
#include "engine/local/frimlok_test_hooks.h"
#include "engine/support/faulted_changes.h"
#include "engine/support/sector_marks.h"
#include "engine/support/sfdisk_images.h"

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr uint32_t drive_index = marked_drive_index;

struct layout {
  std::string name;
  const char* script;
};
const std::vector<layout> layouts = {{"TwoLogicals", two_logicals_after_primaries},
                                     {"ThreeLogicals", three_logicals_after_primaries}};

// L6 moved down over its own EBR: its new EBR at 21504, its data at 21536.
// The tables go first: the new EBR, the EBR at 16384 that links it, and
// with two logicals the MBR (the extended partition's end follows its last
// logical); then the data.
const std::vector<operation_parameter> l6_down = {{CMD_OP_START, 21504}};
constexpr uint64_t l6_down_first = 21536;
// L6 moved up over its own sectors: its new EBR at 23552, its data at
// 23584, written before the tables (the new EBR, the EBR at 16384, with two
// logicals the MBR).
const std::vector<operation_parameter> l6_up = {{CMD_OP_START, 23552}};
// P2 made logical: the extended partition's start goes from 16384 to 11776,
// its new EBR there, the data a track on at 11808 (over its own sectors),
// then the EBRs whose links count from the new start, the new EBR and the
// MBR.
const std::vector<operation_parameter> p2_made_logical = {{CMD_OP_PRIMARY, 0}};

using fault = sector_fault;

struct record_case {
  std::string name;
  const char* script;
  uint32_t number;  // the partition changed
  std::vector<operation_parameter> parameters;
  std::vector<fault> faults;
  // With a flush of its way back lost (and tried again), the way back goes
  // through and says so: answered as a failed change, not as a failed way
  // back.
  bool way_back_goes_through = false;
  // The first sector of the changed partition's new place, where the tables
  // may stay when they cannot go back, its data copied there after all; 0:
  // they go back.
  uint64_t new_first = 0;
  // The sector of the new place (from its first) that takes no write: it
  // alone lacks the data there.
  uint64_t lost_offset = UINT64_MAX;
  friend void PrintTo(const record_case& c, std::ostream* os) { *os << c.name; }
};

class way_back_record : public faulted_changes {
 protected:
  // "0, 16384, 23584..27647, 21536..25599 a sector at a time" and the
  // like: the sectors of the writes, for a test's message.
  static std::string writes_text(const std::vector<fk_test_write>& writes) {
    std::string text;
    for (size_t w = 0; w < writes.size(); ++w) {
      text += (text.empty() ? "" : ", ") + std::to_string(writes[w].first);
      if (writes[w].first != writes[w].last) {
        text += ".." + std::to_string(writes[w].last);
        continue;
      }
      size_t run = w;
      while (run + 1 < writes.size() && writes[run + 1].first == writes[run + 1].last &&
             writes[run + 1].first == writes[run].first + 1)
        ++run;
      if (run - w >= 2) {
        text += ".." + std::to_string(writes[run].first) + " a sector at a time";
        w = run;
      }
    }
    return text;
  }

  void expect_verified(const std::string& when) {
    std::string verified;
    EXPECT_TRUE(sfdisk_verify(image("disk.img"), &verified)) << when << ": " << verified;
  }

  // Every partition is named whole where it was.
  void expect_as_before(const std::vector<seen_partition>& before, const std::string& when) {
    EXPECT_EQ(partitions_on_image(), before) << when << ": every partition named where it was";
    expect_every_partition_whole(before, when);
    expect_verified(when);
  }

  // Either the tables went back, every partition named whole where it was,
  // or (where the case allows it) they stay naming the changed partition's
  // new place and its data was copied there, all of it but the sector that
  // takes no write; never its data whole at its old place with no table
  // naming it there.
  void expect_back_or_at_new_place(const record_case& c, const std::vector<seen_partition>& before, uint32_t answer,
                                   const std::string& when) {
    EXPECT_TRUE(answer == API_ERR_EXEC_FAILED || answer == API_ERR_WAY_BACK_FAILED) << when << ": " << answer;
    const std::vector<seen_partition> now = partitions_on_image();
    const auto changed =
        std::find_if(before.begin(), before.end(), [&](const seen_partition& p) { return p.number == c.number; });
    ASSERT_NE(changed, before.end());
    const auto moved = std::find_if(now.begin(), now.end(), [&](const seen_partition& p) {
      return c.new_first != 0 && p.number == c.number && p.start == c.new_first;
    });
    if (moved == now.end()) {
      expect_as_before(before, when);
      return;
    }
    std::vector<seen_partition> others = before, others_now = now;
    std::erase_if(others, [&](const seen_partition& p) { return p.number == c.number; });
    std::erase_if(others_now, [&](const seen_partition& p) { return p.number == c.number; });
    EXPECT_EQ(others_now, others) << when << ": every other partition named where it was";
    expect_every_partition_whole(others, when);
    EXPECT_GE(moved->size, changed->size) << when;
    const marked_data data = read_marks(image("disk.img"), moved->start, changed->size, tag_of(*changed));
    if (c.lost_offset == UINT64_MAX) {
      EXPECT_TRUE(data.whole()) << when << ": the data at its new place: " << describe(data, changed->size);
    } else {
      EXPECT_EQ(data.in_place, changed->size - 1) << when << ": " << describe(data, changed->size);
      EXPECT_EQ(data.first_bad, c.lost_offset) << when << ": " << describe(data, changed->size);
      EXPECT_EQ(answer, API_ERR_WAY_BACK_FAILED) << when;
    }
    expect_verified(when);
  }
};

// ------------------------------------------------------------------ tables that no longer read

// L6 moved down over its own EBR, its tables first; the copy after them
// fails (its first sector, 21536, takes no write), or the last table of
// the plan takes no write (the MBR with two logicals, the EBR at 16384 with
// three; their check passes); then the reads of the MBR, of the EBR at
// 16384 or of the new EBR at 21504 fail from the way back on. Where the
// tables cannot go back they stay naming 21536 and the data is copied
// there; otherwise every partition is named whole where it was.
std::vector<record_case> unreadable_table_cases() {
  std::vector<record_case> cases;
  for (const layout& l : layouts) {
    const bool two = l.script == two_logicals_after_primaries;
    struct first_failure {
      std::string name;
      fault f;
      uint64_t lost_offset;
    };
    const std::vector<first_failure> failures = {
        {"TheCopy", {fault::writes, l6_down_first, 0}, 0},
        {two ? "TheMbr" : "TheLinkingEbr", {fault::writes, two ? 0u : 16384u, 1}, UINT64_MAX},
    };
    for (const first_failure& failure : failures)
      for (const uint64_t unreadable : {UINT64_MAX, uint64_t(0), uint64_t(16384), uint64_t(21504)}) {
        record_case c{l.name + failure.name + "Failing", l.script, 6, l6_down, {failure.f}};
        if (unreadable != UINT64_MAX) {
          c.name += "Reads" + std::to_string(unreadable) + "FailingFromTheWayBackOn";
          c.faults.push_back({fault::reads, unreadable, reads_before_way_back});
        }
        c.new_first = l6_down_first;
        c.lost_offset = failure.lost_offset;
        cases.push_back(c);
      }
  }
  return cases;
}

class way_back_unreadable_tables : public way_back_record, public testing::WithParamInterface<record_case> {};

TEST_P(way_back_unreadable_tables, LeaveThePartitionNamedWhereItsDataIs) {
  const record_case& c = GetParam();
  for (const bool journal : {false, true}) {
    const std::string when = c.name + (journal ? ", committed" : ", at once");
    SCOPED_TRACE(when);
    const std::vector<uint32_t> passing = passing_reads(c, journal);
    begin(c.script, journal);
    const std::vector<seen_partition> before = partitions_on_image();
    set_faults(c.faults, passing);
    const uint32_t answer = run_change(c, journal);
    expect_back_or_at_new_place(c, before, answer, when);
    expect_model_as_fresh_start_over_faults(c.faults, when);
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(L6MovedDownOverItsEbr, way_back_unreadable_tables, testing::ValuesIn(unreadable_table_cases()),
                         [](const testing::TestParamInfo<record_case>& info) { return info.param.name; });

// ------------------------------------------------------------------ a flush of the way back that loses its write

// A table of the plan takes no write, and each flush of the run in turn
// fails once and loses the writes since the flush before it: a lost flush
// of the way back is tried again, and a flush lost before the write that
// fails is a step that failed, gone back on alike. L6 moved up over its own
// sectors, the MBR failing; P2 made logical, its new EBR, the EBR at 16384,
// the MBR (or with three logicals the EBR at 22559, whose link counts from
// the extended partition's start) failing: answered as a failed change,
// every partition named whole where it was. And L6 moved down over its own
// EBR, its copy failing at its first sector (which no write reaches, so
// that the tables cannot stay naming the new place without leaving it
// short of that sector): every partition named whole where it was, no
// logical outside the extended partition.
std::vector<record_case> lost_flush_cases() {
  std::vector<record_case> cases;
  cases.push_back(
      {"TwoLogicalsL6MovedUpTheMbrFailing", two_logicals_after_primaries, 6, l6_up, {{fault::writes, 0, 1}}, true});
  for (const layout& l : layouts) {
    std::vector<uint64_t> failing = {11776, 16384, 0};
    if (l.script == three_logicals_after_primaries) failing.push_back(22559);
    for (const uint64_t sector : failing)
      cases.push_back({l.name + "P2MadeLogicalTable" + std::to_string(sector) + "Failing",
                       l.script,
                       2,
                       p2_made_logical,
                       {{fault::writes, sector, 1}},
                       true});
  }
  for (const layout& l : layouts)
    cases.push_back(
        {l.name + "L6MovedDownTheCopyFailing", l.script, 6, l6_down, {{fault::writes, l6_down_first, 0}}, false});
  return cases;
}

class way_back_lost_flush : public way_back_record, public testing::WithParamInterface<record_case> {};

TEST_P(way_back_lost_flush, IsTriedAgain) {
  const record_case& c = GetParam();
  for (const bool journal : {false, true}) {
    const faulty_run faulty = run_with_write_faults(c, journal);
    ASSERT_LT(faulty.failed, faulty.writes.size());
    for (uint32_t flush = 0; flush < faulty.flushes; ++flush) {
      const std::string when = c.name + (journal ? ", committed" : ", at once") + ", flush " +
                               std::to_string(flush + 1) + " of " + std::to_string(faulty.flushes) + " lost";
      SCOPED_TRACE(when);
      begin(c.script, journal);
      const std::vector<seen_partition> before = partitions_on_image();
      std::vector<uint32_t> write_passing;
      for (const fault& f : c.faults) write_passing.push_back(f.passing);
      set_faults(c.faults, write_passing);
      const size_t writes_before = fk_test_write_log(drive_index).size();
      ASSERT_TRUE(fk_test_fail_one_flush(drive_index, flush, true));
      const uint32_t answer = run_change(c, journal);
      // Whether the lost flush is one of the way back: the change went as
      // far as the write that fails, as it does with no flush lost.
      const std::vector<fk_test_write> log = fk_test_write_log(drive_index);
      const std::vector<fk_test_write> writes(log.begin() + std::ptrdiff_t(writes_before), log.end());
      const bool of_way_back = writes.size() > faulty.failed &&
                               std::equal(writes.begin(), writes.begin() + std::ptrdiff_t(faulty.failed + 1),
                                          faulty.writes.begin(), [](const fk_test_write& a, const fk_test_write& b) {
                                            return a.first == b.first && a.last == b.last;
                                          });
      SCOPED_TRACE("the writes: " + writes_text(writes) + "; without the lost flush: " + writes_text(faulty.writes));
      if (of_way_back && c.way_back_goes_through) {
        EXPECT_EQ(answer, API_ERR_EXEC_FAILED) << when;
      } else {
        EXPECT_TRUE(answer == API_ERR_EXEC_FAILED || answer == API_ERR_WAY_BACK_FAILED) << when << ": " << answer;
      }
      expect_as_before(before, when);
      expect_model_as_fresh_start_over_faults(c.faults, when);
      if (HasFailure()) return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Tables, way_back_lost_flush, testing::ValuesIn(lost_flush_cases()),
                         [](const testing::TestParamInfo<record_case>& info) { return info.param.name; });

// ------------------------------------------------------------------ the last flush failing, the writes kept

// No write fails and the change's last flush fails once, the device
// keeping its writes: the whole change is on the disk, answered as done,
// and the model is what a fresh start reads. L6 moved down over its own
// EBR (tables first), L6 between two logicals moved up over its own sectors
// (tables after the data, its new EBR linking L7), P2 moved apart past the
// extended partition and L6 moved apart behind L7 (the chain ordered
// anew).
struct kept_case {
  std::string name;
  const char* script;
  uint32_t number;
  std::vector<operation_parameter> parameters;
  uint64_t new_first;  // where the changed partition's data goes
  friend void PrintTo(const kept_case& c, std::ostream* os) { *os << c.name; }
};

const std::vector<kept_case> kept_cases = {
    {"TwoLogicalsL6MovedDownOverItsEbr", two_logicals_after_primaries, 6, l6_down, l6_down_first},
    {"ThreeLogicalsL6MovedDownOverItsEbr", three_logicals_after_primaries, 6, l6_down, l6_down_first},
    {"ThreeLogicalsL6MovedUpOverItself", three_logicals_after_primaries, 6, l6_up, 23584},
    {"P2MovedApart", two_logicals_after_primaries, 2, {{CMD_OP_START, 53248}}, 53248},
    {"ThreeLogicalsL6MovedApart", three_logicals_after_primaries, 6, {{CMD_OP_START, 36864}}, 36896},
};

class way_back_last_flush_kept : public way_back_record, public testing::WithParamInterface<kept_case> {};

TEST_P(way_back_last_flush_kept, AnswersTheChangeAsDone) {
  const kept_case& k = GetParam();
  const record_case c{k.name, k.script, k.number, k.parameters, {}};
  for (const bool journal : {false, true}) {
    const std::string when = c.name + (journal ? ", committed" : ", at once");
    SCOPED_TRACE(when);
    begin(c.script, journal);
    const std::vector<seen_partition> before = partitions_on_image();
    const uint32_t flushes_before = fk_test_flush_count(drive_index);
    ASSERT_EQ(run_change(c, journal), API_ERR_NONE);
    const uint32_t flushes = fk_test_flush_count(drive_index) - flushes_before;
    const std::vector<seen_partition> after = partitions_on_image();
    ASSERT_GT(flushes, 1u);

    begin(c.script, journal);
    ASSERT_TRUE(fk_test_fail_one_flush(drive_index, flushes - 1, false));
    EXPECT_EQ(run_change(c, journal), API_ERR_NONE);
    EXPECT_EQ(partitions_on_image(), after) << when;
    const auto changed =
        std::find_if(before.begin(), before.end(), [&](const seen_partition& p) { return p.number == c.number; });
    ASSERT_NE(changed, before.end());
    EXPECT_TRUE(whole_at(*changed, k.new_first)) << when << ": its data at " << k.new_first;
    const std::vector<seen_partition> now = partitions_on_image();
    EXPECT_TRUE(std::any_of(now.begin(), now.end(), [&](const seen_partition& p) { return p.start == k.new_first; }))
        << when << ": named at " << k.new_first;
    expect_every_partition_whole(before, when);
    expect_verified(when);
    expect_model_as_fresh_start_over_faults({}, when);
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Changes, way_back_last_flush_kept, testing::ValuesIn(kept_cases),
                         [](const testing::TestParamInfo<kept_case>& info) { return info.param.name; });

}  // namespace
