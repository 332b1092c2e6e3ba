// A disk of an archive computer, built from the reader's disk record (or
// empty, for partitions the archive lists before any disk). It has no
// sectors of its own: its transfers fail but for a synchronize, and it is
// never opened for changes. The sectors the archive holds of it are the
// plain disk (arc_pln_disk), made on first request.
#pragma once

#include "engine/archive/archive_reader.h"
#include "engine/model/disk.h"

#include <cstdint>
#include <memory>

class arc_pln_disk;

class archive_disk : public stddisk {
 public:
  // An empty disk: no record, not valid.
  archive_disk();
  // From item index's disk record.
  archive_disk(uint32_t item_index, const archive_disk_record& record);
  ~archive_disk() override;

  bool raw_transfer(int operation, uint32_t first, void* buffer, uint32_t count, uint32_t& done) override;
  uint32_t position_in_computer() const override { return position; }
  bool is_live() const override { return has_record != 0; }

  // The plain disk of a valid disk, made on the first request through the
  // computer's reader; null when the reader gives no sectors.
  arc_pln_disk* plain_disk_of();

  uint8_t has_record = 0;
  uint8_t valid = 0;  // built from a disk record
  uint32_t item_index = 0;
  uint32_t position = 0;

 private:
  std::unique_ptr<arc_pln_disk> plain;
};

bool is_archive_disk(const stddisk* disk);
// The disk itself, or for an archive disk its plain disk (null when it has
// none): the device whose sectors stand for the disk's.
stddisk* sectors_of(stddisk* disk);
