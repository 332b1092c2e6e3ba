// The last logical partition moved to free space outside its extended
// partition and made primary, so that the extended partition shrinks, over
// sfdisk-made images whose partitions have every sector marked, on a drive
// of 16 heads and 32 sectors per track. The MBR with the extended partition
// shrunk, written alone, would leave the old chain's last logical outside
// it, and the EBR that lets go of that logical, written alone, would leave
// its data named by no table: the MBR is written first with the new primary
// and the extended partition as it was, then the EBR, then the MBR with the
// extended partition shrunk. Whatever fails (the device dying after any
// write of the change, the MBR taking no write or losing one to a flush
// while the EBR takes no write back), every partition's data is named by a
// table, the moved one at its old place or its new one, sfdisk --verify
// finds no fault, and the model is what a fresh start reads.
#include "engine/local/frimlok_test_hooks.h"
#include "engine/support/marked_changes.h"
#include "engine/support/sfdisk_images.h"

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr uint32_t drive_index = marked_drive_index;

// A primary, an extended partition of two logicals whose EBRs sfdisk puts
// at 8192 and 12319, and a primary behind it with free space after it.
const char* const two_logicals_between_primaries =
    "x1 : start=2048, size=4096, type=83\n"
    "x2 : start=8192, size=16384, type=5\n"
    "x3 : start=40960, size=8192, type=83\n"
    "x5 : start=8224, size=4064, type=83\n"
    "x6 : start=12320, size=4064, type=83\n";

// The same with a third logical, its EBR at 16415.
const char* const three_logicals_between_primaries =
    "x1 : start=2048, size=4096, type=83\n"
    "x2 : start=8192, size=16384, type=5\n"
    "x3 : start=40960, size=8192, type=83\n"
    "x5 : start=8224, size=4064, type=83\n"
    "x6 : start=12320, size=4064, type=83\n"
    "x7 : start=16416, size=4064, type=83\n";

// The same layouts with the first primary at 2048+2048: room for the last
// logical between it and the extended partition.
const char* const two_logicals_after_room =
    "x1 : start=2048, size=2048, type=83\n"
    "x2 : start=8192, size=16384, type=5\n"
    "x3 : start=40960, size=8192, type=83\n"
    "x5 : start=8224, size=4064, type=83\n"
    "x6 : start=12320, size=4064, type=83\n";

const char* const three_logicals_after_room =
    "x1 : start=2048, size=2048, type=83\n"
    "x2 : start=8192, size=16384, type=5\n"
    "x3 : start=40960, size=8192, type=83\n"
    "x5 : start=8224, size=4064, type=83\n"
    "x6 : start=12320, size=4064, type=83\n"
    "x7 : start=16416, size=4064, type=83\n";

struct primary_case {
  std::string name;
  const char* script;
  uint32_t number;        // the last logical
  uint32_t target;        // where it goes, made primary
  uint32_t letting_go;    // the EBR that links it now, which lets go of it
  uint64_t extended_end;  // the sector after the shrunk extended partition
  bool journal;
  friend void PrintTo(const primary_case& c, std::ostream* os) { *os << c.name; }
};

std::vector<primary_case> primary_cases() {
  const std::vector<primary_case> moves = {
      {"TwoLogicalsTheLastPastAPrimary", two_logicals_between_primaries, 6, 53248, 8192, 12288, false},
      {"ThreeLogicalsTheLastPastAPrimary", three_logicals_between_primaries, 7, 53248, 12319, 16384, false},
      {"TwoLogicalsTheLastBeforeThem", two_logicals_after_room, 6, 4096, 8192, 12288, false},
      {"ThreeLogicalsTheLastBeforeThem", three_logicals_after_room, 7, 4096, 12319, 16384, false},
  };
  std::vector<primary_case> cases;
  for (const bool journal : {false, true})
    for (primary_case c : moves) {
      c.journal = journal;
      c.name += journal ? "Committed" : "AtOnce";
      cases.push_back(c);
    }
  return cases;
}

class primary_order : public marked_changes, public testing::WithParamInterface<primary_case> {
 protected:
  const primary_case& change() const { return GetParam(); }

  // The image made anew, its partitions marked, the engine started on it:
  // the partitions as they are then.
  std::vector<seen_partition> begin() {
    engine_.reset();
    make(change().script);
    start_engine(change().journal ? journal_on : journal_off);
    return partitions_on_image();
  }

  // Asks for the change and, with the journal, commits it: the answer.
  uint32_t run() {
    if (!modify(change().number, {{CMD_OP_START, change().target}, {CMD_OP_PRIMARY, 1}})) {
      ADD_FAILURE() << "the change was refused when it was asked for";
      return api_error();
    }
    engine_command(CMD_FINISH, 0);
    if (!change().journal) return api_error();
    EXPECT_EQ(api_error(), API_ERR_NONE);
    engine_commit();
    return api_error();
  }

  struct clean_run {
    std::vector<seen_partition> before;
    std::vector<fk_test_write> writes;
    uint32_t flushes = 0;
  };
  clean_run run_clean() {
    clean_run clean;
    clean.before = begin();
    const uint64_t writes_before = fk_test_write_count(drive_index);
    const uint32_t flushes_before = fk_test_flush_count(drive_index);
    EXPECT_EQ(run(), API_ERR_NONE);
    const std::vector<fk_test_write> log = fk_test_write_log(drive_index);
    clean.writes.assign(log.begin() + std::ptrdiff_t(writes_before), log.end());
    clean.flushes = fk_test_flush_count(drive_index) - flushes_before;
    return clean;
  }

