/*
 * Assigns drive letters C to Z to partition regions, each scheme keeping its own letter on a
 * region. assign_walk_letters handles schemes 0 and 5 in one tree walk over BIOS list B;
 * assign_pass_letters runs a letter_pass per scheme in letter_scheme_passes over lists A and B or
 * list C, then reletters standalone disks alone; assign_os_letters copies fixed or volume letters
 * into the OS scheme. A letter_pass letters primaries on every disk, then the extended chains,
 * then, except for schemes 1 and 4, the primaries still unlettered.
 */
#include "engine/ptable/letters.h"

#include "engine/model/computer.h"
#include "engine/model/disk.h"
#include "engine/model/holder.h"
#include "engine/model/volume.h"
#include "engine/ptable/bios_order.h"
#include "engine/ptable/chs.h"
#include "engine/ptable/mbr.h"
#include "engine/ptable/partition_types.h"
#include "engine/ptable/table_walk.h"
#include "engine/ptable/tree_order.h"

#include <vector>

namespace {

constexpr uint8_t first_letter = 'C';
constexpr uint8_t last_letter = 'Z';
constexpr uint8_t chs_extended_type = 0x05;
constexpr uint8_t lba_extended_type = 0x0F;

bool is_drive_letter(uint8_t l) { return l >= first_letter && l <= last_letter; }

// ---------------------------------------------------------------- schemes 0 and 5

void letter_disk_by_walk(stddisk* disk, uint8_t& fat_counter, uint8_t& dos_counter) {
  visit_tree_entries(disk, [&](const tree_entry& e) {
    const uint8_t type = e.record->entry.type;
    if (is_extended_type(type)) return true;
    if (is_fat_type(type)) e.region->take_next_letter(0, fat_counter, LETTER_VALUE_CHECKED);
    // Scheme 5 letters only visible FAT16 CHS entries whose nest_c is 0, from its own counter.
    if (e.record->hidden_state == HIDDEN_VISIBLE && is_fat16_chs_type(type) && e.nest_c == 0)
      e.region->take_next_letter(5, dos_counter, LETTER_VALUE_CHECKED);
    return true;
  });
}

// ---------------------------------------------------------------- pass schemes

bool passes_filter(int scheme, uint8_t type) {
  switch (scheme) {
    case 1:
    case 2: return is_fat16_chs_type(type);
    case 3: return is_fat_type(type);
    case 4:
    case 6: return is_fat_or_ntfs_chs_type(type);
    case 7: return is_fat_or_ntfs_type(type);
    default: return false;
  }
}

// The extended types a scheme follows into a chain.
bool followed_extended(int scheme, uint8_t type) {
  if (type == chs_extended_type) return true;
  return type == lba_extended_type && (scheme == 3 || scheme == 7);
}

uint64_t last_sector_of(const holder* h) { return h->sector_count == 0 ? h->first_sector : h->end_sector() - 1; }

// One run of a pass scheme over a list of disks. The counter is shared with
// the runs before and after it; the sticky bit and the end mark are this
// run's own.
struct letter_pass {
  int scheme;
  bool check_limits;
  uint8_t& counter;
  // Once set, sticky stays for the rest of the run and adds LETTER_VALUE_BEYOND_BIOS to every
  // later letter.
  bool sticky = false;
  // Set when a chain stops at a table past the CHS limit or at a table that lettered nothing.
  bool end_mark = false;

  bool qualifies(const slot_record& rec) const {
    // Skipping regions that already hold this scheme's letter lets letter_remaining_primaries
    // follow letter_primaries without lettering a region twice.
    return rec.hidden_state == HIDDEN_VISIBLE && passes_filter(scheme, rec.entry.type) && rec.region &&
           !is_drive_letter(rec.region->letter(scheme));
  }

  void assign(stddisk* disk, const slot_record& rec, bool in_ebr, bool lba_entered_chain) {
    const uint8_t type = rec.entry.type;
    // An LBA partition inside an EBR turns sticky on for itself and every letter after it.
    if (check_limits && in_ebr && is_lba_type(type)) sticky = true;
    uint32_t value = (check_limits ? LETTER_VALUE_CHECKED : 0) | (sticky ? LETTER_VALUE_BEYOND_BIOS : 0);
    // A CHS-type region ending past the CHS-addressable sectors is flagged beyond on its own,
    // unless its chain was entered through an LBA extended MBR entry.
    if (check_limits && !is_lba_type(type) && !lba_entered_chain &&
        last_sector_of(rec.region) > disk->chs_sector_limit())
      value |= LETTER_VALUE_BEYOND_BIOS;
    rec.region->take_next_letter(scheme, counter, value);
  }

  void letter_primaries(stddisk* disk) {
    table_holder* mbr = disk->root_table();
    if (!mbr) return;
    if (scheme == 1) {
      for (const slot_record& rec : mbr->slots)
        if (qualifies(rec)) assign(disk, rec, false, false);
      return;
    }
    const slot_record* chosen = nullptr;
    // Scheme 4 takes the first qualifying entry; the others prefer the first active one and fall
    // back to it, so one primary per disk is lettered here.
    if (scheme != 4)
      for (const slot_record& rec : mbr->slots)
        if (qualifies(rec) && rec.entry.boot_flag >= boot_flag_active) {
          chosen = &rec;
          break;
        }
    if (!chosen)
      for (const slot_record& rec : mbr->slots)
        if (qualifies(rec)) {
          chosen = &rec;
          break;
        }
    if (chosen) assign(disk, *chosen, false, false);
  }

