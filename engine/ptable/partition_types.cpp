/*
 * Maps partition type bytes to display names and to classes, and file-system kinds to type bytes
 * and label lengths. The class tests are built from one another, so a type added to
 * is_fat16_chs_type also joins is_fat16_type, is_fat_type, is_fat_or_ntfs_type and
 * is_fat_or_ntfs_chs_type.
 */
#include "engine/ptable/partition_types.h"

// The one user-visible text of the engine that is not translated: these
// names are the common English names of the type bytes.
const partition_type_row partition_type_names[partition_type_count] = {
    {0x00, "Unused"},
    {0x01, "FAT12"},
    {0x02, "Xenix root"},
    {0x03, "Xenix /usr"},
    {0x04, "FAT16 (<32M)"},
    {0x05, "Extended"},
    {0x06, "FAT16"},
    {0x07, "NTFS, HPFS"},
    {0x08, "AIX Boot"},
    {0x09, "AIX Data"},
    {0x0A, "OS/2 BootManager"},
    {0x0B, "FAT32"},
    {0x0C, "FAT32 LBA"},
    {0x0E, "FAT16 LBA"},
    {0x0F, "Extended LBA"},
    {0x10, "Opus"},
    {0x11, "Hidden FAT12"},
    {0x12, "Compaq Setup"},
    {0x13, "B-TRON"},
    {0x14, "Hidden FAT16 (<32M)"},
    {0x16, "Hidden FAT16"},
    {0x17, "Hidden NTFS, HPFS"},
    {0x18, "AST WinSwap"},
    {0x19, "Photon"},
    {0x1B, "Hidden FAT32"},
    {0x1C, "Hidden FAT32 LBA"},
    {0x1E, "Hidden FAT16 LBA"},
    {0x20, "OFS1"},
    {0x22, "Oxygen"},
    {0x24, "NEC DOS"},
    {0x35, "OS/2 JFS"},
    {0x38, "Theos 3.x"},
    {0x39, "Theos 4.x spanned, Plan 9"},
    {0x3A, "Theos 4.x 4G"},
    {0x3B, "Theos 4.x extended"},
    {0x3C, "PartitionMagic"},
    {0x40, "Venix"},
    {0x41, "Minix, PersonalRisc Boot"},
    {0x42, "LDM, SFS, LinuxSwp/DR-DOS"},
    {0x43, "LinuxNat/DR-DOS"},
    {0x44, "Roxio GoBack"},
    {0x45, "Eumel/Ergos 45h, Boot-US"},
    {0x46, "Eumel/Ergos 46h"},
    {0x47, "Eumel/Ergos 47h"},
    {0x48, "Eumel/Ergos 48h"},
    {0x4D, "QNX 4.x first"},
    {0x4E, "QNX 4.x second"},
    {0x4F, "QNX 4.x third, Oberon"},
    {0x50, "DM R/O, Lynx RTOS"},
    {0x51, "DM6 Aux1, DM R/W"},
    {0x52, "CP/M, Microport System V"},
    {0x53, "DM6 Aux3"},
    {0x54, "Ontrack DDO"},
    {0x55, "EZ-BIOS"},
    {0x56, "GoldenBow VFeature"},
    {0x57, "DrivePro"},
    {0x5C, "Priam EDisk"},
    {0x61, "SpeedStor"},
    {0x63, "Unix"},
    {0x64, "NetWare 2.x, PC-ARMOUR"},
    {0x65, "NetWare 3.x+"},
    {0x67, "Novell 67h"},
    {0x68, "Novell 68h"},
    {0x69, "Novell 69h"},
    {0x70, "DiskSecure Multi-Boot"},
    {0x74, "Scramdisk"},
    {0x75, "PC/IX"},
    {0x78, "XOSL"},
    {0x7E, "F.I.X."},
    {0x80, "MINIX 1.1-1.4a"},
    {0x81, "MINIX 1.4b+, ADM"},
    {0x82, "Linux swap, Solaris"},
    {0x83, "Linux native"},
    {0x84, "Hibernation, OS/2 C: Hidden"},
    {0x85, "Linux extended"},
    {0x86, "FAT16 volume set"},
    {0x87, "NTFS volume set"},
    {0x8A, "AiR-BOOT"},
    {0x8B, "FAT32 volume set"},
    {0x8C, "FAT32 LBA volume set"},
    {0x8D, "Free FDISK FAT12"},
    {0x8E, "Linux LVM"},
    {0x90, "Free FDISK FAT16 (<32M)"},
    {0x91, "Free FDISK extended"},
    {0x92, "Free FDISK FAT16"},
    {0x93, "Amoeba native"},
    {0x94, "Amoeba BBT"},
    {0x95, "MIT EXOPC"},
    {0x97, "Free FDISK FAT32"},
    {0x98, "Free FDISK FAT32 LBA"},
    {0x99, "DCE376"},
    {0x9A, "Free FDISK FAT16 LBA"},
    {0x9B, "Free FDISK extended LBA"},
    {0x9F, "BSDI"},
    {0xA0, "Laptop hibernation"},
    {0xA1, "NEC hibernation"},
    {0xA5, "FreeBSD, BSD/386"},
    {0xA6, "OpenBSD"},
    {0xA7, "NEXTSTEP"},
    {0xA8, "Apple UFS"},
    {0xA9, "NetBSD"},
    {0xAA, "Olivetti service"},
    {0xAB, "Apple Booter"},
    {0xAE, "ShagOS native"},
    {0xAF, "ShagOS swap"},
    {0xB0, "BootStar Dummy"},
    {0xB7, "BSDI old native"},
    {0xB8, "BSDI old swap"},
    {0xBB, "Pathvane"},
    {0xBE, "Solaris 8 boot"},
    {0xC0, "CTOS, REAL/32 small"},
    {0xC1, "DR-DOS FAT12"},
    {0xC2, "Hidden Linux swap"},
    {0xC3, "Hidden Linux native"},
    {0xC4, "DR-DOS FAT16 (<32M)"},
    {0xC6, "DR-DOS FAT16, FAT16 set corrupted"},
    {0xC7, "Syrinx boot, NTFS set corrupted"},
    {0xCB, "DR-DOS FAT32"},
    {0xCC, "DR-DOS FAT32 LBA"},
    {0xCD, "CTOS memdump"},
    {0xCE, "DR-DOS FAT16 LBA"},
    {0xD0, "REAL/32 big"},
    {0xD1, "Multiuser DOS FAT12"},
    {0xD4, "Multiuser DOS FAT16 (<32M)"},
    {0xD5, "Multiuser DOS extended"},
    {0xD6, "Multiuser DOS FAT16"},
    {0xD8, "CP/M-86"},
    {0xDB, "Concurrent DOS, CTOS"},
    {0xDD, "Hidden CTOS memdump"},
    {0xDE, "EISA configuration"},
    {0xDF, "DG/UX"},
    {0xE0, "ST AVFS"},
    {0xE1, "SpeedStor FAT12"},
    {0xE3, "SpeedStor R/O"},
    {0xE4, "SpeedStor FAT16"},
    {0xEB, "BeOS"},
    {0xED, "BootIt EMBR"},
    {0xEE, "EFI header"},
    {0xEF, "EFI file system"},
    {0xF0, "Linux/PA-RISC boot"},
    {0xF1, "StorageDimensions"},
    {0xF2, "DOS Secondary"},
    {0xF4, "SpeedStor large, Prologue single"},
    {0xF5, "Prologue multi"},
    {0xFB, "VMware native"},
    {0xFC, "VMware swap"},
    {0xFD, "Linux raid"},
    {0xFE, "SpeedStor (>1024), LanStep, PS/2 IML"},
    {0xFF, "Xenix BBT"},
};

