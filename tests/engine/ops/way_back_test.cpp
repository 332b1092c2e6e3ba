// The way back of a change that failed, over sfdisk-made images whose
// partitions have every sector marked, on a drive of 16 heads and 32
// sectors per track: a sector of a move's source or of its new place whose
// reads fail once the copy was cut, a sector that takes the copy's write
// but not the way back's, a table whose way back fails while the others
// need not wait for it, and a change whose order would rest on a table that
// no longer reads. Judged from the image's own bytes (and with sfdisk on
// the image): every partition the tables name holds its data there, but
// for the one sector no write can put back, and the model is what a fresh
// start reads once the sectors work again.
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

const char* const two_primaries =
    "x1 : start=2048, size=8192, type=83\n"
    "x2 : start=16384, size=8192, type=83\n";

// A primary before an extended partition of two logicals, whose EBRs sfdisk
// puts at 16384 and 20511: made logical where it stands, the primary takes
// its EBR in its first sector, and the extended partition's start moves
// from 16384 to 8192, so that the EBR at 16384 is written with links
// counted from there.
const char* const primary_before_two_logicals =
    "x1 : start=2048, size=4096, type=83\n"
    "x2 : start=8192, size=4096, type=83\n"
    "x3 : start=16384, size=16384, type=5\n"
    "x5 : start=16416, size=4064, type=83\n"
    "x6 : start=20512, size=4064, type=83\n";

// The same with the primary at 11776 and the second EBR at 22559.
const char* const primary_further_before_two_logicals =
    "x1 : start=2048, size=4096, type=83\n"
    "x2 : start=11776, size=4096, type=83\n"
    "x3 : start=16384, size=16384, type=5\n"
    "x5 : start=16416, size=4064, type=83\n"
    "x6 : start=22560, size=4064, type=83\n";

// A logical partition with room before its EBR at 16384: moved down over
// that EBR, which holds its entry, it has its tables (its new EBR, the EBR
// at 10240 that links it, the MBR) written before its data.
const char* const room_before_an_ebr =
    "x2 : start=10240, size=40960, type=5\n"
    "x5 : start=12288, size=2048, type=83\n"
    "x6 : start=18432, size=8192, type=83\n";

// Three logicals, their EBRs at 16384, 22559 and 26655: the second moved
// down over its own EBR, which links the third.
const char* const three_logicals =
    "x3 : start=16384, size=16384, type=5\n"
    "x5 : start=16416, size=4064, type=83\n"
    "x6 : start=22560, size=4064, type=83\n"
    "x7 : start=26656, size=4064, type=83\n";

// Three logicals in an LBA extended partition, their EBRs at 2048, 7168
// and 11295, and a primary past it: L6 moved past the primary is made
// primary.
const char* const three_logicals_before_a_primary =
    "x1 : start=15360, size=1536, type=83\n"
    "x2 : start=2048, size=13312, type=f\n"
    "x5 : start=2080, size=4064, type=83\n"
    "x6 : start=7200, size=4064, type=83\n"
    "x7 : start=11296, size=4064, type=83\n";

// Three logicals, their EBRs at 10240, 20480 and 26624: the second moved
// down over its own EBR, which links the third.
const char* const three_logicals_far_apart =
    "x1 : start=2048, size=8192, type=83\n"
    "x2 : start=10240, size=30720, type=5\n"
    "x5 : start=12288, size=4096, type=83\n"
    "x6 : start=22528, size=4096, type=83\n"
    "x7 : start=28672, size=4096, type=83\n";

using fault = sector_fault;

struct way_back_case {
  std::string name;
  const char* script;
  uint32_t number;  // the partition changed
  std::vector<operation_parameter> parameters;
  std::vector<fault> faults;
  // The one sector of the changed partition (counted from its first, at
  // its old place) that no way back can give its data again: it took the
  // change's write and then neither reads nor takes a write at the other
  // place, or its own write back fails; UINT64_MAX: none.
  uint64_t lost_offset = UINT64_MAX;
  // A partition the README's named risk leaves named by no table (a change
  // moving the start of an extended partition of two EBRs, the EBR written
  // with links from the new start taking no write back); 0: none.
  uint32_t unnamed = 0;
  // The tables the way back leaves keep the rules of MBR tables.
  bool rules_kept = true;
  // The tables could not go back: the changed partition is named at its
  // new place, whose first sector this is, where its data went after all,
  // lost_offset its one sector lacking it; 0: none.
  uint64_t new_first = 0;
  friend void PrintTo(const way_back_case& c, std::ostream* os) { *os << c.name; }
};

