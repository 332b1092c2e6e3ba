// The archive writer of a batch run (CMD_BATCH_RUN): the engine hands it the
// marked disks and partitions one by one, and the writer stores them where
// it will. The run owns the writer and destroys it at its end. No writer is
// part of this system; what it writes is its own.
#pragma once

#include "engine/model/cancel_flag.h"
#include "engine/model/disk_services.h"
#include "engine/model/holder.h"
#include "engine/resizer/partition_info.h"

#include <cstdint>

class stddisk;

// What a client hands the batch with CMD_BATCH_DATA. The batch state owns it
// until it is replaced, reset or handed to the writer of a run.
class batch_data {
 public:
  virtual ~batch_data() = default;
};

inline constexpr uint32_t batch_model_text_size = 64;  // at most 63 characters and a 0

// A disk as the writer is told about it.
struct batch_disk_record {
  const char16_t* system_name = nullptr;  // the disk's, valid during the call
  uint32_t sector_size = 0;
  uint32_t cylinders = 0;
  uint32_t heads = 0;
  uint32_t sectors_per_track = 0;
  uint8_t bios_known = 0;
  uint8_t bios_number = 0;
  uint32_t bus_type = 0;
  uint32_t adapter = 0;
  uint32_t bus = 0;
  uint32_t device = 0;
  char model[batch_model_text_size] = {};
};

// A partition as the writer is told about it beside its file system's
// figures.
struct batch_partition_record {
  uint8_t active = 0;
  uint32_t hidden_state = HIDDEN_VISIBLE;
  uint32_t kind = 0;
  uint8_t type = 0;
  uint8_t letters[letter_scheme_count] = {};
  uint32_t numbers[numbering_scheme_count] = {};
  uint8_t check_needed = 0;  // its figures are not checked
};

class archive_writer {
 public:
  virtual ~archive_writer() = default;

  // The batch data of the run, when there is any; the writer owns it then.
  virtual void take_batch_data(batch_data* data) = 0;
  // One disk: its record, the sector ranges of it that belong to the batch,
  // the cancel flag and the progress report; is_batch_disk: it is the disk of
  // the batch's own holder. Null or an error text (error.h).
  virtual const char* write_disk(const batch_disk_record& record, stddisk* disk, const sector_range* ranges,
                                 uint32_t range_count, const cancel_flag* cancel, progress_function progress,
                                 bool is_batch_disk) = 0;
  // One partition read through the engine (volume: the library's handle of
  // its volume, or null).
  virtual const char* write_partition(void* volume, const partition_info& info, const batch_partition_record& record,
                                      progress_function progress, bool is_batch_disk) = 0;
  // One partition whose volume is mounted and in use: the writer reads it
  // its own way.
  virtual const char* write_live_partition(const partition_info& info, const batch_partition_record& record,
                                           progress_function progress, bool is_batch_disk) = 0;
  // The run ended without an error.
  virtual void finish() = 0;
};
