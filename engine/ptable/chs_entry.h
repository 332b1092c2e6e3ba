// A partition entry's two halves: the first sector and count as numbers and
// the same range as packed CHS triples. The editor recomputes one half from
// the other in the entry under its cursor.
#pragma once

#include "engine/ptable/mbr.h"

#include <cstdint>

class stddisk;

// The sector an entry's relative start counts from: for an extended entry
// (0x05, 0x0F) the start of the MBR's extended partition that holds the
// table sector (the largest such start not above it; 0 when none), for any
// other entry the table sector itself.
uint32_t entry_base_lba(const partition_entry& entry, stddisk* disk, uint32_t table_lba);

// The entry's first sector: base + relative start.
uint32_t entry_start_lba(const partition_entry& entry, stddisk* disk, uint32_t table_lba);

// Fills whichever half of the entry is missing: the CHS triples from the
// start and count where they are zero, start and count from the CHS triples
// (when those fit the disk's geometry) where the numbers are zero.
void entry_recompute_chs(partition_entry& entry, stddisk* disk, uint32_t table_lba);
