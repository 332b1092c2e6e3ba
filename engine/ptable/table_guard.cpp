#include "engine/ptable/table_guard.h"

#include "engine/model/disk.h"
#include "engine/model/holder.h"
#include "engine/ptable/mbr.h"
#include "engine/ptable/partition_types.h"
#include "engine/ptable/tree_order.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <tuple>
#include <vector>

namespace {

// Sectors first..end - 1, in 64 bits: an entry may reach past the 32-bit
// sector numbers.
struct span {
  uint64_t first = 0, end = 0;
};

bool overlap(const span& a, const span& b) { return a.first < b.end && b.first < a.end; }
bool inside(const span& inner, const span& outer) { return inner.first >= outer.first && inner.end <= outer.end; }

// An entry of no sectors describes nothing: every reader passes it by.
bool describes_region(const partition_entry& e) { return e.type != 0 && e.sector_count() != 0; }

span entry_span(uint64_t base, const partition_entry& e) {
  const uint64_t first = base + e.relative_start();
  return {first, first + e.sector_count()};
}

span sector_span(uint64_t sector) { return {sector, sector + 1}; }

// The walk over a tree's chain of EBRs, collecting its tables' sectors, its
// partitions and the faults it meets. It follows every link, as the table
// walker does, and ends where the walker ends.
struct chain_check {
  span extended;
  uint64_t disk_end = 0;   // the sector after the disk's last
  uint64_t disk_last = 0;  // the last sector the walker reads a table from
  std::vector<uint64_t> tables;
  std::vector<span> regions;
  std::vector<located_fault> faults;

  void add(table_fault fault, uint64_t first, uint64_t second) { faults.push_back({fault, first, second}); }
  void beyond_the_end(const span& s) {
    if (s.end > disk_end) add(table_fault::past_disk_end, s.first, s.end);
  }

  // The table t (null when it holds nothing the walker took: not read) at
  // sector at, which the table at from links.
  void table(const table_holder* t, uint64_t at, uint64_t from, uint32_t depth) {
    if (depth >= max_table_depth) return;
    if (std::find(tables.begin(), tables.end(), at) != tables.end()) return add(table_fault::broken_chain, from, at);
    if (!inside(sector_span(at), extended)) add(table_fault::outside_extended, at, at + 1);
    tables.push_back(at);
    regions.push_back(sector_span(at));
    if (!t) return;
    for (const slot_record& rec : t->slots) {
      const partition_entry& e = rec.entry;
      if (!rec.region || is_extended_container_type(e.type) || e.sector_count() == 0) continue;
      const span partition = entry_span(t->first_sector, e);
      if (!inside(partition, extended)) add(table_fault::outside_extended, partition.first, partition.end);
      beyond_the_end(partition);
      regions.push_back(partition);
    }
    int links = 0;
    for (const slot_record& rec : t->slots) {
      const partition_entry& e = rec.entry;
      if (e.type == 0 || !is_extended_container_type(e.type)) continue;
      // A link, as every reader of the chain takes it.
      if (++links == 2) add(table_fault::forked_chain, t->first_sector, t->first_sector);
      // A link past the 32-bit sector numbers the model leaves out.
      if (!rec.region) continue;
      const span link = entry_span(extended.first, e);
      if (e.sector_count() != 0) beyond_the_end(link);
      if (!rec.region->is_table()) {
        // Linux's extended type in an EBR, which the engine holds as a
        // partition: a link to every other reader.
        if (!inside(sector_span(link.first), extended)) add(table_fault::outside_extended, link.first, link.first + 1);
        continue;
      }
      const auto* next = static_cast<const table_holder*>(rec.region);
      // A table past the disk's end is not read: the walker passes it by.
      if (next->first_sector > disk_last) continue;
      if (e.sector_count() != 0 && !inside(link, extended)) add(table_fault::outside_extended, link.first, link.end);
      table(next->was_read() ? next : nullptr, link.first, t->first_sector, depth + 1);
    }
  }
};

// A partition as the disk stores it: its sectors and its type byte, a FAT or
// NTFS type hidden by the type's bit carrying it.
struct stored_partition {
  uint64_t first = 0, count = 0;
  uint8_t type = 0;
  friend bool operator==(const stored_partition&, const stored_partition&) = default;
  friend bool operator<(const stored_partition& a, const stored_partition& b) {
    return std::tie(a.first, a.count, a.type) < std::tie(b.first, b.count, b.type);
  }
};

std::vector<stored_partition> partitions_of(stddisk* disk, table_holder* root) {
  std::vector<stored_partition> found;
  if (!root) return found;
  visit_tree_entries(
      disk,
      [&found](const tree_entry& e) {
        if (!e.region->is_partition()) return true;
        uint8_t type = e.record->entry.type;
        if (e.record->hidden_state == HIDDEN_BY_TYPE && is_fat_or_ntfs_type(type)) type |= hidden_type_bit;
        found.push_back({e.region->first_sector, e.region->sector_count, type});
        return true;
      },
      root);
  std::sort(found.begin(), found.end());
  return found;
}

// Whether after breaks no rule that before keeps: the faults a damaged
// disk holds now are its own.
bool makes_no_fault(const table_holder* before, const table_holder* after) {
  const std::vector<located_fault> faults = table_faults(after);
  if (faults.empty()) return true;
  const std::vector<located_fault> kept = table_faults(before);
  return std::all_of(faults.begin(), faults.end(),
                     [&kept](const located_fault& f) { return std::find(kept.begin(), kept.end(), f) != kept.end(); });
}

}  // namespace