// Searches the rows in table order. A type not listed, such as 0x0D, runs past every row and
// yields null. The 0xFF row is compared before the loop stops on it, so 0xFF itself still gets its
// name.
const char* partition_type_name(uint8_t type) {
  for (const partition_type_row& row : partition_type_names) {
    if (row.type == type) return row.name;
    if (row.type == 0xFF) break;  // the end row
  }
  return nullptr;
}

// Only the two chain types 0x05 and 0x0F; is_extended_container_type adds 0x85.
bool is_extended_type(uint8_t type) { return type == 0x05 || type == 0x0F; }

bool is_extended_container_type(uint8_t type) { return is_extended_type(type) || type == 0x85; }

// 0x0B and 0x0C only; hidden FAT32 types such as 0x1B do not count.
bool is_fat32_type(uint8_t type) { return type == 0x0B || type == 0x0C; }

// The LBA forms of FAT32, FAT16 and the extended partition; no FAT12 or NTFS type is in this set.
bool is_lba_type(uint8_t type) { return type == 0x0C || type == 0x0E || type == 0x0F; }

// Covers 0x01 (FAT12) as well as the CHS FAT16 types 0x04 and 0x06; is_fat16_type and is_fat_type
// inherit it.
bool is_fat16_chs_type(uint8_t type) { return type == 0x01 || type == 0x04 || type == 0x06; }

