// A computer whose disks and partitions an archive describes: built from an
// archive reader, with an archive_disk per disk item and an archive_holder
// per partition item. It is not live: nothing on it is written, and the
// passes over the machine's disks leave it alone.
#pragma once

#include "engine/archive/archive_reader.h"
#include "engine/model/computer.h"

class holder;

class archive_computer : public da_computer {
 public:
  // Owns the reader from here on.
  explicit archive_computer(archive_reader* reader);
  // The disks go first (they give their disk readers back), then the
  // reader is released with 1.
  ~archive_computer() override;

  bool is_live() const override { return false; }
  archive_reader* reader() const { return reader_; }

 private:
  archive_reader* reader_;
};

// A new archive computer over the reader (owned from here on even when
// null is returned), at the end of the engine's computer list, its disks and
// partitions built from the reader's items; data goes into every
// partition's snapshot. Null without a reader or when memory runs out.
archive_computer* create_archive_computer(archive_reader* reader, const void* data);

bool is_archive_computer(const da_computer* computer);
// The reader of an archive computer, or of the computer of an archive
// holder; null for anything else.
archive_reader* archive_reader_of(const da_computer* computer);
archive_reader* archive_reader_of_holder(const holder* h);
