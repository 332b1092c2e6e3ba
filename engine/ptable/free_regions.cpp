#include "engine/ptable/free_regions.h"

#include "engine/model/disk.h"
#include "engine/model/holder.h"
#include "engine/ptable/chs.h"
#include "engine/ptable/partition_types.h"

#include <algorithm>
#include <vector>

namespace {

constexpr uint64_t last_32bit_sector = 0xFFFFFFFFu;

struct occupied {
  uint64_t first, last;
};

uint64_t last_sector_of(const holder* h) {
  // A region of no sectors still stands where it is; one that reaches past
  // the 32-bit sector numbers covers all of them.
  if (h->sector_count == 0) return h->first_sector;
  return std::min<uint64_t>(h->end_sector() - 1, last_32bit_sector);
}

// The region list merged into ascending ranges that do not overlap.
std::vector<occupied> occupied_ranges(const stddisk* disk) {
  std::vector<occupied> ranges;
  for (const holder* h = disk->first_holder; h; h = h->next) ranges.push_back({h->first_sector, last_sector_of(h)});
  std::sort(ranges.begin(), ranges.end(), [](const occupied& a, const occupied& b) { return a.first < b.first; });
  std::vector<occupied> merged;
  for (const occupied& r : ranges) {
    if (!merged.empty() && r.first <= merged.back().last + 1)
      merged.back().last = std::max(merged.back().last, r.last);
    else
      merged.push_back(r);
  }
  return merged;
}

bool contains_cylinder_start(uint32_t first, uint32_t last, const chs& geometry) {
  uint32_t start = first;
  return lba_step(LBA_STEP_ROUND_UP_CYLINDER, start, geometry) && start <= last;
}

}  // namespace

free_space_summary add_free_regions(stddisk* disk) {
  free_space_summary summary;
  const std::vector<occupied> ranges = occupied_ranges(disk);
  const uint64_t disk_last = disk->last_sector;
  for (size_t i = ranges.size(); i-- > 0;) {
    // The gap before the first range is never free: the MBR is sector 0.
    const uint64_t gap_first = ranges[i].last + 1;
    const uint64_t gap_last = i + 1 < ranges.size() ? ranges[i + 1].first - 1 : disk_last;
    if (gap_first > std::min(gap_last, disk_last)) continue;
    uint32_t last = uint32_t(std::min(gap_last, disk_last));
    uint32_t first = uint32_t(gap_first);
    uint32_t track_start = first;
    if (!lba_step(LBA_STEP_ROUND_DOWN_CYLINDER_END, last, disk->geometry)) continue;
    if (!lba_step(LBA_STEP_ROUND_UP_HEAD, track_start, disk->geometry)) continue;
    if (track_start > last || first > last) continue;
    insert_region_sorted(disk, new holder(disk, first, last - first + 1));
    summary.any_free = true;
    if (contains_cylinder_start(first, last, disk->geometry)) summary.any_usable = true;
  }
  return summary;
}

void set_summary_flags(stddisk* disk, const free_space_summary& summary) {
  disk->set_has_free_slot(false);
  disk->set_has_dos_partition(false);
  disk->set_has_empty_entry(false);
  table_holder* root = disk->root_table();
  if (!root || !root->was_read() || !summary.any_free) return;
  bool free_slot = false, dos = false, empty_entry = false;
  for (const slot_record& rec : root->slots) {
    const uint8_t type = rec.entry.type;
    if (type == 0 || (rec.region && rec.region->removal_mark == REMOVAL_REMOVED)) {
      free_slot = empty_entry = true;
    } else if (is_extended_type(type)) {
      free_slot = true;
    } else if (is_fat_or_ntfs_type(type)) {
      dos = true;
    }
  }
  if (!empty_entry) dos = true;
  if (!summary.any_usable) free_slot = dos = false;
  disk->set_has_free_slot(free_slot);
  disk->set_has_dos_partition(dos);
  disk->set_has_empty_entry(empty_entry);
}
