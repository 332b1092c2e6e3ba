#include "engine/model/disk_services.h"

#include "engine/model/callbacks.h"
#include "engine/model/disk.h"
#include "engine/model/holder.h"
#include "engine/model/lookups.h"

#include <algorithm>

namespace {

// The MBR's range: the whole first track (at least the sector itself).
uint64_t mbr_track_sectors(const stddisk* disk) { return std::max<uint64_t>(disk->geometry.sector, 1); }

std::vector<sector_range> table_ranges(const stddisk* disk) {
  std::vector<sector_range> out;
  const uint64_t track = mbr_track_sectors(disk);
  for (const holder* h = disk->first_holder; h; h = h->next) {
    if (!h->is_table()) continue;
    if (h->is_root_table()) {
      out.push_back({0, uint32_t(std::min<uint64_t>(track, uint64_t(disk->last_sector) + 1))});
    } else if (h->first_sector >= track) {
      out.push_back({h->first_sector, 1});
    }
  }
  std::sort(out.begin(), out.end(), [](const sector_range& a, const sector_range& b) { return a.first < b.first; });
  return out;
}

struct used_range {
  uint64_t first, end;  // end: the sector after, in 64 bits
};

uint64_t used_end(const holder* h) {
  return h->end_sector() > h->first_sector ? h->end_sector() : uint64_t(h->first_sector) + 1;
}

// The gaps between the used ranges, up to the disk's last sector.
std::vector<sector_range> gaps_between(const stddisk* disk, std::vector<used_range> used) {
  std::sort(used.begin(), used.end(), [](const used_range& a, const used_range& b) { return a.first < b.first; });

  std::vector<sector_range> out;
  const uint64_t disk_end = uint64_t(disk->last_sector) + 1;
  uint64_t covered = 0;  // everything before it is used
  for (const used_range& u : used) {
    // Overlapping ranges only push covered on; a gap exists only between
    // a range's end and a later start.
    if (u.first > covered && covered < disk_end)
      out.push_back({uint32_t(covered), uint32_t(std::min(u.first, disk_end) - covered)});
    covered = std::max(covered, u.end);
  }
  if (covered < disk_end) out.push_back({uint32_t(covered), uint32_t(disk_end - covered)});
  return out;
}

std::vector<sector_range> free_ranges(const stddisk* disk) {
  std::vector<used_range> used;
  // Sector 0 holds the MBR even when the disk's tables were never read.
  used.push_back({0, 1});
  for (const sector_range& t : table_ranges(disk)) used.push_back({t.first, uint64_t(t.first) + t.count});
  for (const holder* h = disk->first_holder; h; h = h->next)
    if (h->is_partition()) used.push_back({h->first_sector, used_end(h)});
  return gaps_between(disk, std::move(used));
}

std::vector<sector_range> unpartitioned_ranges(const stddisk* disk) {
  std::vector<used_range> used;
  used.push_back({0, 1});
  for (const holder* h = disk->first_holder; h; h = h->next)
    if (h->is_partition() || h->is_table()) used.push_back({h->first_sector, used_end(h)});
  return gaps_between(disk, std::move(used));
}

}  // namespace

bool synchronize_all_disks() {
  bool ok = true;
  for (stddisk* d = next_disk_any(nullptr); d; d = next_disk_any(d))
    if (!d->transfer(IO_SYNC, 0, nullptr, 1, nullptr)) ok = false;
  return ok;
}

bool flush_written_disks() {
  bool ok = true;
  for (stddisk* d = next_disk_any(nullptr); d; d = next_disk_any(d))
    if (!d->flush()) ok = false;
  return ok;
}

std::vector<sector_range> disk_ranges(const stddisk* disk, range_kind kind) {
  if (!disk) return {};
  switch (kind) {
    case range_kind::tables: return table_ranges(disk);
    case range_kind::unpartitioned: return unpartitioned_ranges(disk);
    case range_kind::free_space: break;
  }
  return free_ranges(disk);
}

uint64_t total_sectors(const std::vector<sector_range>& ranges) {
  uint64_t sum = 0;
  for (const sector_range& r : ranges) sum += r.count;
  return sum;
}
