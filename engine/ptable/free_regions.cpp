#include "engine/ptable/free_regions.h"

#include "engine/model/disk.h"
#include "engine/model/holder.h"
#include "engine/ptable/chs.h"
#include "engine/ptable/partition_types.h"
#include "engine/ptable/table_walk.h"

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

// The last sector an entry of a table covers, counted from first; none for
// an entry of no sectors.
bool entry_last(uint64_t first, const slot_record* rec, uint64_t& last) {
  if (!rec || rec->entry.sector_count() == 0) return false;
  last = first + rec->entry.sector_count() - 1;
  return true;
}

// The sectors a table that could not be read hides, up to the disk's last
// one: every sector after the MBR; for an EBR, those after it to the end of
// its extended partition, or to the end of its own link where that reaches
// farther (a damaged chain's link past the extended partition). Empty
// (first > last) for a table that was read.
occupied hidden_by(const holder* table, uint64_t disk_last) {
  occupied hidden{uint64_t(table->first_sector) + 1, 0};
  if (!table->is_table() || table->was_read() || !(table->flags & TABLE_READ_ERROR)) return hidden;
  if (table->is_root_table()) {
    hidden.last = disk_last;
    return hidden;
  }
  const holder* first_ebr = table;
  for (uint32_t depth = 0; first_ebr->parent && !first_ebr->parent->is_root_table() && depth < max_table_depth; ++depth)
    first_ebr = first_ebr->parent;
  uint64_t last = 0;
  if (entry_last(table->first_sector, table->own_record(), last)) hidden.last = last;
  if (first_ebr->parent && entry_last(first_ebr->first_sector, first_ebr->own_record(), last))
    hidden.last = std::max(hidden.last, last);
  hidden.last = std::min(hidden.last, disk_last);
  return hidden;
}

// Inserts an unreadable region for each part of the space the disk's
// unreadable tables hide that no other region holds.
void add_unreadable_regions(stddisk* disk) {
  const uint64_t disk_last = disk->last_sector;
  std::vector<occupied> hidden;
  for (const holder* h = disk->first_holder; h; h = h->next) {
    const occupied r = hidden_by(h, disk_last);
    if (r.first <= r.last) hidden.push_back(r);
  }
  if (hidden.empty()) return;
  std::sort(hidden.begin(), hidden.end(), [](const occupied& a, const occupied& b) { return a.first < b.first; });
  const std::vector<occupied> ranges = occupied_ranges(disk);
  for (size_t i = 0; i < ranges.size(); ++i) {
    const uint64_t gap_first = ranges[i].last + 1;
    const uint64_t gap_last = i + 1 < ranges.size() ? ranges[i + 1].first - 1 : disk_last;
    // The spans two tables hide may overlap: each sector goes into one
    // region.
    uint64_t next = gap_first;
    for (const occupied& r : hidden) {
      const uint64_t first = std::max(r.first, next);
      const uint64_t last = std::min(r.last, gap_last);
      if (first > last) continue;
      insert_region_sorted(disk, new unreadable_region(disk, uint32_t(first), uint32_t(last - first + 1)));
      next = last + 1;
    }
  }
}

}  // namespace

free_space_summary add_free_regions(stddisk* disk) {
  free_space_summary summary;
  add_unreadable_regions(disk);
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
