/*
 * Keeps the list of detail records, which hold what the data mover found about a file system, and
 * hands them to partition records. A record is found again by device, first sector and a sector
 * count at least as large as the partition's. Before any probe, a copy of the record's window is
 * fitted to the holder's current range, and the record then takes the probe's result unless the
 * probe was cancelled. Mounted volumes in use are probed through a snapshot, other partitions
 * directly. Freeing records first clears the partition records that point at them, both in the
 * holder walk and in each disk's table tree.
 */
#include "engine/ops/fs_detail.h"

#include "engine/local/frimlok.h"
#include "engine/model/disk.h"
#include "engine/model/lookups.h"
#include "engine/model/volume.h"
#include "engine/ops/engine_ids.h"
#include "engine/ops/executor_callbacks.h"
#include "engine/ops/partition_record.h"
#include "engine/ptable/partition_types.h"
#include "engine/ptable/tree_order.h"
#include "engine/resizer/data_mover.h"
#include "engine/resizer/error.h"

#include <algorithm>
#include <new>

namespace {

// The operation code under which a failed re-probe is reported.
constexpr uint32_t reprobe_operation = CMD_OPEN_PARTITION;

// Null when the holder has no partition record, or its record has no detail record.
fs_detail* detail_of(holder* h) {
  partition_record* record = record_of(h);
  return record ? record->detail : nullptr;
}

bool location_in_range(uint32_t location, uint32_t first, uint32_t count) {
  // Widened to 64 bits so that first + count cannot wrap: first 4294967290 with count 10 would
  // wrap to 4 in 32 bits and reject every location.
  return location >= first && uint64_t(location) < uint64_t(first) + count;
}

// See fit_detail_to_range.
bool fit_info_to_range(partition_info& info, simpledisk* device, uint32_t first, uint32_t count) {
  const bool same_place = info.device == device && info.first_sector == first;
  // Same start and not longer than the range: nothing is cut, even when the record is shorter than
  // the range, and the answer is false.
  if (same_place && info.sector_count <= count) return false;
  if (!same_place) {
    // Figures of another place say nothing about this one.
    partition_info fresh;
    fresh.device = device;
    fresh.sector_size = device ? device->sector_size : 0;
    fresh.first_sector = first;
    fresh.sector_count = count;
    // Only the cancel flag and the kind carry over; with detect set, the next probe works the file
    // system out afresh.
    fresh.cancel = info.cancel;
    fresh.kind = info.kind;
    fresh.detect = 1;
    info = fresh;
    return true;
  }
  // Same start but longer than the range: the window shrinks and the figures derived from it are
  // clamped. With count 1000, size 1200 and 8 sectors per block, size becomes 1000 and block_count
  // at most 125.
  info.sector_count = count;
  info.size_in_sectors = std::min(info.size_in_sectors, count);
  // The zero check keeps the division from running with no block size known.
  if (info.sectors_per_block != 0)
    info.block_count = std::min(info.block_count, info.size_in_sectors / info.sectors_per_block);
  info.free_blocks = std::min(info.free_blocks, info.block_count);
  // Zero means no location and is kept; any other location outside first to first + count - 1 is
  // dropped.
  for (uint32_t& location : info.boot_locations)
    if (location != 0 && !location_in_range(location, first, count)) location = 0;
  // Clearing both checked and error makes detail_needs_probe answer true for this record again.
  info.checked = 0;
  info.error = nullptr;
  info.detect = 1;
  return true;
}

// The record's window fitted to the holder, for the data mover to work on.
partition_info window_for(const fs_detail& detail, const holder* h) {
  // Works on a copy, so the record itself is untouched here; without a holder the record's own
  // window is used unchanged.
  partition_info window = detail.info;
  if (h) fit_info_to_range(window, h->disk, h->first_sector, h->sector_count);
  return window;
}

using probe_fn = const char* (*)(partition_info&);

// Probes a fitted copy of the record's window; the record takes what the
// probe found unless it was cancelled.
const char* probe_fitted(fs_detail& detail, const holder* h, probe_fn probe) {
  partition_info window = window_for(detail, h);
  const char* error = probe(window);
  // On a cancel the probed copy is discarded; any other outcome, an error included, replaces the
  // record's info.
  if (resizer::error_code_of(error) != ERR_CANCELED) detail.info = window;
  return error;
}

// A volume the operating system has mounted and uses: one with a handle that
// holds no lock of ours, or only the trying mode's.
bool volume_in_use(const holder* h) {
  const vol_handler* volume = h->vol_handler();
  if (!volume || !volume->handle()) return false;
  const uint32_t state = h->volume_state();
  return state == 0 || (state & VOLUME_LOCK_SHARED_2) != 0;
}

// Probes a mounted volume through a snapshot of it. Without a snapshot (and
// after a cancel) the record stays as it was.
const char* probe_live_volume(fs_detail& detail, holder* h) {
  const partition_info window = window_for(detail, h);
  // Starts from the bare window (device, sector size, range, cancel flag); everything else comes
  // from the snapshot probe.
  partition_info result;
  result.device = window.device;
  result.sector_size = window.sector_size;
  result.first_sector = window.first_sector;
  result.sector_count = window.sector_count;
  result.cancel = window.cancel;
  const auto volume = static_cast<fk_handle>(h->vol_handler()->handle());
  const char* error = resizer::data_mover_probe_snapshot(window, result, volume);
  const uint8_t code = resizer::error_code_of(error);
  // A cancel or a snapshot error returns before the record is touched.
  if (code == ERR_CANCELED || code == ERR_SNAPSHOT) return error;
  // For other errors the window is put back and the record is marked neither detected nor checked,
  // with the error text kept. detail_needs_probe then answers false until the volume's usage
  // changes.
  if (error) {
    // A failed run may have left the snapshot's window behind.
    result.device = window.device;
    result.first_sector = window.first_sector;
    result.sector_count = window.sector_count;
    result.detect = 0;
    result.checked = 0;
    result.error = error;
  }
  detail.info = result;
  return error;
}

// Partition records that point at a record about to be freed lose it: those
// of the region lists, and those of partitions an operation has taken out of
// them for a while (they are in their disk's table tree all the same).
template <typename Doomed>
void forget_in_partition_records(Doomed doomed) {
  // A match clears only the partition record's pointer; the caller removes the list entry
  // afterwards, while the address still identifies it.
  auto forget = [&doomed](holder* h) {
    partition_record* record = record_of(h);
    if (record && record->detail && doomed(*record->detail)) record->detail = nullptr;
  };
  for (holder* h = next_holder(nullptr, nullptr); h; h = next_holder(h, nullptr)) forget(h);
  for (stddisk* d = next_disk_any(nullptr); d; d = next_disk_any(d))
    for (holder* h : partitions_in_walk_order(d)) forget(h);
}

}  // namespace

