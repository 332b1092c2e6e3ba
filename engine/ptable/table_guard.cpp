#include "engine/ptable/table_guard.h"

#include "engine/model/disk.h"
#include "engine/model/holder.h"
#include "engine/ptable/partition_types.h"
#include "engine/ptable/table_walk.h"

#include <algorithm>
#include <cstdint>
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

// The EBR chain from the extended partition's first table: its tables'
// sectors and its partitions, or the rule it breaks. What the model leaves
// out (an entry past the 32-bit sector numbers, a table past the disk's
// end) the engine never writes: such a table keeps on the disk what it has,
// and the guard has nothing to say about it.
table_fault check_chain(const table_holder* first_ebr, const span& extended, uint64_t disk_last,
                        std::vector<uint64_t>& tables, std::vector<span>& regions) {
  // A link counts from the first EBR, as the MBR's entry names it.
  const uint64_t base = extended.first;
  const table_holder* t = first_ebr;
  uint64_t at = base;
  for (uint32_t depth = 1; depth < max_table_depth; ++depth) {
    if (std::find(tables.begin(), tables.end(), at) != tables.end()) return table_fault::broken_chain;
    if (!inside(sector_span(at), extended)) return table_fault::outside_extended;
    tables.push_back(at);
    regions.push_back(sector_span(at));
    // A table the model did not read holds nothing it would write.
    if (!t) return table_fault::none;
    const table_holder* next = nullptr;
    uint64_t next_at = 0;
    int links = 0;
    for (const slot_record& rec : t->slots) {
      const partition_entry& e = rec.entry;
      if (e.type == 0) continue;
      if (is_extended_container_type(e.type)) {
        // A link, as every reader of the chain takes it.
        if (++links > 1) return table_fault::broken_chain;
        if (!rec.region) continue;
        const span link = entry_span(base, e);
        next_at = link.first;
        if (!rec.region->is_table()) {
          // Linux's extended type in an EBR, which the engine holds as a
          // partition: a link to every other reader.
          if (!inside(sector_span(next_at), extended)) return table_fault::outside_extended;
          continue;
        }
        next = static_cast<const table_holder*>(rec.region);
        if (next->first_sector > disk_last) next = nullptr;
        if (next && e.sector_count() != 0 && !inside(link, extended)) return table_fault::outside_extended;
      } else if (rec.region && e.sector_count() != 0) {
        const span partition = entry_span(t->first_sector, e);
        if (!inside(partition, extended)) return table_fault::outside_extended;
        regions.push_back(partition);
      }
    }
    if (!next) return table_fault::none;
    t = next->was_read() ? next : nullptr;
    at = next_at;
  }
  return table_fault::broken_chain;
}

}  // namespace

table_fault find_table_fault(const table_holder* root) {
  if (!root) return table_fault::none;
  // The partitions and the table sectors: no two may share a sector.
  std::vector<span> regions{sector_span(root->first_sector)};
  std::vector<uint64_t> tables{root->first_sector};

  std::vector<span> mbr;
  int extended_entries = 0;
  const table_holder* first_ebr = nullptr;
  span extended;
  for (const slot_record& rec : root->slots) {
    const partition_entry& e = rec.entry;
    if (!describes_region(e)) continue;
    const span s = entry_span(0, e);
    for (const span& other : mbr)
      if (overlap(s, other)) return table_fault::overlapping_mbr_entries;
    mbr.push_back(s);
    if (is_extended_container_type(e.type) && ++extended_entries > 1) return table_fault::second_extended_entry;
    if (is_extended_type(e.type) && rec.region && rec.region->is_table()) {
      first_ebr = static_cast<const table_holder*>(rec.region);
      extended = s;
    } else {
      // A partition of the MBR, Linux's own extended type included: the
      // engine holds that one as a partition.
      regions.push_back(s);
    }
  }
  if (first_ebr) {
    const uint64_t disk_last = root->disk ? root->disk->last_sector : UINT32_MAX;
    const table_fault fault =
        check_chain(first_ebr->was_read() ? first_ebr : nullptr, extended, disk_last, tables, regions);
    if (fault != table_fault::none) return fault;
  }

  std::sort(regions.begin(), regions.end(), [](const span& a, const span& b) { return a.first < b.first; });
  uint64_t reached = 0;
  for (size_t i = 0; i < regions.size(); ++i) {
    if (i != 0 && regions[i].first < reached) return table_fault::overlapping_partitions;
    reached = std::max(reached, regions[i].end);
  }
  return table_fault::none;
}
