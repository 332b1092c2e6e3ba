#include "engine/model/computer.h"

#include "engine/model/disk.h"
#include "engine/model/holder.h"

namespace {
uint32_t computer_id_counter = 0;
}  // namespace

da_computer::da_computer() : id(computer_id_counter++) {}

da_computer::~da_computer() {
  // The table trees first: their holders are also in the disks' region lists.
  for (stddisk* disk = first_disk; disk; disk = disk->next_disk) {
    disk->destroy_tables();
    if (table_holder** saved = disk->saved_root_table_slot(); saved && *saved) {
      destroy_holder_tree(*saved);
      *saved = nullptr;
    }
  }
  destroy_all_disks();
}

void da_computer::append_disk(stddisk* disk) {
  disk->computer = this;
  disk->next_disk = nullptr;
  disk->prev_disk = last_disk;
  if (last_disk)
    last_disk->next_disk = disk;
  else
    first_disk = disk;
  last_disk = disk;
}

void da_computer::insert_disk_after(stddisk* after, stddisk* disk) {
  if (!after) {
    disk->computer = this;
    disk->prev_disk = nullptr;
    disk->next_disk = first_disk;
    if (first_disk)
      first_disk->prev_disk = disk;
    else
      last_disk = disk;
    first_disk = disk;
    return;
  }
  if (after == last_disk) {
    append_disk(disk);
    return;
  }
  disk->computer = this;
  disk->prev_disk = after;
  disk->next_disk = after->next_disk;
  after->next_disk->prev_disk = disk;
  after->next_disk = disk;
}

void da_computer::unlink_disk(stddisk* disk) {
  if (!disk || disk->computer != this || (disk->prev_disk == nullptr && first_disk != disk)) return;
  if (disk->prev_disk)
    disk->prev_disk->next_disk = disk->next_disk;
  else
    first_disk = disk->next_disk;
  if (disk->next_disk)
    disk->next_disk->prev_disk = disk->prev_disk;
  else
    last_disk = disk->prev_disk;
  disk->next_disk = disk->prev_disk = nullptr;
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
