// Where the boot sectors keep their fields: the FAT12/FAT16 and FAT32 boot
// sectors (the parameter block they share, then each one's own part), the
// FAT32 file-system information sector and the NTFS boot sector. Offsets
// are from the sector's first byte; every value is little-endian.
#pragma once

#include <cstdint>

// --- what every boot sector starts with ---
inline constexpr uint32_t boot_oem_id = 3;              // 8 bytes
inline constexpr uint32_t boot_sector_size = 11;        // word
inline constexpr uint32_t boot_cluster_sectors = 13;    // byte
inline constexpr uint32_t boot_reserved_sectors = 14;   // word
inline constexpr uint32_t boot_fat_count = 16;          // byte
inline constexpr uint32_t boot_root_entries = 17;       // word
inline constexpr uint32_t boot_total_sectors = 19;      // word
inline constexpr uint32_t boot_media = 21;              // byte
inline constexpr uint32_t boot_fat_size = 22;           // word
inline constexpr uint32_t boot_track_sectors = 24;      // word
inline constexpr uint32_t boot_heads = 26;              // word
inline constexpr uint32_t boot_hidden_sectors = 28;     // dword
inline constexpr uint32_t boot_big_total_sectors = 32;  // dword
inline constexpr uint32_t boot_signature = 510;         // word, 0AA55h

// --- the extended block of the FAT boot sectors, from its first byte ---
inline constexpr uint32_t extended_drive = 0;     // byte
inline constexpr uint32_t extended_reserved = 1;  // byte
inline constexpr uint32_t extended_sign = 2;      // byte, 29h
inline constexpr uint32_t extended_serial = 3;    // dword
inline constexpr uint32_t extended_label = 7;     // 11 bytes
inline constexpr uint32_t extended_fs_name = 18;  // 8 bytes

// --- FAT12/FAT16: the extended block after the parameter block ---
inline constexpr uint32_t fat16_extended = 36;
inline constexpr uint32_t fat16_drive = fat16_extended + extended_drive;
inline constexpr uint32_t fat16_reserved = fat16_extended + extended_reserved;
inline constexpr uint32_t fat16_extension_sign = fat16_extended + extended_sign;
inline constexpr uint32_t fat16_serial = fat16_extended + extended_serial;
inline constexpr uint32_t fat16_label = fat16_extended + extended_label;
inline constexpr uint32_t fat16_fs_name = fat16_extended + extended_fs_name;
static_assert(fat16_fs_name == 54);

// --- FAT32 ---
inline constexpr uint32_t fat32_fat_size = 36;        // dword
inline constexpr uint32_t fat32_flags = 40;           // word: its low byte is the active FAT
inline constexpr uint32_t fat32_reserved_flags = 41;  // the flags' high byte
inline constexpr uint32_t fat32_version_minor = 42;   // byte
inline constexpr uint32_t fat32_version_major = 43;   // byte
inline constexpr uint32_t fat32_root_cluster = 44;    // dword
inline constexpr uint32_t fat32_info_sector = 48;     // word
inline constexpr uint32_t fat32_backup_sector = 50;   // word
inline constexpr uint32_t fat32_extended = 64;
inline constexpr uint32_t fat32_drive = fat32_extended + extended_drive;
inline constexpr uint32_t fat32_reserved = fat32_extended + extended_reserved;
inline constexpr uint32_t fat32_extension_sign = fat32_extended + extended_sign;
inline constexpr uint32_t fat32_serial = fat32_extended + extended_serial;
inline constexpr uint32_t fat32_label = fat32_extended + extended_label;
inline constexpr uint32_t fat32_fs_name = fat32_extended + extended_fs_name;
static_assert(fat32_fs_name == 82);

// --- the FAT32 file-system information sector ---
inline constexpr uint32_t fsinfo_lead_sign = 0;        // dword, 41615252h
inline constexpr uint32_t fsinfo_struct_sign = 484;    // dword, 61417272h
inline constexpr uint32_t fsinfo_free_clusters = 488;  // dword
inline constexpr uint32_t fsinfo_next_free = 492;      // dword

// --- NTFS ---
inline constexpr uint32_t ntfs_drive = 36;           // byte
inline constexpr uint32_t ntfs_reserved = 37;        // byte, 0
inline constexpr uint32_t ntfs_reserved_80h = 38;    // word, 80h
inline constexpr uint32_t ntfs_total_sectors = 40;   // qword
inline constexpr uint32_t ntfs_mft_cluster = 48;     // qword
inline constexpr uint32_t ntfs_mirror_cluster = 56;  // qword
inline constexpr uint32_t ntfs_record_size = 64;     // dword: clusters, or 2^-n bytes when negative
inline constexpr uint32_t ntfs_index_size = 68;      // dword, the same
inline constexpr uint32_t ntfs_serial = 72;          // qword
