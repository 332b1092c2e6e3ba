/*
 * Works out the partition-table view's jumps from the raw bytes of a table sector, and maps a byte
 * offset to the entry jump under it. Without sector bytes, or with a jump outside 0 to 4, the
 * target is the table sector itself.
 */
#include "editor/app/partition_jumps.h"

#include "common/little_endian.h"
#include "engine/ptable/chs_entry.h"
#include "engine/ptable/mbr.h"
#include "engine/ptable/partition_types.h"

// The view's entry fields must cover exactly the four entries, so that the division in
// qv_entryJumpAt yields only the entry jumps 0 to 3.
static_assert(jump_entries_first_offset == partition_entries_offset);
static_assert(jump_entries_last_offset == partition_entries_offset + partition_entry_count * partition_entry_size - 1);

uint64_t qv_jumpTarget(const uint8_t* sector, stddisk* disk, uint32_t tableSector, int jump) {
  if (!sector || jump < 0 || jump >= qv_jump_count) return tableSector;
  const table_sector table = load_table_sector(sector);
  if (jump == JUMP_BOOT_SECTOR) return read_le32(table.record.start_sector_le);
  const partition_entry& entry = table.entries[jump];
  // Widened before the add: a base of 0xFFFFFF00 plus a relative start of 0x200 gives 0x100000100,
  // which lies past every range, and not 0x100.
  return uint64_t(entry_base_lba(entry, disk, tableSector)) + entry.relative_start();
}

bool qv_jumpOffered(uint64_t target, uint32_t cursorSector, uint32_t firstSector, uint32_t sectorCount) {
  return target != cursorSector && target >= firstSector && target < uint64_t(firstSector) + sectorCount;
}

bool qv_jumpIsExtended(const uint8_t* sector, int jump) {
  if (!sector || jump < JUMP_ENTRY_1 || jump > JUMP_ENTRY_4) return false;
  return is_extended_type(load_table_sector(sector).entries[jump].type);
}

int qv_entryJumpAt(uint32_t offset) {
  if (offset < jump_entries_first_offset || offset > jump_entries_last_offset) return -1;
  // With 16-byte entries, offset 446 gives jump 0, 461 still 0, 462 gives 1 and 509 gives 3.
  return static_cast<int>((offset - jump_entries_first_offset) / partition_entry_size);
}
