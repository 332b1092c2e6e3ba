// Which view a sector opens in, from its bytes: the boot-sector signature,
// the file-system names the boot sectors carry, and whether a partition of
// the disk starts there. The first rule that matches decides:
//   1. no 0xAA55 at offset 510: hexadecimal;
//   2. a jump through an extended entry is running: partition table;
//   3. "HPFS" at offset 54: the FAT16 form (it shows the HPFS fields too);
//   4. "NTFS" at offset 3: NTFS boot sector;
//   5. "FAT" at offset 82: FAT32 boot sector;
//   6. "FAT" at offset 54: FAT16 boot sector;
//   7. a partition of the disk starts here: hexadecimal (the boot sector of
//      some other file system); otherwise partition table (a master or
//      extended boot record).
#pragma once

#include <cstdint>
#include <functional>

class stddisk;

// Offsets of the names the rules look at.
inline constexpr uint32_t boot_oem_name_offset = 3;   // "NTFS    "
inline constexpr uint32_t fat16_fs_type_offset = 54;  // "FAT16   ", "HPFS    "
inline constexpr uint32_t fat32_fs_type_offset = 82;  // "FAT32   "

// `sector` holds `size` bytes (at least 512, else hexadecimal).
// partitionStartsHere is asked only when rule 7 is reached.
int qv_detectView(const uint8_t* sector, uint32_t size, bool tableJump,
                  const std::function<bool()>& partitionStartsHere);

// A partition (not a table, not free space) of the disk's region list
// starts at that sector.
bool qv_partitionStartsAt(const stddisk* disk, uint32_t sector);
