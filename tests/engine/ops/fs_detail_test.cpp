// Detail records over a real partitioned image: probed once and found again
// by range, fitted to the partition that takes them over, re-probed when
// needed, and left alone by a cancelled probe.
#include "engine/ops/fs_detail.h"

#include "engine/model/cancel_flag.h"
#include "engine/model/disk.h"
#include "engine/model/holder.h"
#include "engine/model/layout_steps.h"
#include "engine/model/volume.h"
#include "engine/ops/analysis.h"
#include "engine/ops/executor_callbacks.h"
#include "engine/ops/partition_record.h"
#include "engine/resizer/error.h"
#include "engine/resizer/fs_base.h"
#include "engine/resizer/fs_factory.h"
#include "engine/resizer/fs_none.h"
#include "engine/resizer/snapshot_device.h"
#include "engine/support/image_computer.h"
#include "engine/support/memory_disk.h"
#include "engine/support/scripted_volume.h"
#include "engine/support/sfdisk_images.h"
#include "engine/support/snapshot_factory_guard.h"
#include "engine/support/tool_run.h"
#include "engine/support/walked_image.h"

#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using strings = std::vector<std::string>;

// Turns a stored error pointer into its message text, or "(none)" when the lookup gives no text,
// so expectations compare strings whether or not the record holds an error.
std::string message(const char* text) {
  const char* m = resizer::error_message_of(text);
  return m ? m : "(none)";
}

// ------------------------------------------------------------------ probing kinds
//
// The raw-sector kind in slot 0 is the real one, made through a factory that
// counts: every probe of a raw partition makes exactly one.
//
// Kind 1 stands in for a file system the detection tries before it settles
// on raw sectors (and that a record of kind 1 is opened as directly): it sees
// the window the data mover was given and reads its first sector like a real
// file system would, so that a set cancel flag ends the probe there. Then it
// refuses, opens, or opens and fails its check.

uint32_t raw_opens = 0;

// Installed in slot 0 by SetUp. Each call counts one raw-sector object made, so raw_opens tells
// how many times the engine opened a partition as raw sectors, on a first probe or on a reprobe.
std::unique_ptr<resizer::fs_base> make_counted_raw() {
  ++raw_opens;
  return std::make_unique<resizer::fs_none>();
}

// The first sector and sector count that kind 1 saw when it was opened. The defaulted equality
// lets whole vectors of windows be compared in one EXPECT_EQ.
struct probe_window {
  uint32_t first = 0;
  uint32_t count = 0;
  friend bool operator==(const probe_window&, const probe_window&) = default;
};
// Every window kind 1 was opened on, in order. Its size counts how many probes reached kind 1,
// including probes that a cancel then cut short.
std::vector<probe_window> probes;

// What the next open and check of kind 1 do. SetUp resets it to refuses, so by default detection
// falls through to raw sectors.
enum class kind_one { refuses, opens, fails_check };
kind_one kind_one_does = kind_one::refuses;

class probing_kind final : public resizer::fs_base {
 public:
  uint32_t kind() const override { return 1; }
  // The window is recorded before any read, so a probe ended by a cancel still shows up in probes.
  // The one-sector read is where a set cancel flag makes the probe throw; the buffer is freed on
  // both the throwing and the normal path before the error goes on. Only after the read does the
  // chosen behaviour apply: a refusal throws invalid format, otherwise the open succeeds with
  // size_ as its block count.
  void open() override {
    probes.push_back({first_sector(), sector_count()});
    // A 512-byte buffer aligned to 512, so the size is a whole multiple of the alignment as
    // aligned_alloc requires.
    void* buffer = std::aligned_alloc(512, 512);
    try {
      read_sectors(0, 1, buffer);
    } catch (...) {
      std::free(buffer);
      throw;
    }
    std::free(buffer);
    if (kind_one_does == kind_one::refuses) throw resizer::Error(resizer::text_invalid_format);
    block_count_ = size_;
  }
  // The check passes unless fails_check is chosen, so a record of kind 1 can open cleanly on its
  // first probe and fail on a later reprobe.
  void check(bool, bool, const partition_info*) override {
    if (kind_one_does == kind_one::fails_check) throw resizer::Error(resizer::text_fat_corrupted);
  }
  // The data-moving overrides do nothing, because these tests only probe and never copy or wipe.
  void prepare_target(const fs_options&, fs_base*) override {}
  void copy_from(fs_base&) override {}
  void wipe() override {}
  void copy_through_snapshot(fs_base&, resizer::pipeline_lock*) override {}
};

// Installed in slot 1, so each detection try and each reopen of a kind-1 record makes a fresh
// probing_kind.
std::unique_ptr<resizer::fs_base> make_probing_kind() { return std::make_unique<probing_kind>(); }

// ------------------------------------------------------------------ what the engine reported

strings reports;

