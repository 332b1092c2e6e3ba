// The jumps of the partition-table view: to the first sector of each of the
// four entries of the sector under the cursor, and to the boot sector the
// boot manager's record names. An entry's start counts from the table
// sector, or for an extended entry from the extended partition that holds
// it. A jump is offered only to another sector inside the opened range.
//
// Starts are added in 64 bits: a table may name a start past the last
// sector a 32-bit number reaches, which is no sector of any range and must
// not wrap around to one near the disk's start.
#pragma once

#include <cstdint>

class stddisk;

enum : int {
  JUMP_ENTRY_1 = 0,
  JUMP_ENTRY_2 = 1,
  JUMP_ENTRY_3 = 2,
  JUMP_ENTRY_4 = 3,
  JUMP_BOOT_SECTOR = 4,
};
inline constexpr int qv_jump_count = 5;

// The bytes of the partition entries, as the partition-table view's fields
// sit over them.
inline constexpr uint32_t jump_entries_first_offset = 446;
inline constexpr uint32_t jump_entries_last_offset = 509;

// The sector the jump leads to from the table sector `tableSector` whose
// bytes are `sector` (at least 512 of them); past 0xFFFFFFFF when the
// entry's base and relative start add up beyond it.
uint64_t qv_jumpTarget(const uint8_t* sector, stddisk* disk, uint32_t tableSector, int jump);
// The target is offered: another sector than the cursor's, inside
// [first, first + count).
bool qv_jumpOffered(uint64_t target, uint32_t cursorSector, uint32_t firstSector, uint32_t sectorCount);
// The entry of a jump points at an extended partition (type 5 or 15), whose
// target is shown as a partition table.
bool qv_jumpIsExtended(const uint8_t* sector, int jump);
// The entry jump of the entry that holds a sector offset, or -1 outside the
// entries.
int qv_entryJumpAt(uint32_t offset);
