#include "engine/archive/archive_disk.h"

#include "engine/archive/arc_pln_disk.h"
#include "engine/archive/archive_computer.h"
#include "engine/model/callbacks.h"

#include <cstring>

archive_disk::archive_disk() {
  // Nothing of it can be changed, and no pass reads it: its sectors, if the
  // archive holds them, are the plain disk's.
  exclusive = 0;
  present = 0;
}

archive_disk::archive_disk(uint32_t index, const archive_disk_record& record) : archive_disk() {
  valid = 1;
  has_record = record.has_record != 0;
  item_index = index;
  position = record.position;
  last_sector = record.last_sector;
  if (!set_sector_size(record.sector_size)) set_sector_size(512);
  set_geometry(record.sectors_per_track, record.highest_head);
  bios_number_valid = record.bios_number_valid;
  bios_number = record.bios_number;
  set_interface(record.bus_type, record.adapter, record.bus, record.device);
  set_model(record.model, strnlen(record.model, sizeof record.model));
}

archive_disk::~archive_disk() = default;

bool archive_disk::raw_transfer(int operation, uint32_t, void*, uint32_t, uint32_t&) { return operation == IO_SYNC; }

arc_pln_disk* archive_disk::plain_disk_of() {
  if (plain || !valid) return plain.get();
  archive_reader* reader = archive_reader_of(computer);
  if (!reader) return nullptr;
  archive_disk_record record{};
  if (reader->disk_record(item_index, record) != 0) return nullptr;
  archive_disk_reader* sectors = reader->open_disk(item_index);
  if (!sectors) return nullptr;
  // The plain disk keeps the disk reader for its later transfers and gives
  // it back only when it goes itself.
  plain = std::make_unique<arc_pln_disk>(sectors, record);
  plain->read_tables();
  return plain.get();
}

bool is_archive_disk(const stddisk* disk) { return dynamic_cast<const archive_disk*>(disk) != nullptr; }

stddisk* sectors_of(stddisk* disk) {
  auto* archived = dynamic_cast<archive_disk*>(disk);
  return archived ? archived->plain_disk_of() : disk;
}
