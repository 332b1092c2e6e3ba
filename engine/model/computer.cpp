#include "engine/model/computer.h"

#include "engine/model/disk.h"
#include "engine/model/holder.h"
#include "engine/model/linked_list.h"
#include "engine/ptable/ordered_list.h"

namespace {

uint32_t computer_id_counter = 0;

// The global list. Plain pointers: it is in place before any static
// constructor that could build a computer runs.
da_computer* first_in_list = nullptr;
da_computer* last_in_list = nullptr;

void link_computer(da_computer* c) {
  linked_list::append<&da_computer::next, &da_computer::prev>(first_in_list, last_in_list, c);
}

void unlink_computer(da_computer* c) {
  linked_list::unlink<&da_computer::next, &da_computer::prev>(first_in_list, last_in_list, c);
}

}  // namespace

da_computer::da_computer() : id(computer_id_counter++) { link_computer(this); }

da_computer::~da_computer() {
  // Out of the list first: nothing that walks the computers while the disks
  // go may reach this one half torn down.
  unlink_computer(this);
  // The table trees first: their holders are also in the disks' region lists.
  for (stddisk* disk = first_disk; disk; disk = disk->next_disk) {
    disk->destroy_tables();
    if (table_holder** saved = disk->saved_root_table_slot(); saved && *saved) {
      destroy_holder_tree(*saved);
      *saved = nullptr;
    }
  }
  destroy_all_disks();
  rebuild_ordered_list();
}

void da_computer::append_disk(stddisk* disk) {
  disk->computer = this;
  linked_list::append<&stddisk::next_disk, &stddisk::prev_disk>(first_disk, last_disk, disk);
}

void da_computer::insert_disk_after(stddisk* after, stddisk* disk) {
  disk->computer = this;
  linked_list::insert_after<&stddisk::next_disk, &stddisk::prev_disk>(first_disk, last_disk, after, disk);
}

void da_computer::unlink_disk(stddisk* disk) {
  if (!disk || disk->computer != this || (disk->prev_disk == nullptr && first_disk != disk)) return;
  linked_list::unlink<&stddisk::next_disk, &stddisk::prev_disk>(first_disk, last_disk, disk);
  // The ordered list may link holders of this disk, which is about to go.
  rebuild_ordered_list();
}

void da_computer::destroy_all_disks() {
  while (stddisk* disk = first_disk) {
    unlink_disk(disk);
    delete disk;
  }
}

uint32_t da_computer::disk_count() const {
  uint32_t n = 0;
  for (const stddisk* d = first_disk; d; d = d->next_disk) ++n;
  return n;
}

stddisk* da_computer::disk_at(uint32_t n) const {
  if (n == 0) return nullptr;
  stddisk* d = first_disk;
  while (d && --n) d = d->next_disk;
  return d;
}

uint32_t da_computer::position_of(const stddisk* disk) const {
  uint32_t n = 1;
  for (const stddisk* d = first_disk; d; d = d->next_disk, ++n)
    if (d == disk) return n;
  return 0;
}

// ---------------------------------------------------------------- the global list

da_computer* next_computer(const da_computer* after, computer_filter_fn filter) {
  da_computer* c = after ? after->next : first_in_list;
  while (c && filter && !filter(c)) c = c->next;
  return c;
}

da_computer* find_computer_by_id(uint32_t id) {
  for (da_computer* c = first_in_list; c; c = c->next)
    if (c->id == id) return c;
  return nullptr;
}

void destroy_computers(computer_filter_fn filter) {
  da_computer* c = next_computer(nullptr, filter);
  while (c) {
    da_computer* following = next_computer(c, filter);
    delete c;
    c = following;
  }
}

da_computer* computer_that_can_create() {
  for (da_computer* c = first_in_list; c; c = c->next)
    if (c->can_create) return c;
  return nullptr;
}

void save_free_letter_masks() {
  for (da_computer* c = first_in_list; c; c = c->next) c->saved_free_letters = c->free_letters;
}

void restore_free_letter_masks() {
  for (da_computer* c = first_in_list; c; c = c->next) c->free_letters = c->saved_free_letters;
}
