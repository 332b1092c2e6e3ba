// The kinds of the directory entries of a FAT folder sector, as the FAT
// folder view lays out its rows.
#pragma once

#include <cstdint>

enum : int {
  FAT_ENTRY_SHORT_NAME = 0,
  FAT_ENTRY_LONG_NAME = 1,
  FAT_ENTRY_VOLUME_LABEL = 2,
};

inline constexpr uint32_t fat_entry_size = 32;
inline constexpr uint32_t fat_entry_attributes_offset = 11;
inline constexpr uint8_t fat_attribute_long_name = 0x0F;
inline constexpr uint8_t fat_attribute_volume_label = 0x08;

// The kind of each of the 16 entries of the first 512 bytes of a sector of
// size bytes, from its attribute byte; entries beyond size are short names.
void qv_fatEntryKinds(const uint8_t* sector, uint32_t size, int kinds[16]);