// With every letter and number slot empty and every value 0, copy_detail_extras from a record that
// never read letters passes on empty slots.
fs_detail::fs_detail() {
  std::fill(std::begin(letters), std::end(letters), no_letter);
  std::fill(std::begin(values), std::end(values), 0u);
  std::fill(std::begin(numbers), std::end(numbers), no_number);
}

std::list<fs_detail>& fs_details() {
  // Made on first use. std::list keeps element addresses stable across insertions and across
  // removals of other elements, and the pointers held by partition records depend on that.
  static std::list<fs_detail> records;
  return records;
}

uint32_t fs_detail_count() { return uint32_t(fs_details().size()); }

fs_detail* find_detail(const simpledisk* device, uint32_t first_sector, uint32_t count) {
  // Records already visited in this pass are skipped, so a second partition with the same range
  // gets its own record; planned records never match.
  for (fs_detail& d : fs_details())
    if (!d.visited && !d.planned && d.info.device == device && d.info.first_sector == first_sector &&
        d.info.sector_count >= count)
      return &d;
  return nullptr;
}

bool fit_detail_to_range(fs_detail& detail, simpledisk* device, uint32_t first_sector, uint32_t count) {
  return fit_info_to_range(detail.info, device, first_sector, count);
}

bool fit_detail_to_partition(fs_detail& detail, const holder* h) {
  // A null holder changes nothing and answers false.
  return h && fit_info_to_range(detail.info, h->disk, h->first_sector, h->sector_count);
}

const char* probe_detail_locked(fs_detail& detail, holder* h) {
  vol_handler* volume = h ? h->vol_handler() : nullptr;
  // Mode 2 is tried only when mode 1 fails; the probe runs whether or not a lock was taken.
  const bool locked = volume && (volume->lock_mode1() || volume->lock_mode2());
  const char* error = probe_fitted(detail, h, resizer::probe_partition);
  // Unlocks only when this call took the lock.
  if (locked) volume->unlock();
  return error;
}

