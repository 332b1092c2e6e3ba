// Partition type bytes: their English names, the classes of types the table
// code cares about, and the file-system kinds of the data mover.
#pragma once

#include <cstddef>
#include <cstdint>

struct partition_type_row {
  uint8_t type;
  const char* name;
};

// Sorted by type byte; the last row (0xFF) also ends the table.
inline constexpr size_t partition_type_count = 149;
extern const partition_type_row partition_type_names[partition_type_count];

// The name of a type, or null for a type the table does not list.
const char* partition_type_name(uint8_t type);

bool is_extended_type(uint8_t type);         // 0x05, 0x0F
bool is_fat32_type(uint8_t type);            // 0x0B, 0x0C
bool is_lba_type(uint8_t type);              // 0x0C, 0x0E, 0x0F
bool is_fat16_chs_type(uint8_t type);        // 0x01, 0x04, 0x06
bool is_overlay_type(uint8_t type);          // disk managers: 0x42, 0x44, 0x54, 0x55
bool is_gpt_guard_type(uint8_t type);        // 0xEE, the GPT protective entry
bool is_fat_or_ntfs_chs_type(uint8_t type);  // 0x01, 0x04, 0x06, 0x07
bool is_fat16_type(uint8_t type);            // 0x01, 0x04, 0x06, 0x0E
bool is_fat_type(uint8_t type);              // FAT12/16/32 in CHS and LBA forms
bool is_fat_or_ntfs_type(uint8_t type);      // is_fat_type or 0x07

// An extended partition to some reader of the disk: the engine's own two
// types, and 0x85, which Linux and its partitioning tools follow as an EBR
// chain just the same (0x05, 0x0F, 0x85). No partition may carry one: in
// the MBR beside the extended partition it makes a second one, in an EBR a
// second link.
bool is_extended_container_type(uint8_t type);

// A type that makes the engine read the whole disk another way when an MBR
// entry has it: an extended partition (a chain of EBRs), a disk manager's
// overlay (no partitions shown, or the tables read from sector 1) or the GPT
// protective entry (the disk shown but never changed). No partition may take
// one: the next start would read the disk's partitions as something else.
bool is_disk_reading_type(uint8_t type);

// File-system kinds exchanged with the data mover: 0 raw sectors, 1..3 the
// ext family, 4 NTFS, 5 FAT16 (or FAT12), 6 FAT32, 7 Linux swap.
bool is_known_fs_kind(uint32_t kind);  // 1..6
bool is_ext_kind(uint32_t kind);       // 2, 3
bool is_ntfs_kind(uint32_t kind);      // 4
bool is_fat_kind(uint32_t kind);       // 5, 6

// Bit of the data mover's option bits that selects FAT12 for kind 5.
inline constexpr uint32_t fs_flag_fat12 = 0x1;

// Length in bytes of a volume label of that kind; 0 for kinds without one.
unsigned fs_label_length(uint32_t kind);

// The type byte a new partition of that kind gets; 0 for an unknown kind.
uint8_t type_for_fs_kind(uint32_t kind, bool use_lba, uint32_t sector_count, uint32_t flags);

// No type implies a file-system kind: the kind always comes from probing.
uint32_t fs_kind_of_type(uint8_t type);
bool fs_kind_matches_type(uint32_t kind, uint8_t type);
