/*
 * Builds an archive computer from an archive reader's items, in item order. A disk item makes an
 * archive_disk placed by its position. A partition item makes an archive_holder on the latest disk
 * made. The computer owns the reader and releases it only after its disks are destroyed. The
 * lookup functions reach the reader from a computer or a holder through dynamic_cast.
 */
#include "engine/archive/archive_computer.h"

#include "engine/archive/archive_disk.h"
#include "engine/archive/archive_holder.h"
#include "engine/model/holder.h"

#include <new>

namespace {

// The disk after which a disk at position goes: the last one whose position
// is not greater.
stddisk* insert_point(const da_computer& computer, uint32_t position) {
  // The whole list is walked, so the new disk goes after every disk of equal position. The result
  // is null when no disk's position is at most position.
  stddisk* after = nullptr;
  for (stddisk* d = computer.first_disk; d; d = d->next_disk)
    if (d->position_in_computer() <= position) after = d;
  return after;
}

void add_disk_item(archive_computer& computer, archive_reader& reader, uint32_t index, archive_disk*& latest) {
  archive_disk_record record{};
  archive_disk* disk = nullptr;
  // A disk item whose record cannot be read still gets an empty disk with position 0, so the
  // partitions after it attach to it.
  if (reader.disk_record(index, record) == 0)
    disk = new (std::nothrow) archive_disk(index, record);
  else
    disk = new (std::nothrow) archive_disk();
  // When memory runs out the item is dropped and latest keeps the earlier disk, so the following
  // partitions go to that disk.
  if (!disk) return;
  computer.insert_disk_after(insert_point(computer, disk->position), disk);
  latest = disk;
}

void add_partition_item(archive_computer& computer, archive_reader& reader, uint32_t index, const void* data,
                        archive_disk*& latest) {
  // Partitions listed before any disk get one empty disk, appended at the end and shared by them
  // until a disk item comes.
  if (!latest) {
    latest = new (std::nothrow) archive_disk();
    if (!latest) return;
    computer.append_disk(latest);
  }
  auto* h = new (std::nothrow) archive_holder(latest, reader, index, data);
  // A holder that cannot be allocated is skipped.
  if (h) append_region(latest->first_holder, latest->last_holder, h);
}

}  // namespace

archive_computer::archive_computer(archive_reader* reader) : reader_(reader) {}

archive_computer::~archive_computer() {
  // The disks give their disk readers back before the archive reader goes.
  destroy_all_disks();
  if (reader_) reader_->release(1);
  reader_ = nullptr;
}

archive_computer* create_archive_computer(archive_reader* reader, const void* data) {
  if (!reader) return nullptr;
  auto* computer = new (std::nothrow) archive_computer(reader);
  if (!computer) {
    // The reader is released here as well, because ownership passed to this function on the call.
    reader->release(1);
    return nullptr;
  }
  const uint32_t items = reader->item_count();
  archive_disk* latest = nullptr;
  for (uint32_t i = 0; i < items; ++i) {
    if (reader->is_disk(i))
      add_disk_item(*computer, *reader, i, latest);
    else
      add_partition_item(*computer, *reader, i, data, latest);
  }
  return computer;
}

bool is_archive_computer(const da_computer* computer) {
  return dynamic_cast<const archive_computer*>(computer) != nullptr;
}

archive_reader* archive_reader_of(const da_computer* computer) {
  const auto* archive = dynamic_cast<const archive_computer*>(computer);
  return archive ? archive->reader() : nullptr;
}

archive_reader* archive_reader_of_holder(const holder* h) {
  // The holder must be an archive holder with a disk; that disk's computer then decides.
  return is_archive_holder(h) && h->disk ? archive_reader_of(h->disk->computer) : nullptr;
}