fs_detail* find_or_create_detail(holder* h, simpledisk* device, uint32_t first_sector, uint32_t count,
                                 bool read_letters, const cancel_flag* cancel) {
  if (h) {
    device = h->disk;
    first_sector = h->first_sector;
    count = h->sector_count;
  }
  if (!device) return nullptr;
  fs_detail* detail = find_detail(device, first_sector, count);
  if (detail) {
    // A reused record is refitted but not probed here.
    fit_detail_to_range(*detail, device, first_sector, count);
  } else {
    try {
      fs_details().emplace_front();
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
    detail = &fs_details().front();
    partition_info& info = detail->info;
    info.device = device;
    info.sector_size = device->sector_size;
    info.first_sector = first_sector;
    info.sector_count = count;
    info.kind = h ? fs_kind_of_type(h->type()) : 0;
    info.detect = 1;
    info.cancel = cancel;
    detail->visited = 1;
    // The probe's error is not returned; it stays in the record's info.error.
    probe_detail_locked(*detail, h);
  }
  // Set again so that a reused record is marked as well.
  detail->visited = 1;
  if (read_letters && h) {
    for (int s = 0; s < letter_scheme_count; ++s) {
      detail->letters[s] = h->letter(s);
      detail->values[s] = h->scheme_value(s);
    }
    detail->disk_id = h->disk->id;
    for (int s = 0; s < numbering_scheme_count; ++s) detail->numbers[s] = h->number(s);
  }
  return detail;
}

fs_detail* find_or_create_detail(holder* h, bool read_letters) {
  // Device, first and count are passed empty because the holder supplies them.
  return find_or_create_detail(h, nullptr, 0, 0, read_letters, &engine_cancel_flag());
}

bool detail_needs_probe(holder* h) {
  fs_detail* detail = detail_of(h);
  if (!detail) return false;
  vol_handler* volume = h->vol_handler();
  if (volume && volume->handle()) {
    const uint64_t usage = volume->usage();
    // Any change in the usage value, up or down, counts as a change of the volume.
    if (usage != detail->last_usage) {
      detail->last_usage = usage;
      // A failed probe is tried again too once the volume has changed.
      if (!(h->volume_state() & VOLUME_LOCK_ACCEPTED)) {
        detail->info.checked = 0;
        detail->info.error = nullptr;
      }
    }
  }
  // A record with an error is not probed again until something clears that error.
  return !detail->info.checked && !detail->info.error;
}

reprobe_progress_pair& reprobe_progress() {
  static reprobe_progress_pair pair;
  return pair;
}

const char* reprobe_detail(holder* h, uint8_t report, uint8_t* done, bool keep_error) {
  if (done) *done = 0;
  fs_detail* detail = detail_of(h);
  if (!detail) return nullptr;
  // The mark is set even when no probe follows.
  detail->reprobe_mark = 1;
  if (!detail_needs_probe(h)) return nullptr;

  reprobe_progress_pair& progress = reprobe_progress();
  // When no caller has set up a series, the call is a series of one: it reports 0 of 1 before the
  // probe and 1 of 1 after.
  if (progress.total == 0) progress = {0, 1};
  report_analysis_progress(h->unique_id(), 0, progress.position, progress.total);

  // No plug-in probes partitions in this system.
  const char* error =
      volume_in_use(h) ? probe_live_volume(*detail, h) : probe_fitted(*detail, h, resizer::probe_and_mark);

  // After the last probe of a series the closing report carries holder id 0, and the pair is reset
  // so the next call starts a new series.
  if (++progress.position >= progress.total) {
    report_analysis_progress(0, 0, progress.total, progress.total);
    progress = {0, 0};
  }

  const uint8_t code = resizer::error_code_of(error);
  // A cancel answers null and leaves done at 0.
  if (code == ERR_CANCELED) return nullptr;
  if (error) {
    if (!keep_error)
      report_operation_error(0, h->unique_id(), reprobe_operation, code, resizer::error_message_of(error), report);
    return error;
  }
  if (done) *done = 1;
  return nullptr;
}

void mark_unvisited_all() {
  for (fs_detail& d : fs_details()) d.visited = 0;
}

void clear_reprobe_marks_all() {
  for (fs_detail& d : fs_details()) d.reprobe_mark = 0;
}

fs_detail* listed_detail(fs_detail* detail) {
  // Compares addresses only; the pointer is never dereferenced, so a freed address is just not
  // found.
  if (!detail) return nullptr;
  for (fs_detail& d : fs_details())
    if (&d == detail) return detail;
  return nullptr;
}

fs_detail* add_detail(const fs_detail& detail) {
  try {
    // The list stores its own copy; the caller's record is not the one listed.
    fs_details().push_front(detail);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return &fs_details().front();
}

void remove_detail(fs_detail* detail) {
  if (!detail) return;
  // Pointers are cleared first, while the record's address still identifies it.
  forget_in_partition_records([detail](const fs_detail& d) { return &d == detail; });
  fs_details().remove_if([detail](const fs_detail& d) { return &d == detail; });
}

void free_details(const simpledisk* disk) {
  const auto doomed = [disk](const fs_detail& d) { return !disk || d.info.device == disk; };
  forget_in_partition_records(doomed);
  fs_details().remove_if(doomed);
}

void free_planned_details() {
  const auto doomed = [](const fs_detail& d) { return d.planned != 0; };
  forget_in_partition_records(doomed);
  fs_details().remove_if(doomed);
}

// The target's info, marks and last usage are left as they are.
void copy_detail_extras(fs_detail& to, const fs_detail& from) {
  std::copy(std::begin(from.letters), std::end(from.letters), std::begin(to.letters));
  std::copy(std::begin(from.values), std::end(from.values), std::begin(to.values));
  to.disk_id = from.disk_id;
  std::copy(std::begin(from.numbers), std::end(from.numbers), std::begin(to.numbers));
}