// Logs each progress call as "analysis holder pass position/total" so a whole sequence of calls
// can be compared as strings.
int on_analysis(uint32_t holder_id, uint8_t start_pass, uint32_t position, uint32_t total) {
  reports.push_back("analysis " + std::to_string(holder_id) + " " + std::to_string(start_pass) + " " +
                    std::to_string(position) + "/" + std::to_string(total));
  return 0;
}

// Logs each error call as "error disk holder operation code text report", with the fields in the
// order the callback receives them.
int on_error(uint32_t disk_id, uint32_t holder_id, uint32_t operation, uint32_t code, const char* text,
             uint8_t report) {
  reports.push_back("error " + std::to_string(disk_id) + " " + std::to_string(holder_id) + " " +
                    std::to_string(operation) + " " + std::to_string(code) + " " + text + " " + std::to_string(report));
  return 0;
}

// A volume whose usage the test moves on.
struct used_volume : scripted_volume {
  using scripted_volume::scripted_volume;
  // Returns whatever the test last stored, so usage can change between the first probe and a later
  // detail_needs_probe.
  uint64_t usage() override { return usage_now; }
  uint64_t usage_now = 0;
};

// ------------------------------------------------------------------ the fixture

class detail_records : public testing::Test {
 protected:
  // Details left by an earlier test are freed first, and the factory table is saved before slots 0
  // and 1 are replaced, so TearDown can put the table back. Every global the fakes use, the cancel
  // flag and the reprobe progress pair start from a known state. The previous callbacks are kept
  // so they can be restored.
  void SetUp() override {
    free_details(nullptr);
    saved_kinds_ = resizer::fs_factory_table();
    resizer::fs_factory_table()[0] = make_counted_raw;
    resizer::fs_factory_table()[1] = make_probing_kind;
    raw_opens = 0;
    probes.clear();
    kind_one_does = kind_one::refuses;
    reports.clear();
    set_cancel_requested(false);
    reprobe_progress() = {};
    saved_analysis_ = set_analysis_progress_callback(on_analysis);
    saved_error_ = set_operation_error_callback(on_error);

    path_ = dir_.file("disk.img");
    // Builds the standard layout into a fresh image file and opens it as disk 1 of the image
    // machine. The partition numbers used below all come from this layout.
    sfdisk_make(path_, 64, standard_layout);
    machine_ = std::make_unique<image_machine>(path_);
    disk = machine_->disk(1);
    ASSERT_NE(disk, nullptr);
    // Measured already: the analysis pass has no reason to read the disk.
    disk->read_rate = 1 << 20;
  }

  // Details are freed while the disk they point to still exists. The loose holders are deleted
  // after the machine, and the saved factory table, cancel flag, progress pair and callbacks are
  // put back.
  void TearDown() override {
    free_details(nullptr);
    machine_.reset();
    for (holder* h : loose_) delete h;
    resizer::fs_factory_table() = saved_kinds_;
    set_cancel_requested(false);
    reprobe_progress() = {};
    set_analysis_progress_callback(saved_analysis_);
    set_operation_error_callback(saved_error_);
  }

  partition_holder* partition(uint32_t number) const { return partition_numbered(disk, number); }

  // A partition of the disk at a range of our choosing, outside the model:
  // the same partition after its extent changed.
  partition_holder* partition_at(uint32_t first, uint32_t count) {
    // A holder outside the disk model, with no slot and a fresh id. It is kept in loose_ so
    // TearDown deletes it.
    auto* h = new partition_holder(disk, first, count, no_slot, nullptr, next_partition_id());
    loose_.push_back(h);
    return h;
  }

  // Gives the holder a partition record that points at the detail record, as
  // the analysis pass does.
  static void give_record(holder* h, fs_detail* detail) {
    // The slice assignment copies only the detail's partition_info into the record's base part.
    // The record then points back at the detail, which is the link that remove_detail and
    // free_details must clear.
    auto record = std::make_unique<partition_record>();
    static_cast<partition_info&>(*record) = detail->info;
    record->detail = detail;
    attach_record(h, std::move(record));
  }

  // The image's disk 1, set in SetUp and never null once SetUp has passed its assertion.
  stddisk* disk = nullptr;

 private:
  tool_temp_dir dir_;
  std::string path_;
  std::unique_ptr<image_machine> machine_;
  std::vector<holder*> loose_;
  resizer::fs_factory_slots saved_kinds_{};
  analysis_progress_callback_fn saved_analysis_ = nullptr;
  operation_error_callback_fn saved_error_ = nullptr;
};

// ------------------------------------------------------------------ probed once

