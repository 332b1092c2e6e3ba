// Filling a block with one byte value. A block inside one sector is one
// undoable edit of that sector's modified copy; a block across sectors is
// written straight to the disk (after the dispatcher's confirmation), with
// the bytes of its first and last sectors outside the block kept, and the
// unsaved edits of the sectors it covers settled through the save prompt
// first. Large fills run inside the progress dialog, whose Cancel ends
// them between two writes.
#pragma once

#include <cstdint>

struct disk_position;

// block: previous values its first byte, current values its last. true
// when the whole block was filled; false when nothing or only a part was
// (no access flag, an uncached sector for a one-sector block, a read or
// write error that was reported, Cancel, or the save prompt cancelled).
bool qv_fillBlock(const disk_position& block, uint8_t value);
