// Searching the opened range for a pattern (search_params.h), from a
// position to the end of the range's last sector, in chunks of sectors read
// through the sector cache (so that unsaved edits are searched too). Each
// chunk after the first is searched with the previous chunk's last sector
// before it, so that a match running across the boundary between two
// chunks is found.
// Large searches run inside the progress dialog, whose Cancel ends them.
#pragma once

#include <cstdint>

#include <unicode/utypes.h>

U_NAMESPACE_BEGIN
class Collator;
U_NAMESPACE_END
struct UConverter;

struct disk_position;
struct search_params;

// A chunk of a search is 1 MiB of sectors, and 128 sectors at least:
// fewer transfers than sectors of 64 KiB make, and still in the processor's
// cache while it is searched.
inline constexpr uint32_t qv_search_chunk_bytes = 1 << 20;
inline constexpr uint32_t qv_search_chunk_sectors = 128;
uint32_t qv_searchChunkSectors(uint32_t sectorSize);

// Looks for the pattern from start (its sector and offset) to the end of
// lastSector. True with *found on the match's first byte; false with
// *found where the search stopped: the last byte of lastSector when
// nothing was found, the first sector of the chunk being searched when it
// was cancelled or a sector could not be read (after its read error was
// reported). found keeps start's disk, pane and nibble. sixteenBit is the
// "utf-16" code page's mode; the converter (the code page's) and the
// collator serve ignore case.
bool qv_searchBlock(disk_position* found, const disk_position& start, uint32_t lastSector, search_params& settings,
                    bool sixteenBit, UConverter* converter, icu::Collator* collator);