std::vector<located_fault> table_faults(const table_holder* root) {
  if (!root) return {};
  const stddisk* disk = root->disk;
  chain_check check;
  check.disk_end = disk ? disk->device_sector_count() : uint64_t(UINT32_MAX) + 1;
  check.disk_last = disk ? disk->last_sector : UINT32_MAX;
  // The partitions and the table sectors: no two may share a sector.
  check.regions.push_back(sector_span(root->first_sector));
  check.tables.push_back(root->first_sector);

  std::vector<span> mbr;
  int extended_entries = 0;
  const table_holder* first_ebr = nullptr;
  for (const slot_record& rec : root->slots) {
    const partition_entry& e = rec.entry;
    if (!describes_region(e)) continue;
    const span s = entry_span(0, e);
    for (const span& other : mbr)
      if (overlap(s, other)) check.add(table_fault::overlapping_mbr_entries, other.first, s.first);
    mbr.push_back(s);
    check.beyond_the_end(s);
    if (is_extended_container_type(e.type) && ++extended_entries > 1)
      check.add(table_fault::second_extended_entry, s.first, s.end);
    if (!first_ebr && is_extended_type(e.type) && rec.region && rec.region->is_table()) {
      first_ebr = static_cast<const table_holder*>(rec.region);
      check.extended = s;
    } else {
      // A partition of the MBR, Linux's own extended type included: the
      // engine holds that one as a partition.
      check.regions.push_back(s);
    }
  }
  if (first_ebr && first_ebr->first_sector <= check.disk_last)
    check.table(first_ebr->was_read() ? first_ebr : nullptr, check.extended.first, root->first_sector, 1);

  std::vector<span> regions = check.regions;
  std::sort(regions.begin(), regions.end(), [](const span& a, const span& b) { return a.first < b.first; });
  uint64_t reached = 0;
  for (size_t i = 0; i < regions.size(); ++i) {
    if (i != 0 && regions[i].first < reached)
      check.add(table_fault::overlapping_partitions, regions[i].first, regions[i].end);
    reached = std::max(reached, regions[i].end);
  }
  return check.faults;
}

table_fault find_table_fault(const table_holder* root) {
  const std::vector<located_fault> faults = table_faults(root);
  return faults.empty() ? table_fault::none : faults.front().fault;
}

bool table_write_allowed(stddisk* disk, table_holder* model_root, const pending_tables& pending) {
  if (!disk || !model_root) return true;
  // What the disk holds now must be what the engine holds it to: another
  // program that changed the tables since (sfdisk takes no lock of the
  // engine's) would lose its change to the tables written, or have one of
  // its partitions named again by a link the engine writes past a table it
  // changed.
  const read_tree before(read_tables_as_written(disk, {}));
  if (table_holder** saved = disk->saved_root_table_slot();
      saved && *saved && partitions_of(disk, before.get()) != partitions_of(disk, *saved))
    return false;
  const read_tree after(read_tables_as_written(disk, pending));
  if (partitions_of(disk, after.get()) != partitions_of(disk, model_root)) return false;
  return makes_no_fault(before.get(), after.get());
}

bool written_alone_keeps_rules(stddisk* disk, const pending_tables& pending) {
  return step_keeps_rules(disk, {}, pending);
}

bool step_keeps_rules(stddisk* disk, const pending_tables& from, const pending_tables& to) {
  if (!disk) return true;
  const read_tree before(read_tables_as_written(disk, from));
  const read_tree after(read_tables_as_written(disk, to));
  return makes_no_fault(before.get(), after.get());
}
