/*
 * Builds the engine's ordered holder list from the one shared settings record.
 * rebuild_ordered_list walks computers, then their disks, keeps each disk's holders that pass
 * listed, and sorts them with holder_order within that disk alone, so holders of different disks
 * never interleave. It appends them, links the whole through next_ordered, and stores head and
 * length back in the settings.
 */
#include "engine/ptable/ordered_list.h"

#include "engine/model/computer.h"
#include "engine/model/disk.h"
#include "engine/model/holder.h"
#include "engine/model/lookups.h"

#include <algorithm>
#include <vector>

namespace {

constexpr uint8_t first_letter = 'C';
constexpr uint8_t last_letter = 'Z';

bool has_letter(uint8_t l) { return l >= first_letter && l <= last_letter; }
bool has_number(uint32_t n) { return n != 0 && n != no_number; }

bool listed(const holder* h, const letter_settings_record& s) {
  // A non-root table with no flags is left out unless include_tables is set; root tables and
  // flagged tables are always listed.
  if (h->is_table() && !h->is_root_table() && h->flags == 0 && !s.include_tables) return false;
  if (h->is_free() && s.exclude_free) return false;
  return true;
}

// Orders the holders of one disk. Stable: equal holders keep their place in
// the region list. Descending reverses the key, never the rule that holders
// without letter or number, and holders that are not partitions, come last.
struct holder_order {
  const letter_settings_record& s;

  template <typename T>
  bool less(T a, T b) const {
    return s.descending ? b < a : a < b;
  }

  bool operator()(const holder* a, const holder* b) const {
    switch (s.sort_kind) {
      case LIST_SORT_BY_LETTER: {
        // Partitions come before every other holder in either direction. Then holders with a
        // letter (C to Z) or a real number come before those without, and two holders without one
        // compare equal, so stable_sort keeps their region order.
        if (a->is_partition() != b->is_partition()) return a->is_partition();
        uint32_t ka, kb;
        bool ha, hb;
        if (s.by_number) {
          ka = a->number(int(s.numbering_scheme));
          kb = b->number(int(s.numbering_scheme));
          ha = has_number(ka);
          hb = has_number(kb);
        } else {
          ka = a->letter(int(s.letter_scheme));
          kb = b->letter(int(s.letter_scheme));
          ha = has_letter(uint8_t(ka));
          hb = has_letter(uint8_t(kb));
        }
        if (ha != hb) return ha;
        return ha && less(ka, kb);
      }
      case LIST_SORT_BY_SEQUENCE: return less(a->sequence_index, b->sequence_index);
      case LIST_SORT_BY_FIRST_SECTOR: return less(a->first_sector, b->first_sector);
      case LIST_SORT_BY_SIZE:
        if (a->sector_count != b->sector_count) return less(a->sector_count, b->sector_count);
        return less(a->first_sector, b->first_sector);
      default: return false;
    }
  }
};

}  // namespace

letter_settings_record& letter_settings() {
  // Created on first call and shared by every caller from then on.
  static letter_settings_record record;
  return record;
}

holder* rebuild_ordered_list() {
  letter_settings_record& s = letter_settings();
  std::vector<holder*> all;
  std::vector<holder*> disk_holders;
  // A filter naming nothing (its computer or disk is gone) filters nothing.
  const bool by_computer = s.computer_filter != 0 && find_computer_by_id(s.computer_filter);
  const bool by_disk = s.disk_filter != 0 && find_disk_by_id(s.disk_filter);
  for (da_computer* c = next_computer(nullptr, nullptr); c; c = next_computer(c, nullptr)) {
    if (by_computer && c->id != s.computer_filter) continue;
    for (stddisk* d = c->first_disk; d; d = d->next_disk) {
      if (by_disk && d->id != s.disk_filter) continue;
      disk_holders.clear();
      for (holder* h = d->first_holder; h; h = h->next)
        if (listed(h, s)) disk_holders.push_back(h);
      std::stable_sort(disk_holders.begin(), disk_holders.end(), holder_order{s});
      all.insert(all.end(), disk_holders.begin(), disk_holders.end());
    }
  }
  // The last holder's link is set to null; an empty list leaves first null and length 0.
  for (size_t i = 0; i < all.size(); ++i) all[i]->next_ordered = i + 1 < all.size() ? all[i + 1] : nullptr;
  s.first = all.empty() ? nullptr : all.front();
  s.length = uint32_t(all.size());
  return s.first;
}
