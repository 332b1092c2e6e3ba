/*
 * Keeps a partition entry's numeric start and count in step with its packed CHS triples.
 * entry_recompute_chs takes the base sector from entry_base_lba, which for an extended entry looks
 * up the MBR's extended starts, from the walked root table or by reading sector 0 into the shared
 * buffer, and then fills an all-zero half from the other.
 */
#include "engine/ptable/chs_entry.h"

#include "engine/model/disk.h"
#include "engine/model/holder.h"
#include "engine/ptable/chs.h"
#include "engine/ptable/partition_types.h"

namespace {

// The MBR's extended starts: from the walked root table when there is one,
// else from sector 0 as it is on the disk.
uint32_t extended_base_below(stddisk* disk, uint32_t table_lba) {
  if (!disk) return 0;
  partition_entry entries[partition_entry_count];
  const table_holder* root = disk->root_table();
  if (root && root->was_read()) {
    for (size_t i = 0; i < partition_entry_count; ++i) entries[i] = root->slots[i].entry;
  } else {
    uint8_t* buffer = shared_sector_buffer();
    // A failed read or a sector 0 without the signature gives base 0.
    if (!disk->transfer(IO_READ, 0, buffer, 1, nullptr)) return 0;
    const table_sector mbr = load_table_sector(buffer);
    if (!mbr.has_signature()) return 0;
    for (size_t i = 0; i < partition_entry_count; ++i) entries[i] = mbr.entries[i];
  }
  uint32_t base = 0;
  for (const partition_entry& e : entries) {
    if (!is_extended_type(e.type)) continue;
    const uint32_t start = e.relative_start();
    // Example: extended starts 2048 and 100000 with the table at 150000 give base 100000.
    if (start <= table_lba && start > base) base = start;
  }
  return base;
}

// An all-zero triple counts as unset.
bool chs_set(const uint8_t* bytes) { return bytes[0] || bytes[1] || bytes[2]; }

}  // namespace

uint32_t entry_base_lba(const partition_entry& entry, stddisk* disk, uint32_t table_lba) {
  if (is_extended_type(entry.type)) return extended_base_below(disk, table_lba);
  return table_lba;
}

uint32_t entry_start_lba(const partition_entry& entry, stddisk* disk, uint32_t table_lba) {
  return entry_base_lba(entry, disk, table_lba) + entry.relative_start();
}

void entry_recompute_chs(partition_entry& entry, stddisk* disk, uint32_t table_lba) {
  if (!disk) return;
  const uint32_t base = entry_base_lba(entry, disk, table_lba);
  const bool large_heads = disk_has_large_heads(disk);

  // The start goes first: deriving the count from the end triple uses the relative start.
  if (!chs_set(entry.start_chs)) {
    if (entry.relative_start() != 0) lba_to_entry_chs(entry.start_field(), base + entry.relative_start(), disk);
  } else if (entry.relative_start() == 0) {
    chs start;
    chs_unpack(start, entry.start_chs, large_heads);
    if (chs_fits(start, disk->geometry)) {
      uint32_t lba = 0;
      chs_to_lba(lba, start, disk->geometry);
      // Example: a start triple naming sector 63 under base 0 sets relative start 63.
      entry.set_relative_start(lba - base);
    }
  }

  if (chs_set(entry.end_chs)) {
    if (entry.sector_count() == 0) {
      chs end;
      chs_unpack(end, entry.end_chs, large_heads);
      if (chs_fits(end, disk->geometry)) {
        uint32_t lba = 0;
        chs_to_lba(lba, end, disk->geometry);
        // Example: an end triple at sector 1023 with base 0 and relative start 63 gives count 961.
        entry.set_sector_count(lba + 1 - base - entry.relative_start());
      }
    }
  } else if (entry.sector_count() != 0) {
    lba_to_entry_chs(entry.end_field(), base + entry.relative_start() + entry.sector_count() - 1, disk);
  }
}
