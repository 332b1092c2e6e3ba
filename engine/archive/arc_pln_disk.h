// The sectors an archive holds of one disk, read through the archive's disk
// reader, with the partition tables read from them. It belongs to its
// archive disk, in no computer's disk list, and is read only.
#pragma once

#include "engine/archive/archive_reader.h"
#include "engine/model/disk.h"

class arc_pln_disk : public plain_disk {
 public:
  // Owns the reader from here on; geometry and last sector from the record.
  arc_pln_disk(archive_disk_reader* reader, const archive_disk_record& record);
  // Gives the reader back (release with 1): the last use of it.
  ~arc_pln_disk() override;

  bool raw_transfer(int operation, uint32_t first, void* buffer, uint32_t count, uint32_t& done) override;

  // Builds the table tree: a read-only walk that gives no unique ids.
  void read_tables();

 private:
  archive_disk_reader* reader_;
};