TEST_F(detail_records, AFirstProbeDescribesThePartitionAsRawSectors) {
  partition_holder* p = partition(1);
  ASSERT_NE(p, nullptr);
  // Passing true asks for letters as well. Kind 1 refuses by default, so the detection tries kind
  // 1 once on the partition's window and then settles on raw sectors.
  fs_detail* d = find_or_create_detail(p, true);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(probes, (std::vector<probe_window>{{2048, 32768}})) << "the detection tried kind 1";
  EXPECT_EQ(raw_opens, 1u);
  EXPECT_EQ(d->info.device, disk);
  EXPECT_EQ(d->info.first_sector, 2048u);
  EXPECT_EQ(d->info.sector_count, 32768u);
  // Raw sectors give kind 0 and one sector per block, so block_count equals the sector count,
  // 32768, and no free blocks are reported.
  EXPECT_EQ(d->info.kind, 0u);
  EXPECT_EQ(d->info.size_in_sectors, 32768u);
  EXPECT_EQ(d->info.block_count, 32768u);
  EXPECT_EQ(d->info.sectors_per_block, 1u);
  EXPECT_EQ(d->info.free_blocks, 0u);
  EXPECT_EQ(d->info.checked, 0);
  EXPECT_EQ(d->info.error, nullptr);
  // Without an explicit flag the record is tied to the engine's own cancel flag.
  EXPECT_EQ(d->info.cancel, &engine_cancel_flag());
  EXPECT_EQ(d->visited, 1);
  // Letters and numbers as the holder has them now.
  for (int s = 0; s < letter_scheme_count; ++s) {
    EXPECT_EQ(d->letters[s], p->letter(s)) << s;
    EXPECT_EQ(d->values[s], p->scheme_value(s)) << s;
  }
  EXPECT_EQ(d->disk_id, disk->id);
  for (int s = 0; s < numbering_scheme_count; ++s) EXPECT_EQ(d->numbers[s], p->number(s)) << s;
  EXPECT_EQ(fs_detail_count(), 1u);
}

TEST_F(detail_records, TheRecordOfARangeIsReusedWithoutAnotherProbe) {
  partition_holder* p = partition(5);
  // Asked for without letters, the record leaves letter slot 0 at no_letter.
  fs_detail* first = find_or_create_detail(p, false);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->letters[0], no_letter) << "letters only when asked for";
  // Clearing the visited marks lets the same holder find its record again. Without this the second
  // lookup would not be handed the visited record.
  mark_unvisited_all();
  EXPECT_EQ(find_or_create_detail(p, false), first);
  EXPECT_EQ(raw_opens, 1u);
  EXPECT_EQ(fs_detail_count(), 1u);
  // Within one pass a visited record is not handed out twice.
  EXPECT_EQ(find_detail(disk, p->first_sector, p->sector_count), nullptr);
}

TEST_F(detail_records, TheAnalysisPassProbesEachPartitionOnceAcrossTableRereads) {
  // The layout has five partitions, so there are five raw opens, five records and six progress
  // reports: one per partition and one at the end.
  analyse_partitions(true);
  EXPECT_EQ(raw_opens, 5u);
  EXPECT_EQ(fs_detail_count(), 5u);
  EXPECT_EQ(reports.size(), 6u) << "one per partition and the end";
  // A replay reads the tables again: new holders without records, which take
  // the same details over.
  revert_to_baseline();
  ASSERT_EQ(record_of(partition(1)), nullptr);
  reports.clear();
  // Passing false gives no progress reports. Each new holder is matched to an existing record by
  // range, so the raw open count stays at five.
  analyse_partitions(false);
  EXPECT_EQ(raw_opens, 5u);
  EXPECT_EQ(fs_detail_count(), 5u);
  EXPECT_TRUE(reports.empty());
  // These are the five partition numbers of the standard layout. Each reread holder must point at
  // a record covering its own range.
  for (uint32_t n : {1u, 2u, 5u, 6u, 7u}) {
    partition_record* r = record_of(partition(n));
    ASSERT_NE(r, nullptr) << n;
    ASSERT_NE(r->detail, nullptr) << n;
    EXPECT_EQ(r->detail->info.first_sector, partition(n)->first_sector) << n;
    EXPECT_EQ(r->sector_count, partition(n)->sector_count) << n;
  }
}

// ------------------------------------------------------------------ changes of extent

struct extent_case {
  const char* name;
  // Lets gtest print the case by its name instead of its bytes.
  friend void PrintTo(const extent_case& c, std::ostream* os) { *os << c.name; }
  uint32_t first, count;  // the partition after the change
  bool probed_again;      // a new record was made
};

// Runs the fixture once for each extent case below.
class detail_extent : public detail_records, public testing::WithParamInterface<extent_case> {};

