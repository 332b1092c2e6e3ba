/*
 * Rewrites the partition-table entry types of one disk or of every disk in a computer.
 * give_chs_types first gives each visible entry of the tree its CHS type. With LBA types, the
 * computer is then re-laid out so letters follow those CHS types. After that, give_lba_types
 * switches MBR entries whose lettered data ends past the CHS sector limit to LBA types.
 * set_entry_type dirties a table only on a real change, and a final relayout_disk writes when
 * asked.
 */
#include "engine/ptable/type_normalise.h"

#include "engine/model/computer.h"
#include "engine/model/disk.h"
#include "engine/model/holder.h"
#include "engine/ptable/partition_types.h"
#include "engine/ptable/relayout.h"
#include "engine/ptable/table_walk.h"
#include "engine/ptable/tree_order.h"
#include "engine/resizer/partition_info.h"

#include <vector>

namespace {

constexpr uint8_t fat12_type = 0x01;
constexpr uint8_t fat16_small_type = 0x04;
constexpr uint8_t fat16_type = 0x06;
constexpr uint8_t fat16_lba_type = 0x0E;
constexpr uint8_t fat32_type = 0x0B;
constexpr uint8_t fat32_lba_type = 0x0C;
constexpr uint8_t chs_extended_type = 0x05;
constexpr uint8_t lba_extended_type = 0x0F;
constexpr uint32_t small_fat16_sectors = 0xFFFF;
constexpr int lba_decision_scheme = 3;

bool is_drive_letter(uint8_t l) { return l >= 'C' && l <= 'Z'; }

bool marked_fat12(holder* region) {
  partition_info_ptr* info = region->info();
  // A null info pointer and a null held pointer both count as not FAT12.
  return info && *info && ((*info)->option_bits & fs_flag_fat12);
}

uint8_t chs_type_for(const slot_record& rec) {
  const uint8_t type = rec.entry.type;
  if (is_fat32_type(type)) return fat32_type;
  if (is_fat16_type(type)) return fat16_type_for(rec.region);
  if (is_extended_type(type)) return chs_extended_type;
  return type;
}

void set_entry_type(table_holder* table, slot_record& rec, uint8_t type) {
  if (rec.entry.type == type) return;
  rec.entry.type = type;
  table->set_dirty(true);
}

// A holder with no sectors yields its first sector, so end_sector() - 1 never gives a sector
// before its start.
uint64_t last_sector_of(const holder* h) { return h->sector_count == 0 ? h->first_sector : h->end_sector() - 1; }

void give_chs_types(stddisk* d) {
  visit_tree_entries(d, [](const tree_entry& e) {
    if (e.record->hidden_state == HIDDEN_VISIBLE) set_entry_type(e.table, *e.record, chs_type_for(*e.record));
    return true;
  });
}

// The MBR's extended entry needs the LBA type when the part of its chain the
// lettered logical partitions use reaches past what CHS can address.
bool chain_needs_lba(stddisk* d, const table_holder* first_ebr, uint32_t limit) {
  std::vector<const table_holder*> chain;
  // Follows, in each EBR, the first extended entry that holds a table, for at most max_table_depth
  // links.
  for (const table_holder* t = first_ebr; t && chain.size() < max_table_depth;) {
    chain.push_back(t);
    const table_holder* next = nullptr;
    for (const slot_record& rec : t->slots)
      if (is_extended_type(rec.entry.type) && rec.region && rec.region->is_table()) {
        next = static_cast<const table_holder*>(rec.region);
        break;
      }
    t = next;
  }
  // From the EBR of the logical partition with the highest letter upward.
  size_t used = 0;
  uint8_t highest = 0;
  for (size_t i = 0; i < chain.size(); ++i)
    for (const slot_record& rec : chain[i]->slots) {
      if (!rec.region || !rec.region->is_partition()) continue;
      const uint8_t l = rec.region->letter(lba_decision_scheme);
      // Because of >=, a later EBR wins a tie, so used ends at the last EBR carrying the highest
      // letter. For example, E in EBR 0 and F in EBR 2 give used = 3.
      if (is_drive_letter(l) && l >= highest) {
        highest = l;
        used = i + 1;
      }
    }
  for (size_t i = 0; i < used; ++i) {
    // Either the EBR itself or a lettered partition in it lying past limit forces the LBA type.
    // EBRs after the used ones are not considered.
    if (chain[i]->first_sector > limit) return true;
    for (const slot_record& rec : chain[i]->slots) {
      if (!rec.region || !rec.region->is_partition()) continue;
      if (is_drive_letter(rec.region->letter(lba_decision_scheme)) && last_sector_of(rec.region) > limit) return true;
    }
  }
  return false;
}

void give_lba_types(stddisk* d) {
  table_holder* mbr = d->root_table();
  // Without a present disk, valid BIOS geometry or an MBR, the CHS types given earlier stay.
  if (!d->present || !d->bios_geometry_valid() || !mbr) return;
  const uint32_t limit = d->chs_sector_limit();
  for (slot_record& rec : mbr->slots) {
    if (rec.hidden_state != HIDDEN_VISIBLE || !rec.region) continue;
    const uint8_t type = rec.entry.type;
    // Only visible FAT entries with a drive letter whose last sector lies past the limit switch:
    // FAT32 gets fat32_lba_type, other FAT types fat16_lba_type.
    if (is_fat_type(type) && is_drive_letter(rec.region->letter(lba_decision_scheme)) &&
        last_sector_of(rec.region) > limit)
      set_entry_type(mbr, rec, is_fat32_type(type) ? fat32_lba_type : fat16_lba_type);
    else if (is_extended_type(type) && rec.region->is_table() &&
             chain_needs_lba(d, static_cast<const table_holder*>(rec.region), limit))
      set_entry_type(mbr, rec, lba_extended_type);
  }
}

template <typename Fn>
void for_chosen_disks(da_computer* computer, stddisk* disk, Fn fn) {
  if (disk) {
    fn(disk);
    return;
  }
  for (stddisk* d = computer->first_disk; d; d = d->next_disk) fn(d);
}

}  // namespace

uint8_t fat16_type_for(holder* region) {
  // A null region, or one that is not a partition, gets fat16_type.
  if (!region || !region->is_partition()) return fat16_type;
  if (marked_fat12(region)) return fat12_type;
  return region->sector_count > small_fat16_sectors ? fat16_type : fat16_small_type;
}

bool normalise_partition_types(da_computer* computer, bool use_lba_types, stddisk* disk, bool write) {
  if (!computer) return false;
  for_chosen_disks(computer, disk, [](stddisk* d) { give_chs_types(d); });
  if (use_lba_types) {
    // The letters that decide come from the CHS types just given.
    relayout_disk(computer, 0, nullptr);
    for_chosen_disks(computer, disk, [](stddisk* d) { give_lba_types(d); });
  }
  // This relayout covers only the chosen disk (every disk when null) and writes only when write is
  // set. Its result is returned as is.
  return relayout_disk(computer, write ? uint32_t(RELAYOUT_WRITE) : 0u, disk);
}

void show_boot_flags_as_written(stddisk* disk) {
  // Only a present disk's MBR counts. The relayout runs only when that MBR is dirty, is written in
  // its own form and settle_boot_flags returns true.
  table_holder* mbr = disk && disk->present ? disk->root_table() : nullptr;
  // The letters follow the active entry.
  if (mbr && mbr->is_dirty() && written_in_own_form(mbr) && settle_boot_flags(mbr))
    relayout_disk(disk->computer, 0, disk);
}