class way_back : public faulted_changes {
 protected:
  // Every partition the image's tables name holds its data where they name
  // it and every partition is named, but for the case's lost sector and
  // the partition its named risk leaves unnamed; the model is what a fresh
  // start reads once the sectors work again.
  void expect_put_back(const way_back_case& c, const std::vector<seen_partition>& before, const std::string& when) {
    std::vector<seen_partition> whole = before;
    std::erase_if(whole, [&](const seen_partition& p) {
      return (c.lost_offset != UINT64_MAX && p.number == c.number) || p.number == c.unnamed;
    });
    expect_every_partition_whole(whole, when);
    if (c.lost_offset != UINT64_MAX) {
      const auto changed =
          std::find_if(before.begin(), before.end(), [&](const seen_partition& p) { return p.number == c.number; });
      ASSERT_NE(changed, before.end());
      const std::vector<seen_partition> now = partitions_on_image();
      seen_partition named = *changed;
      if (c.new_first != 0) {
        const auto moved =
            std::find_if(now.begin(), now.end(), [&](const seen_partition& p) { return p.number == c.number; });
        ASSERT_NE(moved, now.end()) << when << ": it is named nowhere";
        EXPECT_EQ(moved->start, c.new_first) << when << ": it is named at its new place";
        EXPECT_GE(moved->size, changed->size) << when;
        named = *moved;
      } else {
        EXPECT_NE(std::find(now.begin(), now.end(), *changed), now.end()) << when << ": it is named where it was";
      }
      const marked_data data = read_marks(image("disk.img"), named.start, changed->size, tag_of(*changed));
      EXPECT_EQ(data.in_place, changed->size - 1) << when << ": " << describe(data, changed->size);
      EXPECT_EQ(data.first_bad, c.lost_offset) << when << ": " << describe(data, changed->size);
    }
    if (c.unnamed == 0 && c.rules_kept) {
      std::string verified;
      EXPECT_TRUE(sfdisk_verify(image("disk.img"), &verified)) << when << ": " << verified;
    }
    expect_model_as_fresh_start_over_faults(c.faults, when);
  }

  void run_case(const way_back_case& c) {
    for (const bool journal : {false, true}) {
      const std::string when = c.name + (journal ? ", committed" : ", at once");
      SCOPED_TRACE(when);
      const std::vector<uint32_t> passing = passing_reads(c, journal);
      begin(c.script, journal);
      const std::vector<seen_partition> before = partitions_on_image();
      set_faults(c.faults, passing);
      const uint32_t answer = run_change(c, journal);
      EXPECT_TRUE(answer == API_ERR_EXEC_FAILED || answer == API_ERR_WAY_BACK_FAILED) << answer;
      if (c.lost_offset != UINT64_MAX || c.unnamed != 0) {
        EXPECT_EQ(answer, API_ERR_WAY_BACK_FAILED);
      }
      expect_put_back(c, before, when);
      if (HasFailure()) return;
    }
  }
};

class way_back_cases : public way_back, public testing::WithParamInterface<way_back_case> {};

TEST_P(way_back_cases, PutsBackEverySectorAndTableItCan) { run_case(GetParam()); }

// ------------------------------------------------------------------ the data of a move over its own sectors

