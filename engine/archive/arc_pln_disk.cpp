/*
 * Gives a plain disk its figures from an archive's disk record and its sectors from the archive's
 * disk reader, which it keeps until it is destroyed. Transfers go to the reader unchanged, and
 * read_tables walks the partition tables over them.
 */
#include "engine/archive/arc_pln_disk.h"

#include "engine/ptable/table_walk.h"

arc_pln_disk::arc_pln_disk(archive_disk_reader* reader, const archive_disk_record& record) : reader_(reader) {
  // A sector size that set_sector_size rejects falls back to 512.
  if (!set_sector_size(record.sector_size)) set_sector_size(512);
  last_sector = record.last_sector;
  geometry.sector = record.sectors_per_track;
  geometry.head = record.highest_head;
  geometry.cylinder = record.highest_cylinder;
  present = 1;
  exclusive = 0;
}

arc_pln_disk::~arc_pln_disk() {
  // The tables go first: nothing may read through the reader once it is
  // given back.
  destroy_tables();
  if (reader_) reader_->release(1);
  reader_ = nullptr;
}

bool arc_pln_disk::raw_transfer(int operation, uint32_t first, void* buffer, uint32_t count, uint32_t& done) {
  // done starts at the full count; the reader receives it by pointer and may overwrite it.
  done = count;
  if (!reader_) return false;
  return reader_->transfer(operation, first, buffer, count, &done);
}

void arc_pln_disk::read_tables() { walk_tables(this, WALK_READ_ONLY | WALK_NO_UNIQUE_ID, nullptr, nullptr, nullptr); }
