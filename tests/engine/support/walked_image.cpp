/*
 * Gives tests a drive over one partition image, with its MBR and EBR tables walked by the relayout
 * code, and turns what the engine read into the sfdisk_table shape that sfdisk -J yields, so the
 * two can be compared. engine_view follows the chain from the root table through every linked
 * table, and describe prints the result for failure messages. walked_image opens disk 1 of its
 * drives and runs the first layout when it is constructed. rewrite_all and partition then work on
 * that disk, and both need it to be non-null.
 */
#include "engine/support/walked_image.h"

#include "engine/model/computer.h"

#include <algorithm>
#include <vector>

// Checks on the numbers: the extended partition runs from 51200 for 38912 sectors and ends at
// 90112. That is the same end as the last logical (81920 + 8192). Each logical starts 2048 sectors
// after its EBR: 53248 - 2048 = 51200, 71680 - 2048 = 69632 (the end of logical 5), and 81920 -
// 2048 = 79872 (the end of logical 6).
const char* const standard_layout =
    "label-id: 0x5eed1e55\n"
    "start=2048, size=32768, type=6, bootable\n"
    "start=34816, size=16384, type=83\n"
    "start=51200, size=38912, type=5\n"
    "start=53248, size=16384, type=6\n"
    "start=71680, size=8192, type=83\n"
    "start=81920, size=8192, type=7\n";

sfdisk_table engine_view(stddisk* disk) {
  sfdisk_table t;
  // ok needs a root table that was actually read. id is filled in even when there is no root, so a
  // failed read still shows the signature.
  t.ok = disk->root_table() && disk->root_table()->was_read();
  t.id = disk->disk_signature();
  const table_holder* root = disk->root_table();
  if (!root) return t;
  std::vector<const table_holder*> chain;
  for (int i = 0; i < 4; ++i) {
    const slot_record& rec = root->slots[i];
    // Type 0 marks an unused slot. It is skipped, but the numbers stay tied to slots, so a disk
    // whose only entry sits in slot 3 lists partition 3.
    if (rec.entry.type == 0) continue;
    sfdisk_partition p;
    p.number = uint32_t(i + 1);
    p.start = rec.entry.relative_start();
    p.size = rec.entry.sector_count();
    p.type = rec.entry.type;
    p.bootable = rec.entry.boot_flag & 0x80;
    // A slot whose region is a table is the extended entry. It is listed here as sfdisk lists it,
    // and its table is queued for the logical walk.
    if (rec.region && rec.region->is_table()) chain.push_back(static_cast<const table_holder*>(rec.region));
    t.partitions.push_back(p);
  }
  std::vector<sfdisk_partition> logicals;
  // chain works as a stack, so the EBRs are visited depth first. The order of visits therefore
  // says nothing about the partition numbers.
  while (!chain.empty()) {
    const table_holder* ebr = chain.back();
    chain.pop_back();
    for (const slot_record& rec : ebr->slots) {
      if (!rec.region) continue;
      if (rec.region->is_table()) {
        chain.push_back(static_cast<const table_holder*>(rec.region));
        continue;
      }
      sfdisk_partition p;
      // A logical's start and size come from the region the walk built, not from the slot entry
      // the way the primaries' values do.
      p.number = rec.region->number(0);
      p.start = rec.region->first_sector;
      p.size = rec.region->sector_count;
      p.type = rec.entry.type;
      p.bootable = rec.entry.boot_flag & 0x80;
      logicals.push_back(p);
    }
  }
  // Sorting puts the logicals in number order after the primaries, whatever order the stack walk
  // reached them in.
  std::sort(logicals.begin(), logicals.end(),
            [](const sfdisk_partition& a, const sfdisk_partition& b) { return a.number < b.number; });
  t.partitions.insert(t.partitions.end(), logicals.begin(), logicals.end());
  return t;
}

std::string describe(const sfdisk_table& t) {
  // Example output for a bootable logical 5: "  5: start 53248 size 16384 type 6 *". The id is
  // printed in decimal.
  std::string s = "id " + std::to_string(t.id) + "\n";
  for (const sfdisk_partition& p : t.partitions)
    s += "  " + std::to_string(p.number) + ": start " + std::to_string(p.start) + " size " + std::to_string(p.size) +
         " type " + std::to_string(p.type) + (p.bootable ? " *" : "") + "\n";
  return s;
}

walked_image::walked_image(const std::string& path, const std::string& options, uint32_t first_mode)
    : drives(path + (options.empty() ? "" : "?" + options)) {
  disk = drives.disk(1);
  // With no disk 1, disk stays null and no layout runs.
  if (disk) layout(first_mode);
}

bool walked_image::layout(uint32_t mode) { return relayout_disk(&drives.computer(), mode, disk); }

bool walked_image::rewrite_all() {
  std::vector<table_holder*> tables{disk->root_table()};
  // The vector grows while it is being scanned, so the loop uses an index, because push_back would
  // invalidate iterators. The walk is breadth first from the root and picks up every linked table.
  for (size_t i = 0; i < tables.size(); ++i)
    for (slot_record& rec : tables[i]->slots)
      if (rec.region && rec.region->is_table()) tables.push_back(static_cast<table_holder*>(rec.region));
  // Every table is marked dirty so that the RELAYOUT_WRITE pass writes all of them.
  for (table_holder* t : tables) t->set_dirty(true);
  return layout(RELAYOUT_WRITE);
}

partition_holder* walked_image::partition(uint32_t number) const {
  // Scans the disk's holder list in order and returns the first partition whose scheme-0 number
  // matches, or null if none does.
  for (holder* h = disk->first_holder; h; h = h->next)
    if (h->is_partition() && h->number(0) == number) return static_cast<partition_holder*>(h);
  return nullptr;
}