// P1 2048+8192 moved up to 4096 and P2 16384+8192 down to 14336, the copy
// cut by a target sector that takes no write; then a sector whose reads
// worked for the copy fails them in the way back: one of the source the
// copy wrote over (its data is whole at the new place), one of the source
// the copy left (its piece is whole at the new place), one of the new
// place that no piece needs, and one that a sector of the source needs,
// which is then the one sector lost (the copy's writes are on the device,
// which puts the rest of its piece back). Then the change's table failing
// once the copy went through, and a sector of the source that took the
// copy's write taking none of the way back: that sector alone is lost.
std::vector<way_back_case> data_cases() {
  const std::vector<operation_parameter> p1_up = {{CMD_OP_START, 4096}};
  const std::vector<operation_parameter> p2_down = {{CMD_OP_START, 14336}};
  return {
      {"ASourceSectorTheCopyWroteOver",
       two_primaries,
       1,
       p1_up,
       {{fault::writes, 9000, 0}, {fault::reads, 9500, reads_before_way_back}}},
      {"ASourceSectorTheCopyWroteOverMovingDown",
       two_primaries,
       2,
       p2_down,
       {{fault::writes, 19000, 0}, {fault::reads, 17000, reads_before_way_back}}},
      {"ASourceSectorTheCopyLeft",
       two_primaries,
       1,
       p1_up,
       {{fault::writes, 9000, 0}, {fault::reads, 8500, reads_before_way_back}}},
      {"ASectorOfTheNewPlace",
       two_primaries,
       1,
       p1_up,
       {{fault::writes, 9000, 0}, {fault::reads, 10240, reads_before_way_back}}},
      {"ASectorOfTheNewPlaceMovingDown",
       two_primaries,
       2,
       p2_down,
       {{fault::writes, 19000, 0}, {fault::reads, 18000, reads_before_way_back}}},
      {"ASectorOfTheNewPlaceThatASourceSectorNeeds",
       two_primaries,
       1,
       p1_up,
       {{fault::writes, 9000, 0}, {fault::reads, 11548, reads_before_way_back}},
       9500 - 2048},
      {"ASectorOfTheNewPlaceThatASourceSectorNeedsMovingDown",
       two_primaries,
       2,
       p2_down,
       {{fault::writes, 19000, 0}, {fault::reads, 14400, reads_before_way_back}},
       16448 - 16384},
      {"ASourceSectorTakingNoWriteBack",
       two_primaries,
       1,
       p1_up,
       {{fault::writes, 0, 1}, {fault::writes, 4600, 1}},
       4600 - 2048},
      {"ASourceSectorOfALogicalTakingNoWriteBack",
       two_logicals,
       6,
       {{CMD_OP_START, 24576}},
       {{fault::writes, 10240, 1}, {fault::writes, 26000, 1}},
       26000 - 22528},
  };
}

INSTANTIATE_TEST_SUITE_P(Data, way_back_cases, testing::ValuesIn(data_cases()),
                         [](const testing::TestParamInfo<way_back_case>& info) { return info.param.name; });

// ------------------------------------------------------------------ a table whose way back fails

