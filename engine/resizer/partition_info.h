// The records the engine exchanges with the data mover: the options of a
// target file system and the description of one partition's file system.
// Both are plain data, cleared to zero before use (a value-initialised record
// is cleared).
//
// The parameters and figures that only file systems with structure have
// (none of which this system contains) carry no meaning of their own here:
// the format word, byte and value are the target's parameters (set by
// CMD_OPTION_FORMAT_WORD, _BYTE and _VALUE) and a partition's own values of
// them; the extra figures A to O, in the order of the record, are read by
// QUERY_INFO_EXTRA_FIGURE_A to _O. The raw-sector file system leaves them 0.
#pragma once

#include "engine/model/cancel_flag.h"

#include <cstdint>

class simpledisk;

// Called with (sectors done, sectors total) while a long operation runs.
using progress_function = void (*)(uint32_t done, uint32_t total);

// Sectors first..end - 1 of a partition's window (relative to its first
// sector) that a step of the data mover wrote; none while first >= end.
struct written_extent {
  uint32_t first = 0;
  uint32_t end = 0;
  bool empty() const { return first >= end; }
};

// Shown what a copy reads of its source, as it reads it and before any of
// the copy's writes can go over what it read: count sectors from first
// (counted from the source's first sector). A copy over its own sectors
// reads every sector of the source before a write reaches it, so that
// whoever needs to know what the source held (the way back of such a move)
// learns it from that one read. Called on the thread that reads.
class source_read_observer {
 public:
  virtual void source_read(uint32_t first, uint32_t count, const uint8_t* bytes) = 0;

 protected:
  ~source_read_observer() = default;
};

inline constexpr uint32_t fs_label_size = 64;
inline constexpr uint32_t fs_volume_id_size = 16;
inline constexpr uint32_t boot_location_count = 4;

// Options of a target file system.
struct fs_options {
  uint32_t target_kind = 0;  // 0: raw sectors
  uint8_t format_level = 0;  // above 1 the raw-sector file system refuses
  uint16_t format_word = 0;
  uint8_t format_byte = 0;
  // Cluster size in units of 16 bytes (CMD_OPTION_CLUSTER_BYTES).
  uint16_t cluster_size_16 = 0;
  uint8_t switch_a = 0;  // CMD_OPTION_SWITCH_A
  uint32_t format_value = 0;
  // The option bits a target is given (CMD_OPTION_BIT_1 to _3): which are
  // set, and of those which are on.
  uint32_t option_value_mask = 0;
  uint32_t option_set_mask = 0;
  uint8_t switch_b = 0;      // CMD_OPTION_SWITCH_B
  uint8_t minimum_size = 0;  // the new file system gets the smallest size
  uint8_t byte_extra = 0;
  uint8_t keep_label = 0;
  uint8_t label[fs_label_size] = {};
  // Subtracted from the first sector when a boot sector's hidden-sector
  // count is rewritten.
  uint32_t sector_offset = 0;
  uint8_t no_boot_repair = 0;
  progress_function progress = nullptr;  // null: no reports
  // Shown the source's sectors a copy reads (null: nobody).
  source_read_observer* source_reads = nullptr;
};

// One partition's file system as the data mover found it.
struct partition_info {
  simpledisk* device = nullptr;  // where the sectors are read and written
  uint32_t sector_size = 0;      // 0: the device's
  uint32_t first_sector = 0;     // QUERY_HOLDER_START
  uint32_t sector_count = 0;     // QUERY_HOLDER_SECTORS
  // Absolute sectors inside the partition that structures outside it refer
  // to; the first is the boot sector the disk's boot-manager record points
  // to. 0 = none.
  uint32_t boot_locations[boot_location_count] = {};
  const cancel_flag* cancel = nullptr;
  uint32_t kind = 0;               // file-system kind, QUERY_FS_KIND
  uint8_t detect = 0;              // opening tries the other kinds when this one fails
  const char* error = nullptr;     // error text; QUERY_INFO_ERROR_CODE and _TEXT
  uint32_t fs_figure = 0;          // QUERY_INFO_FS_FIGURE
  uint32_t size_in_sectors = 0;    // QUERY_INFO_SIZE_SECTORS
  uint32_t sectors_per_block = 0;  // QUERY_INFO_SECTORS_PER_BLOCK
  uint32_t block_count = 0;        // QUERY_INFO_BLOCK_COUNT
  uint32_t free_blocks = 0;        // QUERY_INFO_FREE_BLOCKS
  uint32_t format_word = 0;
  // Bit 0 selects FAT12 for kind 5; QUERY_INFO_OPTION_BIT_1 to _3 read the
  // others.
  uint32_t option_bits = 0;
  uint32_t extra_figure_a = 0;
  uint32_t format_byte = 0;
  uint32_t cluster_size_16 = 0;  // QUERY_INFO_CLUSTER_BYTES answers it times 16
  uint32_t extra_figure_b = 0;
  uint32_t extra_figure_c = 0;
  uint32_t extra_figure_d = 0;
  uint32_t format_value = 0;
  // 8-bit text in the OEM code page, or 32 UTF-16 units for NTFS;
  // QUERY_INFO_LABEL.
  uint8_t label[fs_label_size] = {};
  uint8_t volume_id[fs_volume_id_size] = {};  // QUERY_INFO_VOLUME_ID
  uint8_t checked = 0;                        // QUERY_INFO_CHECKED
  uint64_t wide_figure = 0;                   // QUERY_INFO_WIDE_HIGH and _LOW
  uint32_t reserved_blocks = 0;               // QUERY_INFO_RESERVED_BLOCKS
  uint32_t extra_figure_e = 0;
  uint32_t extra_figure_f = 0;
  uint32_t extra_figure_g = 0;
  uint32_t extra_figure_h = 0;
  uint32_t extra_figure_i = 0;
  uint32_t extra_figure_j = 0;
  uint32_t extra_figure_k = 0;
  uint32_t extra_figure_l = 0;
  uint32_t extra_figure_m = 0;
  uint32_t extra_figure_n = 0;
  uint32_t extra_figure_o = 0;
  // What the used-block map check adds to the last map entry.
  uint32_t data_offset = 0;

  void clear() { *this = partition_info{}; }
  bool operator==(const partition_info&) const = default;
};