// The four disk-manager overlay types, which is_disk_reading_type includes.
bool is_overlay_type(uint8_t type) { return type == 0x42 || type == 0x44 || type == 0x54 || type == 0x55; }

bool is_gpt_guard_type(uint8_t type) { return type == 0xEE; }

// Eight types in all: 0x05, 0x0F, 0x85, the four overlay types and 0xEE.
bool is_disk_reading_type(uint8_t type) {
  return is_extended_container_type(type) || is_overlay_type(type) || is_gpt_guard_type(type);
}

// Leaves out every FAT32 type, the non-LBA 0x0B included.
bool is_fat_or_ntfs_chs_type(uint8_t type) { return is_fat16_chs_type(type) || type == 0x07; }

bool is_fat16_type(uint8_t type) { return is_fat16_chs_type(type) || type == 0x0E; }

// The six FAT types 0x01, 0x04, 0x06, 0x0E, 0x0B and 0x0C; no hidden 0x1x form is included.
bool is_fat_type(uint8_t type) { return is_fat16_type(type) || is_fat32_type(type); }

bool is_fat_or_ntfs_type(uint8_t type) { return is_fat_type(type) || type == 0x07; }

// Kinds 0 (raw sectors) and 7 (swap) fall outside, as does every value above 7.
bool is_known_fs_kind(uint32_t kind) { return kind >= 1 && kind <= 6; }

bool is_ext_kind(uint32_t kind) { return kind == 2 || kind == 3; }

bool is_ntfs_kind(uint32_t kind) { return kind == 4; }

bool is_fat_kind(uint32_t kind) { return kind == 5 || kind == 6; }

// Kinds 1 to 3 share the 16-byte length; 0, 7 and any unknown kind have no label and give 0.
unsigned fs_label_length(uint32_t kind) {
  switch (kind) {
    case 1:
    case 2:
    case 3: return 16;
    case 4: return 64;
    case 5:
    case 6: return 11;
    default: return 0;
  }
}

uint8_t type_for_fs_kind(uint32_t kind, bool use_lba, uint32_t sector_count, uint32_t flags) {
  switch (kind) {
    // Kind 0 takes 0xBB, the type mbr.h uses for partitions hidden with their real type saved in
    // the record.
    case 0: return 0xBB;
    case 1:
    case 2:
    case 3: return 0x83;
    case 4: return 0x07;
    case 5:
      // The LBA choice is tested before the FAT12 bit, so an LBA FAT12 request still gets 0x0E.
      if (use_lba) return 0x0E;
      if (flags & fs_flag_fat12) return 0x01;
      // A count of 65535 gives 0x04 and one of 65536 gives 0x06; the cut falls at 32 MB only with
      // 512-byte sectors.
      return sector_count <= 0xFFFF ? 0x04 : 0x06;  // FAT16 below 32 MB has its own type
    // FAT32 has no size-based type: only the LBA choice decides between 0x0C and 0x0B.
    case 6: return use_lba ? 0x0C : 0x0B;
    // Swap gets 0x82 even though it has no label length and is_known_fs_kind rejects it.
    case 7: return 0x82;
    default: return 0;
  }
}

uint32_t fs_kind_of_type(uint8_t) { return 0; }

bool fs_kind_matches_type(uint32_t, uint8_t) { return false; }