TEST_P(detail_extent, ARecordNeverReachesPastThePartition) {
  const extent_case& c = GetParam();
  // The original record covers 2048 to 2048+32768 and carries letters, as if it had been probed
  // before the extent changed.
  fs_detail* old = find_or_create_detail(partition_at(2048, 32768), true);
  ASSERT_NE(old, nullptr);
  // Boot-sector locations near the start and near the old end.
  old->info.boot_locations[0] = 2048 + 6;
  old->info.boot_locations[1] = 2048 + 30000;
  // Without clearing the visited marks, the changed holder could not take the old record over.
  mark_unvisited_all();

  partition_holder* changed = partition_at(c.first, c.count);
  fs_detail* d = find_or_create_detail(changed, false);
  ASSERT_NE(d, nullptr);
  // A different pointer means the old record was not reused and a new one was probed.
  EXPECT_EQ(d != old, c.probed_again);
  EXPECT_EQ(raw_opens, c.probed_again ? 2u : 1u);
  EXPECT_EQ(d->info.first_sector, c.first);
  EXPECT_EQ(d->info.sector_count, c.count);
  // For Shrunk, the old record's 32768 sectors and 32768 blocks must be cut down to at most 16384.
  EXPECT_LE(d->info.size_in_sectors, c.count);
  EXPECT_LE(uint64_t(d->info.block_count) * d->info.sectors_per_block, c.count);
  // The subtraction is unsigned, so a location below first wraps to a huge value and fails the
  // same bound. For Shrunk, 2048+30000 gives an offset of 30000, which is not below 16384, so that
  // location must have been cleared to 0.
  for (uint32_t location : d->info.boot_locations) {
    if (location) {
      EXPECT_LT(location - c.first, c.count) << location;
    }
  }

  give_record(changed, d);
  uint8_t done = 0;
  // A successful reprobe returns no error and sets done to 1. It opens one more raw-sector object
  // over the changed window.
  EXPECT_EQ(reprobe_detail(changed, 0, &done, false), nullptr);
  EXPECT_EQ(done, 1);
  // What the data mover opened is what the record now describes.
  EXPECT_EQ(raw_opens, c.probed_again ? 3u : 2u);
  EXPECT_EQ(d->info.first_sector, c.first);
  EXPECT_EQ(d->info.sector_count, c.count);
  // After the reprobe the size is exactly the partition's count, not just bounded by it.
  EXPECT_EQ(d->info.size_in_sectors, c.count);
  EXPECT_EQ(d->info.checked, 1);
}

// Grown asks for 40000 sectors, more than the old 32768. Moved starts at 4096 instead of 2048. In
// both cases a new record is probed.
INSTANTIATE_TEST_SUITE_P(Extents, detail_extent,
                         testing::Values(
                             // Smaller: the old record is taken over, cut to the partition.
                             extent_case{"Shrunk", 2048, 16384, false}, extent_case{"Unchanged", 2048, 32768, false},
                             // Larger or moved: the old record does not describe it.
                             extent_case{"Grown", 2048, 40000, true}, extent_case{"Moved", 4096, 16384, true}),
                         [](const testing::TestParamInfo<extent_case>& info) { return std::string(info.param.name); });

TEST_F(detail_records, ATakenOverRecordIsNoLongerCheckedNorFailed) {
  // The first record is marked checked and given a boot location 5000 sectors into its range.
  fs_detail* old = find_or_create_detail(partition_at(2048, 32768), false);
  old->info.checked = 1;
  old->info.boot_locations[0] = 2048 + 5000;
  mark_unvisited_all();
  // The 1000-sector holder shares the old start and lies inside the old range, so it takes over
  // the same record. An offset of 5000 is past 1000, so that location is cleared. The record also
  // drops its checked state and any error.
  fs_detail* d = find_or_create_detail(partition_at(2048, 1000), false);
  ASSERT_EQ(d, old);
  EXPECT_EQ(d->info.checked, 0);
  EXPECT_EQ(d->info.error, nullptr);
  EXPECT_EQ(d->info.boot_locations[0], 0u);
}

TEST_F(detail_records, AReprobeFitsARecordThePartitionHasOutgrownTheOtherWay) {
  // The holder's extent changed after the record was attached to it.
  fs_detail* d = find_or_create_detail(partition_at(2048, 32768), false);
  // The holder now covers only 8192 sectors while the attached record still describes 32768.
  partition_holder* later = partition_at(2048, 8192);
  give_record(later, d);
  // The reprobe opens raw sectors over the holder's 8192 sectors and rewrites count, size and
  // blocks to match.
  EXPECT_EQ(reprobe_detail(later, 0, nullptr, false), nullptr);
  EXPECT_EQ(raw_opens, 2u);
  EXPECT_EQ(d->info.sector_count, 8192u);
  EXPECT_EQ(d->info.size_in_sectors, 8192u);
  EXPECT_EQ(d->info.block_count, 8192u);
}

// ------------------------------------------------------------------ failures

