/*
 * Implements the engine-wide walks and the lookups built on them. next_disk_any and next_holder
 * join each list's own links with next_computer, so one loop covers every disk or holder and skips
 * computers and disks whose lists are empty. Most lookups are linear scans over these walks that
 * return the first match, and several treat 0 as "no id". reset_marks clears marks in the region
 * lists, the free-region copies and both table trees. request_mbr_rewrite dirties the root table
 * and hands the disk to a write relayout.
 */
#include "engine/model/lookups.h"

#include "engine/model/computer.h"
#include "engine/model/disk.h"
#include "engine/model/holder.h"
#include "engine/model/volume.h"
#include "engine/ptable/relayout.h"
#include "engine/ptable/tree_order.h"

namespace {

constexpr uint8_t bios_boot_number = 0x80;

// Skips computers with no disks and returns the first disk of the first computer from c onward
// that has one.
stddisk* first_disk_from(const da_computer* c) {
  for (; c; c = next_computer(c, nullptr))
    if (c->first_disk) return c->first_disk;
  return nullptr;
}

// With only given, the walk stays in that computer's disk list; otherwise it crosses computers.
// Either way, disks with empty region lists are passed over.
holder* first_holder_from(const stddisk* d, const da_computer* only) {
  for (; d; d = only ? d->next_disk : next_disk_any(d))
    if (d->first_holder) return d->first_holder;
  return nullptr;
}

// The callback always returns true, so visit_tree_entries walks the whole tree and clears every
// entry's region mark.
void clear_tree_marks(table_holder* root) {
  if (!root) return;
  root->scratch_mark = 0;
  visit_tree_entries(
      nullptr,
      [](const tree_entry& e) {
        e.region->scratch_mark = 0;
        return true;
      },
      root);
}

}  // namespace

stddisk* next_disk_any(const stddisk* disk) {
  // A null disk starts the walk at the first computer.
  if (!disk) return first_disk_from(next_computer(nullptr, nullptr));
  if (disk->next_disk) return disk->next_disk;
  // A disk with no computer ends the walk.
  return disk->computer ? first_disk_from(next_computer(disk->computer, nullptr)) : nullptr;
}

holder* next_holder(const holder* h, const da_computer* computer) {
  // Inside a region list the next link is enough; only at its end does the walk move on to later
  // disks.
  if (h && h->next) return h->next;
  const stddisk* from;
  if (h) {
    if (!h->disk) return nullptr;
    // With a computer given, the last holder of its last disk yields null instead of moving into
    // the next computer.
    from = computer ? h->disk->next_disk : next_disk_any(h->disk);
  } else {
    from = computer ? computer->first_disk : next_disk_any(nullptr);
  }
  return first_holder_from(from, computer);
}

stddisk* find_disk_by_id(uint32_t id) {
  if (id == 0) return nullptr;
  for (stddisk* d = next_disk_any(nullptr); d; d = next_disk_any(d))
    if (d->id == id) return d;
  return nullptr;
}

stddisk* bios_boot_disk(const stddisk* disk) {
  // The given disk must have a valid BIOS number itself; the result can be that disk when it holds
  // 0x80.
  if (!disk || !disk->bios_number_valid || !disk->computer) return nullptr;
  for (stddisk* d = disk->computer->first_disk; d; d = d->next_disk)
    if (d->bios_number_valid && d->bios_number == bios_boot_number) return d;
  return nullptr;
}

da_computer* computer_of_holder(const holder* h) { return h && h->disk ? h->disk->computer : nullptr; }

holder* holder_by_number(const stddisk* disk, uint32_t number, int scheme) {
  // no_number is rejected like 0, so holders without a number are never returned.
  if (!disk || number == 0 || number == no_number) return nullptr;
  for (holder* h = disk->first_holder; h; h = h->next)
    if (h->number(scheme) == number) return h;
  return nullptr;
}

holder* holder_overlapping(const stddisk* disk, uint32_t first, uint32_t count) {
  if (!disk) return nullptr;
  for (holder* h = disk->first_holder; h; h = h->next)
    if (ranges_overlap(h->first_sector, h->sector_count, first, count)) return h;
  return nullptr;
}

holder* holder_by_unique_id(uint32_t id) {
  if (id == 0) return nullptr;
  for (holder* h = next_holder(nullptr, nullptr); h; h = next_holder(h, nullptr))
    if (h->unique_id() == id) return h;
  return nullptr;
}

holder* holder_by_volume_number(da_computer* computer, uint32_t value) {
  if (!computer) return nullptr;
  // The computer turns value into a volume number; 0 returns null without a scan.
  const uint32_t number = computer->volume_number(value);
  if (number == 0) return nullptr;
  for (holder* h = next_holder(nullptr, computer); h; h = next_holder(h, computer)) {
    // Only partitions' volume handlers are compared.
    const vol_handler* v = h->is_partition() ? h->vol_handler() : nullptr;
    if (v && v->number() == number) return h;
  }
  return nullptr;
}

const char16_t* fresh_label_of(holder* h) {
  ::vol_handler* v = h ? h->vol_handler() : nullptr;
  return v ? v->fresh_label() : nullptr;
}

bool holder_overlaps_range(const holder* h, uint32_t disk_id, uint32_t first, uint32_t count) {
  // The disk id is checked first, so the ranges are compared only on that disk.
  return h && h->disk && h->disk->id == disk_id && ranges_overlap(h->first_sector, h->sector_count, first, count);
}

void reset_marks() {
  for (stddisk* d = next_disk_any(nullptr); d; d = next_disk_any(d)) {
    d->mark = 0;
    for (holder* h = d->first_holder; h; h = h->next) h->scratch_mark = 0;
    // The free-region copies and the baseline tree have holders of their own, outside the region
    // list, so they are cleared separately.
    for (holder* h = d->first_free_copy; h; h = h->next) h->scratch_mark = 0;
    clear_tree_marks(d->root_table());
    // The slot may be null (no baseline slot); a null tree in it is handled by clear_tree_marks.
    if (table_holder** saved = d->saved_root_table_slot()) clear_tree_marks(*saved);
  }
}

bool request_mbr_rewrite(stddisk* disk) {
  table_holder* root = disk ? disk->root_table() : nullptr;
  if (!root) return false;
  // The result is relayout_disk's own, returned unchanged.
  root->set_dirty(true);
  return relayout_disk(disk->computer, RELAYOUT_WRITE, disk);
}
