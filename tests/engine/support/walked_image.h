// A drive over a partitioned image with its tables walked, and the engine's
// view of the tables in the shape sfdisk -J prints them.
#pragma once

#include "engine/local/disk_w.h"
#include "engine/model/holder.h"
#include "engine/ptable/relayout.h"
#include "engine/support/image_files.h"
#include "engine/support/sfdisk_images.h"

#include <cstdint>
#include <string>

// Two primaries, an extended partition that ends with its last logical
// partition, and three logicals; every EBR 2048 sectors before its partition.
// A FAT16 file system fits partitions 1 and 5.
extern const char* const standard_layout;

// Primaries and the MBR's extended entry by slot, logicals by their number.
sfdisk_table engine_view(stddisk* disk);
std::string describe(const sfdisk_table& t);

// The drive of one image (options as in FRIMLOK_DISKS), its tables walked as
// the re-layout walks them (first_mode: the relayout mode of the first walk).
struct walked_image {
  explicit walked_image(const std::string& path, const std::string& options = "",
                        uint32_t first_mode = RELAYOUT_COLLAPSE);
  bool layout(uint32_t mode);
  // Marks every table of the tree dirty and writes them all.
  bool rewrite_all();
  // The partition with that number (scheme 0), from the region list.
  partition_holder* partition(uint32_t number) const;

  local_drives drives;
  disk_w* disk = nullptr;
};
