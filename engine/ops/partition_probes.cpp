/*
 * Re-probes partitions through their detail records and copies what the probe found into their
 * engine records. reprobe_partitions first collects the due partitions in walk order, so the
 * progress total is known before any probe runs, then probes them one at a time until a cancel.
 */
#include "engine/ops/partition_probes.h"

#include "engine/model/cancel_flag.h"
#include "engine/model/disk.h"
#include "engine/model/holder.h"
#include "engine/ops/executor_callbacks.h"
#include "engine/ops/fs_detail.h"
#include "engine/ops/partition_record.h"
#include "engine/ptable/tree_order.h"

#include <cstring>
#include <vector>

namespace {

constexpr uint8_t report_errors = 1;

// Only holders with an engine record qualify; pick, when given, is asked before
// detail_needs_probe.
bool needs_probe(holder* h, bool (*pick)(holder* h)) {
  return record_of(h) && (!pick || pick(h)) && detail_needs_probe(h);
}

}  // namespace

const char* reprobe_partition(holder* h) {
  partition_record* record = record_of(h);
  if (!record) return nullptr;
  uint8_t probed = 0;
  const char* error = reprobe_detail(h, report_errors, &probed, false);
  fs_detail* detail = listed_detail(record->detail);
  if (detail && (probed || error)) {
    // Copying the detail's figures overwrites the record's partition_info base, label included;
    // the saved label is put back unless options.keep_label is set.
    uint8_t label[fs_label_size];
    std::memcpy(label, record->label, sizeof label);
    static_cast<partition_info&>(*record) = detail->info;
    if (!record->options.keep_label) std::memcpy(record->label, label, sizeof label);
  }
  return error;
}

bool reprobe_partitions(stddisk* disk, bool (*pick)(holder* h)) {
  if (!disk) return true;
  std::vector<holder*> due;
  for (holder* h : partitions_in_walk_order(disk))
    if (needs_probe(h, pick)) due.push_back(h);
  // When nothing is due, no progress series starts and the result reflects only a cancel already
  // requested.
  if (due.empty()) return !cancel_requested();

  reprobe_progress_pair& progress = reprobe_progress();
  progress = {0, uint32_t(due.size())};
  bool cancelled = false;
  for (holder* h : due) {
    if (cancel_requested()) {
      cancelled = true;
      break;
    }
    reprobe_partition(h);
  }
  cancelled = cancelled || cancel_requested();
  // A series cut short ends here; a finished one was ended by its last
  // probe.
  if (progress.total != 0) {
    report_analysis_progress(0, 0, progress.total, progress.total);
    progress = {0, 0};
  }
  return !cancelled;
}
