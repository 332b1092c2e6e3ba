#include "engine/model/layout_steps.h"

#include "engine/model/computer.h"
#include "engine/model/disk.h"
#include "engine/model/holder.h"
#include "engine/model/holder_fwd.h"
#include "engine/ptable/relayout.h"
#include "engine/ptable/table_walk.h"
#include "engine/ptable/tree_order.h"

namespace {

bool has_both_trees(stddisk* disk) {
  table_holder** saved = disk->saved_root_table_slot();
  return disk->root_table() && saved && *saved;
}

void destroy_baseline(stddisk* disk) {
  table_holder** saved = disk->saved_root_table_slot();
  if (!saved || !*saved) return;
  destroy_holder_tree(*saved);
  *saved = nullptr;
}

template <typename Fn>
void for_each_computer(Fn fn) {
  for (da_computer* c = next_computer(nullptr, nullptr); c; c = next_computer(c, nullptr)) fn(c);
}

// A layout of tables just read from the disk, or copied from their saved
// copies, brings their entries into the engine's form (an extended entry's
// CHS fields, an empty EBR taken out of the chain), which marks them
// changed. That is the model's reading of the disk, not a change anyone
// asked for: such a table is written only once a command changes it. A
// table whose write failed is still changed: the disk never got it.
void take_tables_as_on_disk(stddisk* disk) {
  visit_tree_tables(disk, [](table_holder* t) { t->set_dirty(t->unwritten != 0); });
}

void take_tables_as_on_disk(da_computer* computer) {
  for (stddisk* d = computer->first_disk; d; d = d->next_disk)
    if (d->present) take_tables_as_on_disk(d);
}

// The tables are on the disk as they are now: how far each chain's logical
// partitions reach is taken again at the next layout.
void forget_logical_ends(stddisk* disk) {
  visit_tree_tables(disk, [](table_holder* t) { t->logical_end_taken = 0; });
}

}  // namespace

void take_baseline(stddisk* disk) {
  if (!disk) return;
  disk->save_flag_pair();
  table_holder** saved = disk->saved_root_table_slot();
  if (!disk->root_table() || !saved || *saved) return;
  *saved = copy_table_tree(disk, disk, disk->root_table_slot());
}

void rebuild_free_region_copies(da_computer* computer) {
  if (!computer) return;
  for (stddisk* d = computer->first_disk; d; d = d->next_disk) {
    destroy_holder_list(d->first_free_copy);
    d->first_free_copy = d->last_free_copy = nullptr;
    for (holder* h = d->first_holder; h; h = h->next) {
      if (!h->is_free()) continue;
      append_region(d->first_free_copy, d->last_free_copy,
                    new holder(d, h->first_sector, h->sector_count, h->slot, nullptr));
    }
  }
}

void first_layout(da_computer* computer) {
  if (!computer) return;
  relayout_disk(computer, RELAYOUT_READ_ONLY, nullptr);
  if (computer->status == COMPUTER_STATUS_OK) computer->attach_volumes();
  for (stddisk* d = computer->first_disk; d; d = d->next_disk)
    if (d->present) take_baseline(d);
  relayout_computer(computer, true);
  take_tables_as_on_disk(computer);
  rebuild_free_region_copies(computer);
}

void lay_out_tables_read_again(stddisk* disk) {
  da_computer* computer = disk ? disk->computer : nullptr;
  if (!computer) return;
  take_baseline(disk);
  relayout_computer(computer, true);
  take_tables_as_on_disk(disk);
  rebuild_free_region_copies(computer);
}

void commit_baseline() {
  for_each_computer([](da_computer* c) {
    for (stddisk* d = c->first_disk; d; d = d->next_disk) {
      if (!d->present || !has_both_trees(d)) continue;
      d->release_tables();
      destroy_baseline(d);
      take_baseline(d);
      forget_logical_ends(d);
    }
    relayout_computer(c, true);
    rebuild_free_region_copies(c);
  });
}

void revert_to_baseline() {
  for_each_computer([](da_computer* c) {
    for (stddisk* d = c->first_disk; d; d = d->next_disk) {
      if (!d->present) continue;
      d->restore_flag_pair();
      if (!has_both_trees(d)) continue;
      d->destroy_tables();
      d->set_root_table(copy_table_tree(d, d, d->saved_root_table_slot()));
    }
    relayout_computer(c, true);
    take_tables_as_on_disk(c);
    rebuild_free_region_copies(c);
  });
}
