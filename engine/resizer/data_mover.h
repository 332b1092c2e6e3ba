// The data mover's interface to the engine: whole-partition work on file
// systems. Every entry point answers null for success or a static error text
// (error.h); no exception leaves it. Only data_mover_run throws, for callers
// inside the data mover.
#pragma once

#include "engine/local/frimlok.h"
#include "engine/resizer/partition_info.h"

#include <cstdint>

class simpledisk;

namespace resizer {

class bit_array;
class packed_array;
class pipeline_lock;

// The steps of data_mover_run, carried out in the order of the bits.
enum : uint32_t {
  MOVER_OPEN = 0x1,          // open the source
  MOVER_CHECK = 0x2,         // check it
  MOVER_CHECK_REPAIR = 0x4,  // repairs allowed; mark it checked
  MOVER_CHECK_SWITCH = 0x8,  // passed to the check
  MOVER_FROM_SOURCE = 0x10,  // make the target object from the source
  MOVER_SET_LABEL = 0x20,
  MOVER_PREPARE_TARGET = 0x40,   // make and prepare the target file system
  MOVER_WIPE = 0x80,             // wipe the target
  MOVER_COPY = 0x100,            // copy the data into the target
  MOVER_BACKUP = 0x200,          // back the source up through a snapshot
  MOVER_REPAIR_BOOT = 0x400,     // repair the source's boot sector
  MOVER_USED_BLOCK_MAP = 0x800,  // build the used-block map
  MOVER_PREPARE_SNAPSHOT = 0x1000,
};

// The flags of the wrappers below.
enum : uint32_t {
  FLAGS_PROBE_PARTITION = MOVER_OPEN | MOVER_CHECK,                                                          // 3
  FLAGS_PROBE_AND_MARK = MOVER_OPEN | MOVER_CHECK | MOVER_CHECK_REPAIR,                                      // 7
  FLAGS_LAYOUT_NEW = MOVER_PREPARE_TARGET,                                                                   // 64
  FLAGS_LAYOUT_MOVE = MOVER_PREPARE_TARGET | MOVER_FROM_SOURCE,                                              // 80
  FLAGS_FORMAT_NEW = MOVER_PREPARE_TARGET | MOVER_WIPE,                                                      // 192
  FLAGS_COPY_PARTITION = MOVER_OPEN | MOVER_CHECK | MOVER_CHECK_REPAIR | MOVER_PREPARE_TARGET | MOVER_COPY,  // 327
  FLAGS_SET_LABEL = MOVER_OPEN | MOVER_SET_LABEL,                                                            // 33
  FLAGS_PROBE_SNAPSHOT = MOVER_OPEN | MOVER_CHECK_REPAIR | MOVER_PREPARE_SNAPSHOT,                           // 0x1005
};

// What the snapshot steps of data_mover_run work with; each may be null when
// its step is not asked for.
struct snapshot_params {
  simpledisk* device = nullptr;       // MOVER_BACKUP: where the backup goes
  pipeline_lock* lock = nullptr;      // MOVER_BACKUP: held around each read
  packed_array* block_map = nullptr;  // MOVER_USED_BLOCK_MAP
  bit_array* used_blocks = nullptr;   // MOVER_USED_BLOCK_MAP
  uint32_t* block_count = nullptr;    // MOVER_USED_BLOCK_MAP: out, the map's blocks
};

// The driver. options may be null (cleared options). partly_written (may be
// null) is set when a failing step had already changed the target; written
// (may be null) receives the sectors of the target that the wipe or copy
// wrote, whether it failed or not, so that a caller can undo them. Throws.
void data_mover_run(uint32_t flags, const fs_options* options, partition_info& source, partition_info& result,
                    uint8_t* partly_written, const snapshot_params* snapshot = nullptr,
                    written_extent* written = nullptr);

// data_mover_run with every failure turned into its error text. A label
// change that needs a copy is answered by a copy (flags 327) when
// MOVER_SET_LABEL was asked for.
const char* data_mover_call(uint32_t flags, const fs_options* options, partition_info& source, partition_info& result,
                            uint8_t* partly_written, written_extent* written = nullptr);

// Runs flags over the partition info describes and stores what was found in
// info, an error text included. A cancel leaves info untouched.
const char* data_mover_probe(uint32_t flags, partition_info& info);

// Probes the partition of a detail record through a snapshot of its mounted
// volume, into result. The result describes the partition (its device and
// first sector), not the snapshot, which is gone when this returns.
const char* data_mover_probe_snapshot(const partition_info& detail_info, partition_info& result, fk_handle volume);

// --- the engine's wrappers ---
const char* probe_partition(partition_info& info);  // open and check read-only
const char* probe_and_mark(partition_info& info);   // open, check, mark checked
const char* layout_new(const fs_options* options, partition_info& source, partition_info& result,
                       uint8_t* partly_written);
const char* layout_move(const fs_options* options, partition_info& source, partition_info& result,
                        uint8_t* partly_written);
const char* format_new(const fs_options* options, partition_info& source, partition_info& result,
                       uint8_t* partly_written, written_extent* written = nullptr);
const char* copy_partition(const fs_options* options, partition_info& source, partition_info& result,
                           uint8_t* partly_written, written_extent* written = nullptr);
const char* set_label(const fs_options* options, partition_info& source, partition_info& result,
                      uint8_t* partly_written);

}  // namespace resizer
