/*
 * Runs one change with sector faults injected through the test hooks, then judges what the model
 * shows. run_with_write_faults starts a new engine, sets only the write faults, and cuts the
 * hooks' logs down to what the change alone read and wrote. passing_reads uses that run to turn
 * reads_before_way_back into a real count: the reads of the sector ordered before the first failed
 * write. expect_model_as_fresh_start_over_faults then compares the model against a fresh start
 * over the still-failing read sectors, and again once they are mended.
 */
#include "engine/support/faulted_changes.h"

#include <algorithm>

#include <gtest/gtest.h>

void faulted_changes::begin(const char* script, bool journal) {
  // The old engine is dropped before the script remakes the image the new one starts over.
  engine_.reset();
  make(script);
  start_engine(journal ? journal_on : journal_off);
}

uint32_t faulted_changes::run_change(uint32_t number, const std::vector<operation_parameter>& parameters,
                                     bool journal) {
  if (!modify(number, parameters)) {
    ADD_FAILURE() << "the change was refused when it was asked for";
    // A refused change is a test failure, not a fault result; the answer is returned as it stands.
    return api_error();
  }
  engine_command(CMD_FINISH, 0);
  // Without the journal the answer to CMD_FINISH is the result; with it, finishing must succeed
  // and the commit's answer is returned.
  if (!journal) return api_error();
  EXPECT_EQ(api_error(), API_ERR_NONE);
  engine_commit();
  return api_error();
}

void faulted_changes::set_faults(const std::vector<sector_fault>& faults, const std::vector<uint32_t>& passing) {
  // passing is read in step with faults, so it needs at least as many counts.
  for (size_t i = 0; i < faults.size(); ++i) {
    const sector_fault& f = faults[i];
    // Each fault covers only its own sector, as the range [sector, sector].
    if (f.kind == sector_fault::writes)
      ASSERT_TRUE(fk_test_fail_writes(marked_drive_index, f.sector, f.sector, passing[i]));
    else
      ASSERT_TRUE(fk_test_fail_reads(marked_drive_index, f.sector, f.sector, passing[i]));
  }
}

size_t faulted_changes::first_failed_write(const std::vector<fk_test_write>& writes,
                                           const std::vector<sector_fault>& faults,
                                           const std::vector<uint32_t>& passing) {
  std::vector<uint32_t> left = passing;
  for (size_t w = 0; w < writes.size(); ++w)
    for (size_t i = 0; i < faults.size(); ++i) {
      if (faults[i].kind != sector_fault::writes) continue;
      if (faults[i].sector < writes[w].first || faults[i].sector > writes[w].last) continue;
      // Each write covering a faulted sector uses up one of that fault's passes. With passing 1
      // and the sector covered by writes 3 and 7, write 3 uses the pass and 7 is returned.
      if (left[i] == 0) return w;
      --left[i];
    }
  return writes.size();
}

faulted_changes::faulty_run faulted_changes::run_with_write_faults(const char* script, uint32_t number,
                                                                   const std::vector<operation_parameter>& parameters,
                                                                   const std::vector<sector_fault>& faults,
                                                                   bool journal) {
  begin(script, journal);
  // Read faults are left out, so the run shows where the write faults alone make the change fail.
  std::vector<sector_fault> writes;
  std::vector<uint32_t> passing;
  for (const sector_fault& f : faults)
    if (f.kind == sector_fault::writes) {
      writes.push_back(f);
      passing.push_back(f.passing);
    }
  set_faults(writes, passing);
  // The log sizes are taken after begin and set_faults, so the slices below hold only what the
  // change did.
  const size_t reads_before = fk_test_read_log(marked_drive_index).size();
  const size_t writes_before = fk_test_write_log(marked_drive_index).size();
  const uint32_t flushes_before = fk_test_flush_count(marked_drive_index);
  EXPECT_NE(run_change(number, parameters, journal), API_ERR_NONE);
  faulty_run run;
  const std::vector<fk_test_write> read_log = fk_test_read_log(marked_drive_index);
  const std::vector<fk_test_write> write_log = fk_test_write_log(marked_drive_index);
  run.reads.assign(read_log.begin() + std::ptrdiff_t(reads_before), read_log.end());
  run.writes.assign(write_log.begin() + std::ptrdiff_t(writes_before), write_log.end());
  run.flushes = fk_test_flush_count(marked_drive_index) - flushes_before;
  run.failed = first_failed_write(run.writes, writes, passing);
  // A case whose write faults never fire would leave failed equal to writes.size().
  EXPECT_LT(run.failed, run.writes.size()) << "no write failed";
  return run;
}

std::vector<uint32_t> faulted_changes::passing_reads(const char* script, uint32_t number,
                                                     const std::vector<operation_parameter>& parameters,
                                                     const std::vector<sector_fault>& faults, bool journal) {
  std::vector<uint32_t> passing;
  for (const sector_fault& f : faults) passing.push_back(f.passing);
  // Without reads_before_way_back the given counts stand and the change is never run.
  if (std::none_of(faults.begin(), faults.end(),
                   [](const sector_fault& f) { return f.passing == reads_before_way_back; }))
    return passing;
  const faulty_run run = run_with_write_faults(script, number, parameters, faults, journal);
  // If no write failed, reads_before_way_back stays as UINT32_MAX.
  if (run.failed == run.writes.size()) return passing;
  const uint64_t failed_at = run.writes[run.failed].order;
  for (size_t i = 0; i < faults.size(); ++i) {
    if (faults[i].passing != reads_before_way_back) continue;
    // Reads of the sector ordered before the failed write: with reads at orders 5, 9 and 14 and
    // the failed write at 12, the count is 2.
    passing[i] = uint32_t(std::count_if(run.reads.begin(), run.reads.end(), [&](const fk_test_write& r) {
      return r.order < failed_at && faults[i].sector >= r.first && faults[i].sector <= r.last;
    }));
  }
  return passing;
}

void faulted_changes::expect_model_as_fresh_start_over_faults(const std::vector<sector_fault>& faults,
                                                              const std::string& when) {
  ASSERT_TRUE(fk_test_fail_one_flush(marked_drive_index, UINT32_MAX, false));
  std::string bad;
  for (const sector_fault& f : faults)
    if (f.kind == sector_fault::reads) bad += (bad.empty() ? "" : ",") + std::to_string(f.sector);
  if (bad.empty()) {
    // With no read faults left, the sectors are mended and the model must match the disk as it is.
    ASSERT_TRUE(fk_test_mend_sectors(marked_drive_index));
    expect_model_as_on_disk(when);
    return;
  }
  expect_model_as_fresh_start(when + ", its sectors failing", drive() + "&bad=" + bad);
  // The restart drops the bad list from the drive, so the same sectors now read normally.
  restart({drive()}, journal_off);
  EXPECT_EQ(model_partitions(disk_id(1)), partitions_on_image()) << when << ", its sectors mended";
}