TEST_F(detail_records, AZeroSectorPartitionStoresInvalidPartitionSize) {
  // A holder with no sectors at all.
  partition_holder* empty = partition_at(4096, 0);
  // The record is still made, but it holds the invalid-size error instead of a probe result. No
  // kind is opened, it is not checked, and detect stays 0.
  fs_detail* d = find_or_create_detail(empty, false);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(message(d->info.error), "Invalid partition size");
  EXPECT_EQ(d->info.checked, 0);
  EXPECT_EQ(d->info.detect, 0);
  EXPECT_TRUE(probes.empty()) << "no kind is opened for no sectors";
  EXPECT_EQ(raw_opens, 0u);
  // A failed probe needs no new one.
  give_record(empty, d);
  // A stored error with detect 0 does not call for a probe. The reprobe then resets done from 7 to
  // 0 and reports nothing.
  EXPECT_FALSE(detail_needs_probe(empty));
  uint8_t done = 7;
  EXPECT_EQ(reprobe_detail(empty, 1, &done, false), nullptr);
  EXPECT_EQ(done, 0);
  EXPECT_TRUE(reports.empty());
}

TEST_F(detail_records, AProbeWithoutAHolderTakesTheGivenRange) {
  // A cancel flag owned by the test, so the record must point at it instead of the engine's.
  cancel_flag own{0};
  // With no holder, the given disk, first sector and count are probed directly. Letters are asked
  // for, but none are filled in.
  fs_detail* d = find_or_create_detail(nullptr, disk, 53248, 16384, true, &own);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(probes, (std::vector<probe_window>{{53248, 16384}}));
  EXPECT_EQ(d->info.cancel, &own);
  EXPECT_EQ(d->info.size_in_sectors, 16384u);
  EXPECT_EQ(d->disk_id, 0u) << "no holder, no letters";
  // With neither holder nor disk there is nothing to probe, and no record is made.
  EXPECT_EQ(find_or_create_detail(nullptr, nullptr, 0, 10, false, &own), nullptr);
}

struct reprobe_error_case {
  const char* name;
  friend void PrintTo(const reprobe_error_case& c, std::ostream* os) { *os << c.name; }
  // keep_error passes through as the last argument of reprobe_detail. report is the flag handed
  // on, and reported says whether an error call is expected.
  bool keep_error;
  uint8_t report;
  bool reported;
};

class reprobe_errors : public detail_records, public testing::WithParamInterface<reprobe_error_case> {};

// The first probe opens as kind 1 and passes its check. Only then is the check switched to fail,
// so the failure comes from the reprobe alone.
TEST_P(reprobe_errors, AnErrorIsStoredReturnedAndReportedUnlessKept) {
  const reprobe_error_case& c = GetParam();
  partition_holder* p = partition(2);
  kind_one_does = kind_one::opens;
  fs_detail* d = find_or_create_detail(p, false);
  ASSERT_EQ(d->info.kind, 1u);
  give_record(p, d);
  kind_one_does = kind_one::fails_check;
  reports.clear();
  uint8_t done = 7;
  // The same error pointer is returned and stored in the record, and done is reset to 0.
  const char* error = reprobe_detail(p, c.report, &done, c.keep_error);
  EXPECT_EQ(message(error), "FAT corrupted");
  EXPECT_EQ(done, 0);
  EXPECT_EQ(d->info.error, error);
  EXPECT_EQ(d->info.checked, 0);
  const std::string id = std::to_string(p->unique_id());
  // A single reprobe outside a series reports the holder at 0/1 and then an end report for holder
  // 0 at 1/1. Only when the error is not kept does an error line follow, ending with the report
  // flag passed in.
  strings expected{"analysis " + id + " 0 0/1", "analysis 0 0 1/1"};
  if (c.reported) expected.push_back("error 0 " + id + " 17 11 FAT corrupted " + std::to_string(c.report));
  EXPECT_EQ(reports, expected);
}

INSTANTIATE_TEST_SUITE_P(Errors, reprobe_errors,
                         testing::Values(reprobe_error_case{"Reported", false, 0, true},
                                         reprobe_error_case{"ReportedWithTheFlag", false, 1, true},
                                         reprobe_error_case{"Kept", true, 1, false}),
                         [](const testing::TestParamInfo<reprobe_error_case>& info) {
                           return std::string(info.param.name);
                         });

// ------------------------------------------------------------------ cancel

