#include "engine/ops/fs_detail.h"

#include <algorithm>

#include "engine/model/disk.h"
#include "engine/model/volume.h"
#include "engine/ops/cancel_flag.h"
#include "engine/ops/partition_record.h"
#include "engine/ptable/partition_types.h"
#include "engine/resizer/data_mover.h"

fs_detail::fs_detail() {
  std::fill(std::begin(letters), std::end(letters), no_letter);
  std::fill(std::begin(values), std::end(values), 0u);
  std::fill(std::begin(numbers), std::end(numbers), no_number);
}

std::list<fs_detail>& fs_details() {
  static std::list<fs_detail> records;
  return records;
}

uint32_t fs_detail_count() { return uint32_t(fs_details().size()); }

fs_detail* find_detail(const simpledisk* device, uint32_t first_sector, uint32_t count) {
  for (fs_detail& d : fs_details())
    if (!d.visited && d.info.device == device && d.info.first_sector == first_sector &&
        d.info.sector_count >= count)
      return &d;
  return nullptr;
}

void probe_detail_locked(fs_detail& detail, holder* h) {
  vol_handler* volume = h ? h->vol_handler() : nullptr;
  bool locked = false;
  if (volume) locked = volume->lock_mode1() || volume->lock_mode2();
  resizer::probe_partition(detail.info);
  if (locked) volume->unlock();
}

fs_detail* find_or_create_detail(holder* h, bool read_letters) {
  if (!h || !h->disk) return nullptr;
  fs_detail* detail = find_detail(h->disk, h->first_sector, h->sector_count);
  if (!detail) {
    fs_details().emplace_front();
    detail = &fs_details().front();
    partition_info& info = detail->info;
    info.device = h->disk;
    info.sector_size = h->disk->sector_size;
    info.first_sector = h->first_sector;
    info.sector_count = h->sector_count;
    info.kind = fs_kind_of_type(h->type());
    info.detect = 1;
    info.cancel = &engine_cancel_flag();
    detail->visited = 1;
    probe_detail_locked(*detail, h);
  }
  detail->visited = 1;
  if (read_letters) {
    for (int s = 0; s < letter_scheme_count; ++s) {
      detail->letters[s] = h->letter(s);
      detail->values[s] = h->scheme_value(s);
    }
    detail->disk_id = h->disk->id;
    for (int s = 0; s < numbering_scheme_count; ++s) detail->numbers[s] = h->number(s);
  }
  return detail;
}

bool detail_needs_probe(holder* h) {
  partition_record* record = record_of(h);
  fs_detail* detail = record ? record->detail : nullptr;
  if (!detail) return true;
  vol_handler* volume = h->vol_handler();
  if (volume && volume->handle()) {
    const uint64_t usage = volume->usage();
    if (usage != detail->last_usage) {
      detail->last_usage = usage;
      if (detail->info.checked && !(volume->lock_flags & VOLUME_LOCK_ACCEPTED)) {
        detail->info.checked = 0;
        detail->info.error = nullptr;
      }
    }
  }
  return !detail->info.checked && !detail->info.error;
}

void mark_unvisited_all() {
  for (fs_detail& d : fs_details()) d.visited = 0;
}

void clear_reprobe_marks_all() {
  for (fs_detail& d : fs_details()) d.reprobe_mark = 0;
}

void free_details(const simpledisk* disk) {
  fs_details().remove_if([disk](const fs_detail& d) { return !disk || d.info.device == disk; });
}
