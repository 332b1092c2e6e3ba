/*
 * Chooses a sector's view by a fixed order of byte tests, then asks the disk's region list whether
 * a partition starts there. qv_partitionStartsAt supplies that answer by walking the list, with a
 * cap on its length.
 */
#include "editor/app/view_detection.h"

#include "common/little_endian.h"
#include "editor/app/view_kinds.h"
#include "engine/model/disk.h"
#include "engine/model/holder.h"
#include "engine/ptable/mbr.h"

#include <cstring>

namespace {

// Compares only strlen(name) bytes, with no terminator, so "FAT" matches "FAT16" and "FAT32".
bool namedAt(const uint8_t* sector, uint32_t offset, const char* name) {
  return std::memcmp(sector + offset, name, std::strlen(name)) == 0;
}

// No region list is longer than this; a damaged one ends the walk.
constexpr int max_regions_walked = 100000;

}  // namespace

int qv_detectView(const uint8_t* sector, uint32_t size, bool tableJump,
                  const std::function<bool()>& partitionStartsHere) {
  if (!sector || size < table_sector_size) return VIEW_HEX;
  if (read_le16(sector + table_signature_offset) != table_signature) return VIEW_HEX;
  if (tableJump) return VIEW_PARTITION_TABLE;
  // The HPFS test comes before the FAT tests.
  if (namedAt(sector, fat16_fs_type_offset, "HPFS")) return VIEW_FAT16_BOOT;
  if (namedAt(sector, boot_oem_name_offset, "NTFS")) return VIEW_NTFS_BOOT;
  if (namedAt(sector, fat32_fs_type_offset, "FAT")) return VIEW_FAT32_BOOT;
  if (namedAt(sector, fat16_fs_type_offset, "FAT")) return VIEW_FAT16_BOOT;
  // Asked only after every name test fails; an empty function counts as no partition here.
  if (partitionStartsHere && partitionStartsHere()) return VIEW_HEX;
  return VIEW_PARTITION_TABLE;
}

bool qv_partitionStartsAt(const stddisk* disk, uint32_t sector) {
  if (!disk) return false;
  int walked = 0;
  // Stops after max_regions_walked entries, so a looping list still ends and answers false.
  for (const holder* h = disk->first_holder; h && walked < max_regions_walked; h = h->next, ++walked)
    if (h->is_partition() && h->first_sector == sector) return true;
  return false;
}