  void letter_remaining_primaries(stddisk* disk) {
    if (table_holder* mbr = disk->root_table())
      for (const slot_record& rec : mbr->slots)
        if (qualifies(rec)) assign(disk, rec, false, false);
  }

  void letter_chain(stddisk* disk) {
    table_holder* table = disk->root_table();
    bool lba_entered = false;
    const uint32_t limit = disk->chs_sector_limit();
    for (uint32_t depth = 0; table && depth < max_table_depth; ++depth) {
      const slot_record* link = nullptr;
      for (const slot_record& rec : table->slots)
        if (rec.hidden_state == HIDDEN_VISIBLE && followed_extended(scheme, rec.entry.type)) {
          link = &rec;
          break;
        }
      if (!link || !link->region || !link->region->is_table()) return;
      // A 0x0F link in the MBR turns off the table checks below and the per-region CHS check for
      // this chain; a deeper one, when checking, makes the rest sticky.
      if (link->entry.type == lba_extended_type) {
        if (table->is_root_table())
          lba_entered = true;
        else if (check_limits)
          sticky = true;
      }
      table = static_cast<table_holder*>(link->region);
      if (check_limits && !lba_entered) {
        if (table->first_sector > limit) {
          end_mark = true;
          return;
        }
        chs at;
        lba_to_chs(at, table->first_sector, disk->geometry);
        // Example: with 63 sectors per track and highest head 254, a table at sector 16128 is
        // cylinder 1 head 1 sector 1, so sticky is set.
        if (at.head != 0 || at.sector != 1) sticky = true;
      }
      // end_mark reflects only the latest table: cleared once it passes the limit check, set again
      // when it letters nothing.
      end_mark = false;
      bool lettered = false;
      for (const slot_record& rec : table->slots) {
        if (!qualifies(rec)) continue;
        assign(disk, rec, true, lba_entered);
        lettered = true;
        // Scheme 1 letters every qualifying entry of an EBR; the others only the first.
        if (scheme != 1) break;
      }
      if (!lettered) end_mark = true;
    }
  }

  void run(const std::vector<stddisk*>& disks) {
    for (stddisk* d : disks) letter_primaries(d);
    for (stddisk* d : disks) letter_chain(d);
    if (scheme == 1 || scheme == 4) return;
    // end_mark is whatever the last chain walked left; when set, the remaining primaries are all
    // flagged beyond.
    if (check_limits && end_mark) sticky = true;
    for (stddisk* d : disks) letter_remaining_primaries(d);
  }
};

bool checks_limits(int scheme) { return scheme >= 1 && scheme <= 4; }
bool runs_again_unchecked(int scheme) { return scheme == 2 || scheme == 3; }

// The runs of one scheme over list A (or C), then B disk by disk.
void run_scheme(int scheme, uint8_t& counter, const std::vector<stddisk*>& first_list,
                const std::vector<stddisk*>& second_list) {
  // The temporary pass holds counter by reference, so the letters it takes carry on into later
  // runs.
  letter_pass{scheme, checks_limits(scheme), counter}.run(first_list);
  if (!runs_again_unchecked(scheme)) return;
  // Schemes 2 and 3 letter list B again without limit checks, one pass per disk so sticky and
  // end_mark start fresh on each while the counter carries on.
  for (stddisk* d : second_list) letter_pass{scheme, false, counter}.run({d});
}

void clear_scheme_letters(stddisk* disk, int scheme) {
  visit_tree_entries(disk, [scheme](const tree_entry& e) {
    // Needed because qualifies skips regions already lettered; the standalone rerun would
    // otherwise letter nothing.
    e.region->set_letter(scheme, no_letter, 0);
    return true;
  });
}

}  // namespace

void assign_walk_letters(da_computer* computer) {
  uint8_t fat_counter = first_letter;
  uint8_t dos_counter = first_letter;
  for (stddisk* d : bios_disk_list(computer, bios_list::b)) letter_disk_by_walk(d, fat_counter, dos_counter);
}

void assign_pass_letters(da_computer* computer) {
  const std::vector<stddisk*> list_a = bios_disk_list(computer, bios_list::a);
  const std::vector<stddisk*> list_b = bios_disk_list(computer, bios_list::b);
  const std::vector<stddisk*> list_c = bios_disk_list(computer, bios_list::c);
  for (const int scheme : letter_scheme_passes) {
    if (scheme >= letter_scheme_count) break;
    uint8_t counter = first_letter;
    if (checks_limits(scheme))
      run_scheme(scheme, counter, list_a, list_b);
    else
      run_scheme(scheme, counter, list_c, {});
    for (stddisk* d : list_b) {
      // A standalone disk gets this scheme's letters again, counted from C by itself, with the
      // disk alone as both lists.
      if (!d->standalone_letters()) continue;
      clear_scheme_letters(d, scheme);
      uint8_t own = first_letter;
      run_scheme(scheme, own, {d}, {d});
    }
  }
}

void assign_os_letters(da_computer* computer) {
  if (!computer || computer->os_letter_scheme >= uint32_t(letter_scheme_count)) return;
  const int scheme = int(computer->os_letter_scheme);
  for (stddisk* d = computer->first_disk; d; d = d->next_disk) {
    if (!d->present) continue;
    // Present disks go in chain order, not BIOS order; a nonzero fixed letter wins, else the
    // volume handler's letter when in C to Z, else no_letter.
    for (holder* p : partitions_in_walk_order(d)) {
      uint8_t l = p->fixed_letter();
      if (l == 0) {
        const vol_handler* v = p->vol_handler();
        l = v && is_drive_letter(v->letter()) ? v->letter() : no_letter;
      }
      p->set_letter(scheme, l, 0);
    }
  }
}
