// The records the engine exchanges with the data mover: the options of a
// target file system and the description of one partition's file system.
// Both are plain data, cleared to zero before use (a value-initialised record
// is cleared).
//
// Figures that only file systems with structure have (none of which this
// system contains) keep the number of the engine query or command that reads
// or sets them as their name.
#pragma once

#include <cstdint>

#include "engine/ops/cancel_flag.h"

class simpledisk;

// Called with (sectors done, sectors total) while a long operation runs.
using progress_function = void (*)(uint32_t done, uint32_t total);

inline constexpr uint32_t fs_label_size = 64;
inline constexpr uint32_t fs_volume_id_size = 16;
inline constexpr uint32_t boot_location_count = 4;

// Options of a target file system.
struct fs_options {
  uint32_t target_kind = 0;   // 0: raw sectors
  uint8_t format_level = 0;   // above 1 the raw-sector file system refuses
  uint16_t value_cmd63 = 0;
  uint8_t byte_cmd64 = 0;
  uint16_t cluster_size_16 = 0;  // cluster size in units of 16 bytes (command 72)
  uint8_t byte_cmd62 = 0;
  uint32_t value_cmd66 = 0;
  uint32_t option_value_mask = 0;  // commands 68-70
  uint32_t option_set_mask = 0;
  uint8_t byte_cmd67 = 0;
  uint8_t minimum_size = 0;  // the new file system gets the smallest size
  uint8_t byte_extra = 0;
  uint8_t keep_label = 0;
  uint8_t label[fs_label_size] = {};
  // Subtracted from the first sector when a boot sector's hidden-sector
  // count is rewritten.
  uint32_t sector_offset = 0;
  uint8_t no_boot_repair = 0;
  progress_function progress = nullptr;  // null: no reports
};

// One partition's file system as the data mover found it.
struct partition_info {
  simpledisk* device = nullptr;  // where the sectors are read and written
  uint32_t sector_size = 0;      // 0: the device's
  uint32_t first_sector = 0;     // query 59
  uint32_t sector_count = 0;     // query 73
  // Absolute sectors inside the partition that structures outside it refer
  // to; the first is the boot sector the disk's boot-manager record points
  // to. 0 = none.
  uint32_t boot_locations[boot_location_count] = {};
  const cancel_flag* cancel = nullptr;
  uint32_t kind = 0;       // file-system kind, query 65
  uint8_t detect = 0;      // opening tries the other kinds when this one fails
  const char* error = nullptr;  // error text; queries 177 and 178
  uint32_t fs_figure = 0;        // query 181
  uint32_t size_in_sectors = 0;  // query 180
  uint32_t sectors_per_block = 0;  // query 61
  uint32_t block_count = 0;        // query 123
  uint32_t free_blocks = 0;        // query 125
  uint32_t figure_q63 = 0;
  uint32_t option_bits = 0;  // queries 68-70; bit 0 selects FAT12 for kind 5
  uint32_t figure_q169 = 0;
  uint32_t figure_q64 = 0;
  uint32_t cluster_size_16 = 0;  // query 72 answers it times 16
  uint32_t figure_q224 = 0;
  uint32_t figure_q185 = 0;
  uint32_t figure_q186 = 0;
  uint32_t figure_q66 = 0;
  // 8-bit text in the OEM code page, or 32 UTF-16 units for NTFS; query 39.
  uint8_t label[fs_label_size] = {};
  uint8_t volume_id[fs_volume_id_size] = {};  // query 227
  uint8_t checked = 0;                        // query 17
  uint64_t figure_q232 = 0;                   // queries 232 and 233
  uint32_t reserved_blocks = 0;               // query 124
  uint32_t figure_q187 = 0;
  uint32_t figure_q172 = 0;
  uint32_t figure_q142 = 0;
  uint32_t figure_q203 = 0;
  uint32_t figure_q204 = 0;
  uint32_t figure_q140 = 0;
  uint32_t figure_q141 = 0;
  uint32_t figure_q228 = 0;
  uint32_t figure_q171 = 0;
  uint32_t figure_q201 = 0;
  uint32_t figure_q225 = 0;
  // What the used-block map check adds to the last map entry.
  uint32_t data_offset = 0;

  void clear() { *this = partition_info{}; }
  bool operator==(const partition_info&) const = default;
};