// P2 made logical where it stands: the plan writes its data, the EBR at
// 16384 (its links counted from 8192), the new EBR at 8192 (over P2's first
// sector, linking 16384) and the MBR. The MBR takes no write, and 8192
// takes its plan write but not its way back: the MBR still places the
// extended partition at 16384, whose EBR gets back its links from there,
// and P2 lacks only its first sector, which keeps the EBR (no order can
// avoid that). Where the EBR at 16384 takes no write back instead, the
// logical partition its link names is named by no table: the named risk.
// The same with the primary at 11776, the new EBR or the MBR failing its
// write and then its reads; and a logical partition moved down over its
// own EBR, its tables first, whose first data sector takes no write while
// the MBR takes no write back: the tables cannot all go back (the MBR
// keeps the extended partition's new end, short of the partition's old
// one), so they stay, naming the new place, and the data goes there after
// all, past its first sector, which alone lacks it. And a logical partition moved past a primary, made primary
// with its data first, the MBR taking no write and the EBR at 2048 (which
// links it) no write back: the MBR names it before the chain lets go of
// it, so that no table ever left it unnamed.
std::vector<way_back_case> table_cases() {
  const std::vector<operation_parameter> made_logical = {{CMD_OP_PRIMARY, 0}};
  return {
      {"TheNewEbrTakingNoWriteBack",
       primary_before_two_logicals,
       2,
       made_logical,
       {{fault::writes, 0, 1}, {fault::writes, 8192, 2}},
       0},
      {"TheEbrWhoseLinksMovedTakingNoWriteBack",
       primary_before_two_logicals,
       2,
       made_logical,
       {{fault::writes, 0, 1}, {fault::writes, 16384, 2}},
       UINT64_MAX,
       6},
      {"TheNewEbrFailingItsWriteAndItsReads",
       primary_further_before_two_logicals,
       2,
       made_logical,
       {{fault::writes, 11776, 1}, {fault::reads, 11776, reads_before_way_back}}},
      {"TheMbrFailingItsWriteAndItsReads",
       primary_further_before_two_logicals,
       2,
       made_logical,
       {{fault::writes, 0, 1}, {fault::reads, 0, reads_before_way_back}}},
      {"TheMbrTakingNoWriteBackUnderALogicalMovedOverItsEbr",
       room_before_an_ebr,
       6,
       {{CMD_OP_START, 14368}},
       {{fault::writes, 14368, 0}, {fault::writes, 0, 2}},
       0,
       0,
       true,
       14368},
      {"ALinkingEbrTheDataWentOverTakingNoWriteBack",
       three_logicals_far_apart,
       6,
       {{CMD_OP_START, 19456}},
       {{fault::writes, 21784, 0}, {fault::writes, 20480, 2}},
       21784 - 19488,
       0,
       true,
       19488},
      {"TheMbrFailingUnderALogicalMadePrimary",
       three_logicals_before_a_primary,
       6,
       {{CMD_OP_START, 16896}},
       {{fault::writes, 0, 1}, {fault::writes, 2048, 2}}},
      // The copy cut at 23600 (offset 2064 at the new place), the MBR
      // taking no write back, and a source sector the first copy wrote
      // over at 21576 failing its reads once the way back put it back:
      // the copy to the new place leaves 21576 as the first copy left it,
      // holding that sector's data.
      {"ASourceSectorFailingItsReadsForTheCopyToTheNewPlace",
       two_logicals_after_primaries,
       6,
       {{CMD_OP_START, 21536}},
       {{fault::writes, 23600, 0}, {fault::writes, 0, 2}, {fault::reads, 22600, 3}},
       2064,
       0,
       true,
       21536},
  };
}

INSTANTIATE_TEST_SUITE_P(Tables, way_back_cases, testing::ValuesIn(table_cases()),
                         [](const testing::TestParamInfo<way_back_case>& info) { return info.param.name; });

// ------------------------------------------------------------------ an order over a chain that no longer reads

// L6 moved down to 21504 over its own EBR at 22559, which links L7: the
// MBR reads when the engine starts and fails its reads from the k-th read
// of the change on, for every k up to the reads the change asks of it, and
// again with the EBR at 16384 (which links L6) taking no write of the
// change. A change whose order would rest on a chain it cannot read is
// refused with nothing written; whatever happens, every partition is named
// whole where its data is, and the model is what a fresh start reads.
TEST_F(way_back, AChangeOverAChainThatNoLongerReadsIsRefused) {
  const way_back_case c{"L6MovedDownOverItsEbr", three_logicals, 6, {{CMD_OP_START, 21504}}, {}};
  for (const bool journal : {false, true}) {
    begin(c.script, journal);
    const size_t reads_before = fk_test_read_log(drive_index).size();
    ASSERT_EQ(run_change(c, journal), API_ERR_NONE);
    const std::vector<fk_test_write> log = fk_test_read_log(drive_index);
    const uint32_t mbr_reads = uint32_t(
        std::count_if(log.begin() + std::ptrdiff_t(reads_before), log.end(), [](auto& r) { return r.first == 0; }));
    ASSERT_GT(mbr_reads, 0u);
    for (const bool failing_link : {false, true}) {
      for (uint32_t k = 0; k <= mbr_reads; ++k) {
        const std::string when = std::string(journal ? "committed" : "at once") + ", the MBR failing from read " +
                                 std::to_string(k) + " of " + std::to_string(mbr_reads) +
                                 (failing_link ? ", the EBR at 16384 taking no write" : "");
        SCOPED_TRACE(when);
        begin(c.script, journal);
        const std::vector<seen_partition> before = partitions_on_image();
        const size_t reads_at_start = fk_test_read_log(drive_index).size();
        ASSERT_TRUE(fk_test_fail_reads(drive_index, 0, 0, k));
        if (failing_link) {
          ASSERT_TRUE(fk_test_fail_writes(drive_index, 16384, 16384, 1));
        }
        const size_t writes_before = fk_test_write_log(drive_index).size();
        const uint32_t answer = run_change(c, journal);
        expect_every_partition_whole(before, when);
        if (answer == API_ERR_NONE) {
          // The tables went first: the data went over the EBR at 22559
          // only once no table linked it.
          const std::vector<fk_test_write> writes = fk_test_write_log(drive_index);
          uint64_t last_link = 0, data_over_ebr = UINT64_MAX;
          for (size_t w = writes_before; w < writes.size(); ++w) {
            if (writes[w].first == 16384 && writes[w].last == 16384) last_link = writes[w].order;
            if (writes[w].first < writes[w].last && writes[w].first <= 22559 && writes[w].last >= 22559)
              data_over_ebr = std::min(data_over_ebr, writes[w].order);
          }
          EXPECT_LT(last_link, data_over_ebr);
        } else {
          EXPECT_TRUE(answer == API_ERR_EXEC_FAILED || answer == API_ERR_WAY_BACK_FAILED) << answer;
          EXPECT_EQ(partitions_on_image(), before);
        }
        std::string verified;
        EXPECT_TRUE(sfdisk_verify(image("disk.img"), &verified)) << when << ": " << verified;
        // Whether a read of the MBR failed: one more than k was asked.
        const std::vector<fk_test_write> reads = fk_test_read_log(drive_index);
        const bool mbr_failed = std::count_if(reads.begin() + std::ptrdiff_t(reads_at_start), reads.end(),
                                              [](auto& r) { return r.first == 0; }) > k;
        expect_model_as_fresh_start_over_faults(
            mbr_failed ? std::vector<fault>{{fault::reads, 0, k}} : std::vector<fault>{}, when);
        if (HasFailure()) return;
      }
    }
  }
}

