/*
 * Re-reads every present disk of a live computer and rederives what depends on its tables. For
 * each disk, walk_and_number rebuilds the region list through the table walker and numbers the
 * partitions, then free regions and summary flags are added. Letters are assigned only after every
 * disk is done, then the ordered list is rebuilt, whose letter and number sorts read these values.
 */
#include "engine/ptable/relayout.h"

#include "engine/model/computer.h"
#include "engine/model/disk.h"
#include "engine/model/holder.h"
#include "engine/ptable/free_regions.h"
#include "engine/ptable/letters.h"
#include "engine/ptable/ordered_list.h"
#include "engine/ptable/partition_types.h"
#include "engine/ptable/table_walk.h"

namespace {

// Built afresh for each disk, so every counter restarts at 1 per disk; last_table marks the first
// entry walked in each table.
struct numbering {
  uint32_t counters[numbering_scheme_count] = {1, 1, 1};
  uint32_t sequence = 0;
  const table_holder* last_table = nullptr;
};

// current is null for a partition the walk left out (its first sector lies
// past the 32-bit sector numbers): it takes up its number all the same, so
// that the partitions after it keep the numbers the disk's other readers
// give them.
void number_entry(table_walker& w, holder* current, numbering& n) {
  if (current) current->sequence_index = n.sequence++;
  if (is_extended_type(w.type) || !w.table) return;
  if (current) current->reset_letters();
  auto take_number = [&](int scheme) {
    if (current)
      current->take_next_number(scheme, n.counters);
    else
      ++n.counters[scheme];
  };
  const uint32_t hidden = current ? current->hidden_state() : w.table->slots[w.slot].hidden_state;
  const bool counted = hidden != HIDDEN_BY_ZERO_TYPE;
  if (w.table->is_root_table()) {
    if (current) current->set_number(0, uint32_t(w.slot) + 1);
    if (counted) {
      take_number(1);
      take_number(2);
    }
    return;
  }
  // Under scheme 0, logical partitions count on from at least first_logical_number whatever the
  // primaries took, while root entries take slot + 1 (1 to 4) without touching that counter.
  if (n.counters[0] < first_logical_number) n.counters[0] = first_logical_number;
  take_number(0);
  // Under schemes 1 and 2, a nested table gives a number only through the first entry walked in
  // it, and only when that entry is counted and its nest level is 0. An uncounted first entry
  // still uses up the turn.
  const bool first_in_table = n.last_table != w.table;
  n.last_table = w.table;
  if (counted && first_in_table) {
    if (w.nest_a == 0) take_number(1);
    if (w.nest_b == 0) take_number(2);
  }
}

// Rebuilds one disk's region list from its tree and numbers its partitions;
// false when a table write failed.
bool walk_and_number(stddisk* d, uint32_t walk_mode) {
  d->release_tables();
  numbering n;
  table_walker w;
  table_walker_init(w, d, walk_mode, nullptr);
  // A step that reports true before any entry ends with nothing to number, and this counts as
  // success.
  if (table_walker_step(w)) return true;
  do {
    holder** current = table_walker_current(w);
    if (w.type != 0) number_entry(w, *current, n);
  } while (table_walker_advance(w, nullptr, nullptr) && !table_walker_step(w));
  return !w.write_failed;
}

}  // namespace

bool relayout_disk(da_computer* computer, uint32_t mode, stddisk* disk) {
  if (!computer || !computer->is_live()) {
    rebuild_ordered_list();
    return false;
  }
  computer->can_create = 0;
  bool written = true;
  for (stddisk* d = computer->first_disk; d; d = d->next_disk) {
    if (!d->present) continue;
    // READ_ONLY goes to every disk and WRITE only to the named disk. COLLAPSE goes to the named
    // disk, or to every disk when none is named. For example, WRITE|COLLAPSE with a null disk
    // collapses every disk and writes none.
    uint32_t walk_mode = mode & RELAYOUT_READ_ONLY;
    if (d == disk)
      walk_mode |= mode & (RELAYOUT_COLLAPSE | RELAYOUT_WRITE);
    else if (!disk)
      walk_mode |= mode & RELAYOUT_COLLAPSE;
    if (!walk_and_number(d, walk_mode)) written = false;
    set_summary_flags(d, add_free_regions(d));
    if (d->has_empty_entry() || d->has_free_slot()) computer->can_create = 1;
  }
  assign_walk_letters(computer);
  assign_pass_letters(computer);
  assign_os_letters(computer);
  rebuild_ordered_list();
  return written;
}

bool relayout_with_flags(da_computer* computer, bool write, stddisk* disk, bool collapse) {
  return relayout_disk(computer,
                       (write ? uint32_t(RELAYOUT_WRITE) : 0u) | (collapse ? uint32_t(RELAYOUT_COLLAPSE) : 0u), disk);
}

bool relayout_computer(da_computer* computer, bool collapse) {
  return relayout_disk(computer, collapse ? uint32_t(RELAYOUT_COLLAPSE) : 0u, nullptr);
}
