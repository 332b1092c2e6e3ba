// The engine's record of one partition, kept in the partition holder's info
// slot: the data mover's description of its file system followed by what the
// engine adds (the detail record it came from, its own target options, its
// letters). Other owners of the slot may keep a plain partition_info there;
// record_of tells the two apart by the slot's deleter.
#pragma once

#include "engine/resizer/partition_info.h"

#include <cstdint>
#include <memory>

class holder;
struct fs_detail;

struct partition_record : partition_info {
  fs_detail* detail = nullptr;   // the detail record whose figures these are
  fs_options options{};          // its label and keep-label switch above all
  uint8_t past_fat16_limit = 0;  // CMD_OP_PAST_FAT16_LIMIT
  uint8_t type_byte = 0;
  // The disk's boot-manager record points into this partition (recorded at
  // analysis).
  uint8_t boot_manager = 0;
  uint32_t tag = 0;  // CMD_SET_HOLDER_TAG
  uint8_t archive_source = 0;
  uint8_t os_letter = 0;  // 'C'..'Z', 0 = none
  // The letter the operating system gives disagrees with what it does with
  // partitions of this kind and visibility.
  uint8_t letter_pending = 0;
  uint8_t holder_byte = 0;  // given by CMD_OP_USE_SOURCE
};

// The holder's engine record; null when it has none or keeps a plain
// partition_info.
partition_record* record_of(holder* h);
// The holder's partition_info of whichever owner; null when it has none.
partition_info* info_of(holder* h);

// Hands the record to the holder (a partition: others have no slot and the
// record is destroyed). A holder that already has one keeps it.
void attach_record(holder* h, std::unique_ptr<partition_record> record);
