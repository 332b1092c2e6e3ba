// The archive reader: an object supplied from outside the engine that
// describes a computer's disks and partitions as an archive holds them, and
// opens the sectors of an archived disk. No reader is part of this system;
// CMD_OPEN_ARCHIVE takes one from its caller. The records are kept in the
// form the reader exchanges with the engine: fixed-size, little-endian
// fields in this order.
#pragma once

#include "engine/resizer/partition_info.h"

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t archive_model_text_size = 64;

// One disk item of the archive.
struct archive_disk_record {
  uint32_t position;  // the disk's place among the computer's disks
  uint32_t last_sector;
  uint8_t sectors_per_track;
  uint8_t highest_head;
  uint8_t reserved[2];
  uint32_t highest_cylinder;
  uint32_t sector_size;
  uint8_t bios_number_valid;
  uint8_t bios_number;
  uint8_t reserved2[2];
  uint32_t bus_type;
  uint32_t adapter;
  uint32_t bus;
  uint32_t device;
  char model[archive_model_text_size];
  uint32_t has_record;  // nonzero: the archive holds the disk's own sectors
};
static_assert(sizeof(archive_disk_record) == 108);
static_assert(offsetof(archive_disk_record, model) == 40);

// One partition item of the archive, as its table entry described it.
struct archive_partition_record {
  uint8_t valid;
  uint8_t primary;
  uint8_t active;
  uint8_t reserved;
  uint32_t hidden_state;
  uint8_t type;
  uint8_t letters[8];  // under the letter schemes 0..7
  uint8_t reserved2[3];
  uint32_t numbers[3];  // under the numbering schemes 0..2
};
static_assert(sizeof(archive_partition_record) == 32);
static_assert(offsetof(archive_partition_record, numbers) == 20);

// What the archive holds about a partition's file system: the data mover's
// figures as they were when the archive was made (the partition's first
// sector and sector count among them), and the data the archive computer was
// created with.
struct archive_snapshot {
  partition_info info{};
  const void* data = nullptr;
};

// The sectors of one archived disk.
class archive_disk_reader {
 public:
  // The engine is done with the reader: flag 1 lets it go for good.
  virtual void release(uint32_t flag) = 0;
  // As stddisk::transfer: count sectors from first; done receives the
  // sectors passed.
  virtual bool transfer(int operation, uint32_t first, void* buffer, uint32_t count, uint32_t* done) = 0;

 protected:
  ~archive_disk_reader() = default;
};

class archive_reader {
 public:
  virtual void release(uint32_t flag) = 0;
  // 0 when the item's disk record was read.
  virtual uint32_t disk_record(uint32_t index, archive_disk_record& record) = 0;
  // The item's partition record and snapshot; an error code, 0 on success.
  virtual uint32_t partition_record(uint32_t index, archive_snapshot& snapshot, archive_partition_record& record) = 0;
  virtual uint32_t item_count() = 0;
  virtual bool is_disk(uint32_t index) = 0;
  // The sectors of the disk item, or null.
  virtual archive_disk_reader* open_disk(uint32_t index) = 0;

 protected:
  ~archive_reader() = default;
};
