/*
 * Gives every partition without a record one, on the present disks of every computer. It first
 * marks all detail records unvisited, then counts the partitions that will need a probe, so that
 * progress has a fixed total. A second walk builds each record from a found or created detail
 * record, with the boot-manager flag and the operating system's letter. It reports progress only
 * for probed partitions and flags slow-rated disks for a speed measurement. It then rebuilds the
 * ordered list.
 */
#include "engine/ops/analysis.h"

#include "engine/model/computer.h"
#include "engine/model/disk.h"
#include "engine/model/holder.h"
#include "engine/model/volume.h"
#include "engine/ops/engine_state.h"
#include "engine/ops/executor_callbacks.h"
#include "engine/ops/fs_detail.h"
#include "engine/ops/partition_record.h"
#include "engine/ptable/ordered_list.h"

#include <memory>
#include <vector>

namespace {

constexpr uint8_t first_os_letter = 'C';
constexpr uint8_t last_os_letter = 'Z';

bool needs_record(holder* h) { return h->is_partition() && info_of(h) == nullptr; }

// A partition is probed (and reported) unless an unvisited detail record of
// its range can be taken over.
bool needs_probe(holder* h) { return needs_record(h) && !find_detail(h->disk, h->first_sector, h->sector_count); }

template <typename Fn>
void for_each_open_disk(Fn fn) {
  for (da_computer* c = next_computer(nullptr, nullptr); c; c = next_computer(c, nullptr))
    for (stddisk* d = c->first_disk; d; d = d->next_disk)
      if (d->present) fn(d);
}

// The letter the operating system gave the partition's volume, and whether
// it disagrees with what the system does with partitions like this one.
void take_os_letter(holder* h, partition_record& record) {
  const vol_handler* volume = h->vol_handler();
  if (!volume || !volume->handle()) return;
  const uint8_t letter = volume->letter();
  record.os_letter = letter >= first_os_letter && letter <= last_os_letter ? letter : 0;
  const bool mounted_normally = h->hidden_state() == HIDDEN_VISIBLE && os_mounts_type(h->type());
  // Pending when the state disagrees with the rule: a visible, mountable partition without a
  // letter in C–Z, or a hidden or unmountable one that has such a letter.
  record.letter_pending = mounted_normally == (record.os_letter == 0);
}

void give_record(holder* h, bool read_letters) {
  auto record = std::make_unique<partition_record>();
  fs_detail* detail = find_or_create_detail(h, read_letters);
  if (detail) {
    static_cast<partition_info&>(*record) = detail->info;
    record->detail = detail;
  }
  record->boot_manager = pathvane_in_partition(h) ? 1 : 0;
  take_os_letter(h, *record);
  attach_record(h, std::move(record));
}

}  // namespace

void analyse_partitions(bool read_letters) {
  // Must come first: needs_probe only finds unvisited detail records.
  mark_unvisited_all();

  uint32_t total = 0;
  for_each_open_disk([&](stddisk* d) {
    for (holder* h = d->first_holder; h; h = h->next)
      if (needs_probe(h)) ++total;
  });

  uint32_t reported = 0;
  for_each_open_disk([&](stddisk* d) {
    for (holder* h = d->first_holder; h; h = h->next) {
      if (!needs_record(h)) continue;
      if (needs_probe(h)) report_analysis_progress(h->unique_id(), 1, reported++, total);
      give_record(h, read_letters);
    }
    if (d->read_rate <= 1) d->read_speed_due = true;
  });

  // Ends with a report of total out of total. For example, with 2 probes of 3 counted, it sends 2
  // and 3. Nothing is sent when no probe was reported.
  if (reported != 0)
    for (uint32_t i = reported; i <= total; ++i) report_analysis_progress(0, 1, i, total);

  rebuild_ordered_list();
}