TEST_F(detail_records, ACancelledReprobeLeavesTheRecordAsItWas) {
  // A file system that reads its sectors when it is opened.
  kind_one_does = kind_one::opens;
  partition_holder* p = partition(6);
  // Kind 1 opens this time, so the record has kind 1 and a reprobe reopens kind 1, which reads its
  // first sector.
  fs_detail* d = find_or_create_detail(p, true);
  ASSERT_EQ(d->info.kind, 1u);
  give_record(p, d);
  // The whole record is copied, so the cancelled reprobe can be shown to change neither info nor
  // last_usage.
  const fs_detail before = *d;
  // The record was never checked, so it needs a probe.
  ASSERT_TRUE(detail_needs_probe(p));

  // With the flag set, kind 1's read throws inside open. The reprobe returns no error and leaves
  // done at 0.
  set_cancel_requested(true);
  uint8_t done = 7;
  EXPECT_EQ(reprobe_detail(p, 1, &done, false), nullptr);
  EXPECT_EQ(done, 0);
  // One window comes from the first probe and one from the cancelled reprobe.
  EXPECT_EQ(probes.size(), 2u) << "the probe did start";
  EXPECT_EQ(d->info, before.info);
  EXPECT_EQ(d->last_usage, before.last_usage);
  const std::string id = std::to_string(p->unique_id());
  EXPECT_EQ(reports, (strings{"analysis " + id + " 0 0/1", "analysis 0 0 1/1"})) << "progress, but no error";

  // Once the user lets it run, the probe marks the record checked.
  set_cancel_requested(false);
  // The uncancelled run completes: done is 1 and the record is checked, so it no longer needs a
  // probe.
  EXPECT_EQ(reprobe_detail(p, 1, &done, false), nullptr);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(d->info.checked, 1);
  EXPECT_FALSE(detail_needs_probe(p));
  // Nothing to do the next time.
  d->reprobe_mark = 0;
  EXPECT_EQ(reprobe_detail(p, 1, &done, false), nullptr);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(d->reprobe_mark, 1);
  EXPECT_EQ(probes.size(), 3u);
}

TEST_F(detail_records, ACancelledReprobeOfAStaleRecordChangesNothing) {
  kind_one_does = kind_one::opens;
  // The record is made while kind 1 opens, so the reprobe below goes through kind 1 and its read.
  fs_detail* d = find_or_create_detail(partition_at(2048, 32768), false);
  partition_holder* later = partition_at(2048, 8192);
  give_record(later, d);
  const partition_info before = d->info;
  set_cancel_requested(true);
  // Cancelled, the reprobe opens kind 1 over the fitted 8192-sector window. It keeps the record's
  // old 32768-sector description.
  EXPECT_EQ(reprobe_detail(later, 0, nullptr, false), nullptr);
  EXPECT_EQ(probes.back(), (probe_window{2048, 8192})) << "the data mover saw the fitted window";
  EXPECT_EQ(d->info, before);
}

TEST_F(detail_records, ACancelledFirstProbeLeavesTheRecordUnprobed) {
  // The cancel is set before the first probe, so kind 1's read throws on the only window tried.
  set_cancel_requested(true);
  partition_holder* p = partition(7);
  fs_detail* d = find_or_create_detail(p, false);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(probes.size(), 1u);
  // The record is left empty, with no size and no error, and detect set to 1. Because of this,
  // detail_needs_probe says yes.
  EXPECT_EQ(d->info.size_in_sectors, 0u);
  EXPECT_EQ(d->info.error, nullptr);
  EXPECT_EQ(d->info.detect, 1);
  give_record(p, d);
  EXPECT_TRUE(detail_needs_probe(p));
}

TEST_F(detail_records, TheProgressPairCountsASeriesOfReprobes) {
  partition_holder* a = partition(1);
  partition_holder* b = partition(2);
  give_record(a, find_or_create_detail(a, false));
  give_record(b, find_or_create_detail(b, false));
  reports.clear();
  // A series of two: position starts at 0 and total is 2.
  reprobe_progress() = {0, 2};
  reprobe_detail(a, 0, nullptr, false);
  // Each reprobe advances the position by one.
  EXPECT_EQ(reprobe_progress().position, 1u);
  reprobe_detail(b, 0, nullptr, false);
  EXPECT_EQ(reprobe_progress().total, 0u) << "reset after the last";
  const std::string ia = std::to_string(a->unique_id()), ib = std::to_string(b->unique_id());
  // Each holder is reported at its position before its probe. A single end report at 2/2 follows
  // the last one only.
  EXPECT_EQ(reports, (strings{"analysis " + ia + " 0 0/2", "analysis " + ib + " 0 1/2", "analysis 0 0 2/2"}));
}

// ------------------------------------------------------------------ volumes

struct lock_case {
  const char* name;
  friend void PrintTo(const lock_case& c, std::ostream* os) { *os << c.name; }
  // Each answer is consumed in order, one per lock attempt: the first mode, then the second.
  std::vector<bool> answers;  // the library's answers to lock_mode1, lock_mode2
  strings log;
};

class probe_locks : public detail_records, public testing::WithParamInterface<lock_case> {};

// The probe takes the volume's lock itself. It tries the first mode, falls back to the second when
// refused, and unlocks only when one of them succeeded. The probe runs whether or not a lock was
// taken, and the lock user and lock_flags are never touched.
TEST_P(probe_locks, TheVolumeIsLockedDirectlyAroundTheProbe) {
  const lock_case& c = GetParam();
  strings log;
  scripted_lock_user user;  // must never be asked
  partition_holder* p = partition_at(2048, 32768);
  // The volume writes each lock and unlock into log, which is compared with the case's expected
  // log.
  auto* v = new scripted_volume(&log);
  v->lock_answers.assign(c.answers.begin(), c.answers.end());
  p->attach_vol_handler(v);
  ASSERT_NE(find_or_create_detail(p, false), nullptr);
  EXPECT_EQ(log, c.log);
  EXPECT_EQ(probes.size(), 1u) << "probed with or without the lock";
  EXPECT_TRUE(user.questions.empty());
  EXPECT_TRUE(user.progress.empty());
  EXPECT_EQ(v->lock_flags, 0u) << "the state machine is not involved";
}