// ------------------------------------------------------------------ a device that takes no more writes

// A 48 MiB primary moved up by 2048 sectors over its own sectors, the device
// taking no write after the k-th of the change: the way back, and the copy
// to the new place where the tables went first, try at most 16 writes for
// each piece of the source (and a few for the tables) once the device
// failed one, where going sector by sector would try every sector of the
// partition; the answer says the way back failed, and the model is what a
// fresh start reads once the device works again.
TEST_F(way_back, ADeviceThatTakesNoMoreWritesIsTriedBoundedly) {
  const char* const large_primary = "x1 : start=2048, size=98304, type=83\n";
  const way_back_case c{"APrimaryMovedUpOverItself", large_primary, 1, {{CMD_OP_START, 4096}}, {}};
  constexpr uint64_t source_sectors = 98304;
  constexpr uint64_t pieces = source_sectors / 1024;  // of 512 KiB
  engine_.reset();
  make(large_primary, 64);
  start_engine(journal_on);
  const uint64_t clean_before = fk_test_write_count(drive_index);
  ASSERT_EQ(run_change(c, true), API_ERR_NONE);
  const uint32_t writes = uint32_t(fk_test_write_count(drive_index) - clean_before);
  ASSERT_GT(writes, 2u);
  for (uint32_t k = 1; k < writes; ++k) {
    const std::string when = "the device dying after write " + std::to_string(k) + " of " + std::to_string(writes);
    SCOPED_TRACE(when);
    engine_.reset();
    make(large_primary, 64);
    start_engine(journal_on);
    const std::vector<seen_partition> before = partitions_on_image();
    const uint64_t writes_before = fk_test_write_count(drive_index);
    ASSERT_TRUE(fk_test_die_after_writes(drive_index, k));
    const uint32_t answer = run_change(c, true);
    const uint64_t tried_after = fk_test_write_count(drive_index) - writes_before -
                                 std::min<uint64_t>(k, fk_test_write_count(drive_index) - writes_before);
    EXPECT_LE(tried_after, 16 * pieces + 32) << when;
    EXPECT_TRUE(answer == API_ERR_EXEC_FAILED || answer == API_ERR_WAY_BACK_FAILED) << when << ": " << answer;
    ASSERT_TRUE(fk_test_mend_sectors(drive_index));
    expect_model_as_on_disk(when);
    // Nothing but the moved partition's data may be lost.
    if (answer == API_ERR_EXEC_FAILED) expect_every_partition_whole(before, when);
    if (HasFailure()) return;
  }
}

}  // namespace