  // Every partition's data named whole by a table, the moved one at either
  // place; sfdisk finds no fault; the model is what a fresh start reads,
  // once the device works again.
  void expect_named(const std::vector<seen_partition>& before, const std::string& when) {
    expect_every_partition_whole(before, when);
    std::string verified;
    EXPECT_TRUE(sfdisk_verify(image("disk.img"), &verified)) << when << ": " << verified;
    ASSERT_TRUE(fk_test_mend_sectors(drive_index));
    ASSERT_TRUE(fk_test_fail_one_flush(drive_index, UINT32_MAX, false));
    expect_model_as_on_disk(when);
  }
};

// The change as it goes through: the moved partition is a primary at its
// new place, the extended partition ends after the logicals that stay, and
// the tables are written after the data, the MBR before the EBR that lets
// go of the partition and again after it.
TEST_P(primary_order, TheMbrNamesItBeforeTheChainLetsGo) {
  const clean_run clean = run_clean();
  const std::vector<seen_partition>& before = clean.before;
  const std::vector<seen_partition> after = partitions_on_image();
  ASSERT_EQ(after.size(), before.size());
  bool moved = false;
  for (const seen_partition& p : after) {
    if (p.start != change().target) continue;
    moved = true;
    EXPECT_LT(p.number, 5u) << "made primary";
    EXPECT_GE(p.size, 4064u);
  }
  EXPECT_TRUE(moved);
  const sfdisk_table table = sfdisk_read(image("disk.img"));
  ASSERT_TRUE(table.ok);
  const sfdisk_partition* extended = table.find(2);
  ASSERT_NE(extended, nullptr);
  EXPECT_EQ(extended->start, 8192u);
  EXPECT_EQ(extended->start + extended->size, change().extended_end);
  expect_named(before, "the change done");

  // The writes after the data: the table steps, each one sector.
  size_t last_data = 0;
  for (size_t i = 0; i < clean.writes.size(); ++i)
    if (clean.writes[i].first != clean.writes[i].last) last_data = i;
  ASSERT_GT(last_data, 0u);
  std::vector<uint64_t> steps;
  for (size_t i = last_data + 1; i < clean.writes.size(); ++i) steps.push_back(clean.writes[i].first);
  ASSERT_GE(steps.size(), 3u);
  EXPECT_EQ(steps.front(), 0u);
  EXPECT_EQ(steps.back(), 0u);
  EXPECT_NE(std::find(steps.begin(), steps.end(), change().letting_go), steps.end());
}

// The device takes no write after the k-th, for every k up to the writes of
// the change.
TEST_P(primary_order, ADyingDeviceLeavesItNamed) {
  const clean_run clean = run_clean();
  ASSERT_FALSE(clean.writes.empty());
  for (uint64_t k = 0; k < clean.writes.size(); ++k) {
    const std::string when =
        "the device dead after " + std::to_string(k) + " of " + std::to_string(clean.writes.size()) + " writes";
    SCOPED_TRACE(when);
    const std::vector<seen_partition> before = begin();
    ASSERT_TRUE(fk_test_die_after_writes(drive_index, uint32_t(k)));
    const uint32_t answer = run();
    EXPECT_TRUE(answer == API_ERR_EXEC_FAILED || answer == API_ERR_WAY_BACK_FAILED) << answer;
    expect_named(before, when);
    if (HasFailure()) return;
  }
}

// The MBR failing its first write of the change, or its second, and the EBR
// that lets go of the partition taking its write but none of its way back.
TEST_P(primary_order, TheMbrFailingAndTheEbrTakingNoWriteBack) {
  // The check's write of each sector, then the change's.
  for (const uint32_t mbr_passing : {1u, 2u}) {
    const std::string when = "the MBR failing after " + std::to_string(mbr_passing) + " writes";
    SCOPED_TRACE(when);
    const std::vector<seen_partition> before = begin();
    ASSERT_TRUE(fk_test_fail_writes(drive_index, 0, 0, mbr_passing));
    ASSERT_TRUE(fk_test_fail_writes(drive_index, change().letting_go, change().letting_go, 2));
    const uint32_t answer = run();
    EXPECT_TRUE(answer == API_ERR_NONE || answer == API_ERR_EXEC_FAILED || answer == API_ERR_WAY_BACK_FAILED) << answer;
    expect_named(before, when);
    if (HasFailure()) return;
  }
}

// Each flush of the change failing once and losing the writes since the
// flush before it, while the EBR that lets go of the partition takes no
// write of the way back: where the MBR's last write is lost, the MBR that
// names the partition at its new place stays, as the EBR does.
TEST_P(primary_order, AFlushLosingAWriteAndTheEbrTakingNoWriteBack) {
  const clean_run clean = run_clean();
  ASSERT_GT(clean.flushes, 1u);
  for (uint32_t flush = 0; flush < clean.flushes; ++flush) {
    const std::string when = "flush " + std::to_string(flush + 1) + " of " + std::to_string(clean.flushes) + " failing";
    SCOPED_TRACE(when);
    const std::vector<seen_partition> before = begin();
    ASSERT_TRUE(fk_test_fail_one_flush(drive_index, flush, true));
    ASSERT_TRUE(fk_test_fail_writes(drive_index, change().letting_go, change().letting_go, 2));
    const uint32_t answer = run();
    EXPECT_TRUE(answer == API_ERR_EXEC_FAILED || answer == API_ERR_WAY_BACK_FAILED) << answer;
    expect_named(before, when);
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Moves, primary_order, testing::ValuesIn(primary_cases()),
                         [](const testing::TestParamInfo<primary_case>& info) { return info.param.name; });

}  // namespace