INSTANTIATE_TEST_SUITE_P(Locks, probe_locks,
                         testing::Values(lock_case{"FirstMode", {true}, {"v:lock1", "v:unlock"}},
                                         lock_case{
                                             "SecondMode", {false, true}, {"v:lock1 refused", "v:lock2", "v:unlock"}},
                                         lock_case{"Neither", {false, false}, {"v:lock1 refused", "v:lock2 refused"}}),
                         [](const testing::TestParamInfo<lock_case>& info) { return std::string(info.param.name); });

struct usage_case {
  const char* name;
  friend void PrintTo(const usage_case& c, std::ostream* os) { *os << c.name; }
  uint8_t checked;
  bool failed;
  // checked and failed set the record's state. lock_flags is stored on the volume before
  // detail_needs_probe is asked.
  uint64_t usage;  // the volume's usage when asked (the record saw 5)
  uint32_t lock_flags;
  bool needs_probe;
};

class usage_changes : public detail_records, public testing::WithParamInterface<usage_case> {};

TEST_P(usage_changes, AChangedVolumeNeedsAFreshProbe) {
  const usage_case& c = GetParam();
  partition_holder* p = partition_at(2048, 32768);
  auto* v = new used_volume(nullptr);
  v->lock_answers = {true};
  p->attach_vol_handler(v);
  fs_detail* d = find_or_create_detail(p, false);
  give_record(p, d);
  // The record is told it last saw usage 5, so each case's usage is either unchanged at 5 or
  // changed to 6.
  d->last_usage = 5;
  d->info.checked = c.checked;
  d->info.error = c.failed ? resizer::text_read_error : nullptr;
  v->usage_now = c.usage;
  v->lock_flags = c.lock_flags;
  EXPECT_EQ(detail_needs_probe(p), c.needs_probe);
  // Asking always records the current usage in the record, whether or not a probe is called for.
  EXPECT_EQ(d->last_usage, c.usage);
}

// A checked or failed record needs a fresh probe only when usage moved off 5. With lock_flags 4
// instead of 1, a changed usage is accepted without one. A record that was never checked and has
// no error needs a probe even with usage unchanged.
INSTANTIATE_TEST_SUITE_P(Usage, usage_changes,
                         testing::Values(usage_case{"CheckedUnchanged", 1, false, 5, 1, false},
                                         usage_case{"CheckedChanged", 1, false, 6, 1, true},
                                         usage_case{"FailedUnchanged", 0, true, 5, 1, false},
                                         usage_case{"FailedChanged", 0, true, 6, 1, true},
                                         usage_case{"AcceptedWithoutLock", 1, false, 6, 4, false},
                                         usage_case{"NeverChecked", 0, false, 5, 1, true}),
                         [](const testing::TestParamInfo<usage_case>& info) { return std::string(info.param.name); });

TEST_F(detail_records, APartitionWithoutDetailNeedsNoProbe) {
  // No record was given to this holder, so nothing asks for a probe. The reprobe resets done and
  // reports nothing.
  partition_holder* p = partition(1);
  EXPECT_FALSE(detail_needs_probe(p));
  uint8_t done = 7;
  EXPECT_EQ(reprobe_detail(p, 0, &done, false), nullptr);
  EXPECT_EQ(done, 0);
  EXPECT_TRUE(reports.empty());
}

// A snapshot of the volume: its sectors are the partition's.
uint32_t snapshot_sectors = 0;

// A snapshot backed by an in-memory disk of the given size, with 512-byte sectors and last_sector
// set to sectors - 1. Reads and writes go to that memory, so any read of the image's disk would
// show in its sector counter.
class volume_snapshot final : public resizer::snapshot_device {
 public:
  explicit volume_snapshot(uint32_t sectors) : backing_(sectors) {
    sector_size = 512;
    last_sector = sectors - 1;
  }
  bool transfer(int operation, uint32_t first, void* buffer, uint32_t count, uint32_t* done) override {
    return backing_.transfer(operation, first, buffer, count, done);
  }
  void start(uint32_t, uint32_t, uint32_t, const uint8_t*) override {}
  int64_t read_start() override { return -1; }

 private:
  memory_disk backing_;
};

// Reads snapshot_sectors when it is called, so the test must set the size before the probe runs.
std::unique_ptr<resizer::snapshot_device> make_volume_snapshot(fk_handle) {
  return std::make_unique<volume_snapshot>(snapshot_sectors);
}

TEST_F(detail_records, AMountedVolumeIsProbedThroughASnapshot) {
  // The guard installs this factory for the test's scope.
  snapshot_factory_guard guard(make_volume_snapshot);
  snapshot_sectors = 16384;
  partition_holder* p = partition_at(53248, 16384);
  auto* v = new scripted_volume(nullptr);
  p->attach_vol_handler(v);
  fs_detail* d = find_or_create_detail(p, false);
  give_record(p, d);
  // The counter is taken after the first probe, so only the reprobe's reads are measured.
  const uint32_t disk_reads = disk->sectors_read;
  EXPECT_EQ(reprobe_detail(p, 0, nullptr, false), nullptr);
  // The probe read the snapshot, not the disk; the record describes the
  // partition.
  EXPECT_EQ(raw_opens, 2u);
  EXPECT_EQ(disk->sectors_read, disk_reads);
  // Although the data came from the snapshot, the record still names the disk and the partition's
  // own range.
  EXPECT_EQ(d->info.device, disk);
  EXPECT_EQ(d->info.first_sector, 53248u);
  EXPECT_EQ(d->info.sector_count, 16384u);
  EXPECT_EQ(d->info.checked, 1);
}

TEST_F(detail_records, WithoutSnapshotsAMountedVolumeKeepsItsRecord) {
  // With no snapshot factory, a reprobe of a volume that is not locked cannot read it.
  snapshot_factory_guard guard(nullptr);
  partition_holder* p = partition(5);
  p->attach_vol_handler(new scripted_volume(nullptr));
  fs_detail* d = find_or_create_detail(p, false);
  give_record(p, d);
  const partition_info before = d->info;
  reports.clear();
  // The reprobe returns the snapshot error, leaves the record untouched and reports the error with
  // report flag 0.
  EXPECT_EQ(message(reprobe_detail(p, 0, nullptr, false)), "Unable to create volume snapshot");
  EXPECT_EQ(d->info, before);
  const std::string id = std::to_string(p->unique_id());
  EXPECT_EQ(reports.back(), "error 0 " + id + " 17 33 Unable to create volume snapshot 0");
  // A volume we hold locked is read directly.
  p->vol_handler()->lock_flags = VOLUME_LOCK_SHARED_1;
  EXPECT_EQ(reprobe_detail(p, 0, nullptr, false), nullptr);
  EXPECT_EQ(d->info.checked, 1);
}

// ------------------------------------------------------------------ the list

TEST_F(detail_records, RemovedRecordsLeaveNoPointerBehind) {
  partition_holder* a = partition(1);
  partition_holder* b = partition(2);
  fs_detail* da = find_or_create_detail(a, true);
  fs_detail* db = find_or_create_detail(b, false);
  give_record(a, da);
  give_record(b, db);
  // New records go to the front of the list.
  EXPECT_EQ(&fs_details().front(), db) << "newest first";

  fs_detail extra;
  extra.info.device = disk;
  extra.info.first_sector = 99;
  // Only the holder-side fields, disk id and numbers, are copied. The info, including first_sector
  // 99, is kept as it was.
  copy_detail_extras(extra, *da);
  EXPECT_EQ(extra.disk_id, disk->id);
  EXPECT_EQ(extra.numbers[0], a->number(0));
  EXPECT_EQ(extra.info.first_sector, 99u) << "only the extras";
  // Adding copies the record into the list at the front and returns the new entry.
  fs_detail* added = add_detail(extra);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(&fs_details().front(), added);
  EXPECT_EQ(fs_detail_count(), 3u);

  // Removing a record clears the detail pointer of the partition record that pointed at it.
  // Records of other holders keep theirs.
  remove_detail(da);
  EXPECT_EQ(record_of(a)->detail, nullptr);
  EXPECT_EQ(record_of(b)->detail, db);
  EXPECT_EQ(fs_detail_count(), 2u);

  memory_disk elsewhere(10);
  fs_detail other;
  other.info.device = &elsewhere;
  add_detail(other);
  // Freeing by disk removes every record on that disk and clears b's pointer. The record on the
  // other disk stays, as the only one left.
  free_details(disk);
  EXPECT_EQ(record_of(b)->detail, nullptr);
  ASSERT_EQ(fs_detail_count(), 1u);
  EXPECT_EQ(fs_details().front().info.device, &elsewhere);
}

TEST_F(detail_records, MarksAreClearedForEveryRecord) {
  // Two records on two partitions, so the clearing functions are seen to reach more than the front
  // entry.
  for (uint32_t n : {1u, 2u}) find_or_create_detail(partition(n), false);
  for (fs_detail& d : fs_details()) d.reprobe_mark = 1;
  mark_unvisited_all();
  // Together these reset both the visited flag and the reprobe mark on every record in the list.
  clear_reprobe_marks_all();
  for (const fs_detail& d : fs_details()) {
    EXPECT_EQ(d.visited, 0);
    EXPECT_EQ(d.reprobe_mark, 0);
  }
}

}  // namespace
